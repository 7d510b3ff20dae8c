// What a conversion reports when a source gives less than a whole title: sources made
// by the ffmpeg tool (some with their bytes changed afterwards) go through the driver on
// its worker; the log must hold each line once, a failed run leaves no file behind, and
// ffprobe judges what a run that succeeds wrote. Then the worker's own guard: an
// exception from anywhere in a run is logged, the run ends without a disc and the
// driver can run again.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/convert/U_av_convert_50_TestSupport.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/DamagedMedia.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::convtest;
namespace fs = std::filesystem;

namespace {

void MakeWithFfmpeg(std::vector<std::string> Args) {
    std::vector<std::string> Argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    if (test::RunTool(Argv) != 0) throw std::runtime_error("ffmpeg failed making " + Args.back());
}

const std::string FailureVideo = "testsrc=size=176x144:rate=25:duration=1";

// Two video streams, the smaller first.
std::string TwoVideos(const std::string&) { return test::Fixture("two_small_first.mkv"); }

// Sound of 20 ms: one MP2 frame, less than a frame of the disc's AC-3 (32 ms).
std::string ShortSound(const std::string& Dir) {
    const std::string File = Dir + "shortsound.mkv";
    MakeWithFfmpeg({"-f", "lavfi", "-i", FailureVideo, "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=0.02",
                    "-c:v", "mpeg4", "-c:a", "mp2", File});
    return File;
}

// Sound of 65 channels, more than the resampler takes.
std::string SixtyFiveChannels(const std::string& Dir) {
    const std::string File = Dir + "channels65.mkv";
    MakeWithFfmpeg({"-f", "lavfi", "-i", FailureVideo, "-f", "s16le", "-ar", "48000", "-channels", "65", "-t", "1",
                    "-i", "/dev/zero", "-map", "0:v", "-map", "1:a", "-c:v", "mpeg4", "-c:a", "copy", File});
    return File;
}

std::string BrokenAac(const std::string& Dir) { return test::BrokenAacMkv(Dir, true); }

struct TFailureCase {
    const char* Label;
    std::function<std::string(const std::string& Dir)> Source;
    bool Succeeds;
    std::vector<std::string> Lines;  // "E text" or "W text", each logged once
    std::vector<std::string> Kept;   // a disc's streams as ffprobe sees them (codec_type)
};

void PrintTo(const TFailureCase& C, std::ostream* Os) { *Os << C.Label; }

// A converter writing into a folder of its own, with what it wrote into VIDEO_TS.
template <class Case>
class ConverterRun : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(test::EnsureAvLoaded(&Msg)) << Msg;
        Conv = MakeConverter(Dir.str(), Rec);
    }
    std::vector<std::string> Written() const { return VideoTsFiles(Dir.str()); }

    test::TempDir Dir;
    TRecorder Rec;
    std::unique_ptr<AvConverter> Conv;
};

class SourceFailure : public ConverterRun<TFailureCase> {
protected:
    test::TempDir SourceDir;
};

TEST_P(SourceFailure, IsReportedOnceAndKeepsWhatCanBeKept) {
    const TFailureCase& C = GetParam();
    AddClip(*Conv, C.Source(SourceDir.str()));
    EXPECT_EQ(RunOnWorker(*Conv), C.Succeeds) << Rec.All();
    EXPECT_EQ(Rec.Finishes, 1);
    for (const std::string& Line : C.Lines) EXPECT_EQ(Rec.Count(Line), 1) << Line << "\n" << Rec.All();
    if (!C.Succeeds) {
        // A run that makes no disc takes its files away.
        EXPECT_EQ(Written(), std::vector<std::string>{}) << Rec.All();
        return;
    }
    const std::string Vob = Dir.str() + "VIDEO_TS/VTS_01_1.VOB";
    std::vector<std::string> Kinds;
    for (const auto& S : ProbeStreams(Vob)) Kinds.push_back(S.at("codec_type"));
    EXPECT_EQ(Kinds, C.Kept) << Rec.All();
    EXPECT_EQ(DecodeErrors(Vob), "");
    EXPECT_TRUE(fs::exists(Dir.str() + "VIDEO_TS/VTS_01_0.IFO"));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceFailure,
    ::testing::Values(
        TFailureCase{"NoPictureAndNoSound", test::NoPicturesTs, false,
                     {"W Stream #0 has produced NO data (empty). Result may miss some stream(s).",
                      "E The input file contains no image and no sound. Maybe the file is corrupted or unsupported."},
                     {}},
        TFailureCase{"SmallerOfTwoVideos", TwoVideos, true,
                     {"W Discarding video stream #0 - I already have one video stream with bigger resolution"},
                     {"video"}},
        TFailureCase{"SoundShorterThanAFrame", ShortSound, true,
                     {"W Stream #1 has produced NO data (empty). Result may miss some stream(s)."},
                     {"video"}},
        TFailureCase{"SixtyFiveChannels", SixtyFiveChannels, true,
                     {"E Cannot resample input audio 65 channels, 48000 kb/s to output audio 6 channels, 48000 kb/s, "
                      "discarding stream"},
                     {"video"}},
        TFailureCase{"AudioDecoderDoesNotOpen", BrokenAac, false,
                     {"E Error while opening decoder for stream #0.1"},
                     {}}),
    [](const ::testing::TestParamInfo<TFailureCase>& I) { return std::string(I.param.Label); });

// ---- the worker's guard ----

struct TThrowCase {
    const char* Label;
    // Makes the run throw somewhere while Throwing is set.
    std::function<void(AvConverter&, const std::atomic<bool>& Throwing)> Arm;
    const char* Message;
};

void PrintTo(const TThrowCase& C, std::ostream* Os) { *Os << C.Label; }

class WorkerException : public ConverterRun<TThrowCase> {
protected:
    std::atomic<bool> Throwing{true};
};

TEST_P(WorkerException, EndsTheRunWithoutADiscAndTheDriverRunsAgain) {
    const TThrowCase& C = GetParam();
    AddClip(*Conv, Clip("pal.mkv"));
    C.Arm(*Conv, Throwing);
    EXPECT_FALSE(RunOnWorker(*Conv));
    EXPECT_FALSE(Conv->Succeeded.load());
    EXPECT_EQ(Rec.Count(std::string("E Exception raised in conversion Thread with message \"") + C.Message + "\""), 1)
        << Rec.All();
    EXPECT_EQ(Rec.Finishes, 1);
    EXPECT_FALSE(Conv->Running.load());
    EXPECT_FALSE(Conv->HasWorker());
    // Nothing of the run is left: no VOB, no IFO, no lock.
    EXPECT_EQ(Written(), std::vector<std::string>{}) << Rec.All();

    // The same driver makes the disc in the same folder once the fault is gone.
    Throwing = false;
    Conv->Reset();
    Conv->IfoParameters.MenuPresent = false;
    AddClip(*Conv, Clip("pal.mkv"));
    EXPECT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    EXPECT_EQ(Rec.Finishes, 2);
    EXPECT_TRUE(fs::exists(Dir.str() + "VIDEO_TS/VTS_01_0.IFO"));
    EXPECT_EQ(DecodeErrors(Dir.str() + "VIDEO_TS/VTS_01_1.VOB"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Places, WorkerException,
    ::testing::Values(
        TThrowCase{"BeforeTheOutputOpens",
                   [](AvConverter& C, const std::atomic<bool>& Throwing) {
                       C.OnTitleset = [&Throwing](TObject*, int) {
                           if (Throwing) throw std::runtime_error("no title");
                       };
                   },
                   "no title"},
        TThrowCase{"WhileTheVobIsOpen",
                   [](AvConverter& C, const std::atomic<bool>& Throwing) {
                       C.OnVideoFormat = [&Throwing](TObject*, int, int, int, int, int) {
                           if (Throwing) throw std::length_error("too long");
                       };
                   },
                   "too long"},
        TThrowCase{"AtTheStart",
                   [](AvConverter& C, const std::atomic<bool>& Throwing) {
                       C.OnStart = [&Throwing](TObject*) {
                           if (Throwing) throw std::runtime_error("no start");
                       };
                   },
                   "no start"},
        TThrowCase{"NotAStandardException",
                   [](AvConverter& C, const std::atomic<bool>& Throwing) {
                       C.OnTitleset = [&Throwing](TObject*, int) {
                           if (Throwing) throw 42;
                       };
                   },
                   "unknown"}),
    [](const ::testing::TestParamInfo<TThrowCase>& I) { return std::string(I.param.Label); });

}  // namespace
