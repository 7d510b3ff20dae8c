// Every stream of a source starts on the disc where it starts in the source. Sound that
// begins seconds after the pictures (a track added later, a programme cut from a
// broadcast) is not pulled to the start, in MKV, TS and MP4, at 25 and 50 pictures per
// second; pictures that begin a fraction of a picture after the sound (an MP4 copied into
// MKV, VP9 with AC-3 and Opus) are not shown twice at the start. Judged by ffprobe: the
// disc holds as many pictures as the source (half as many from 50 per second) and every
// beep lies where it lay against its flash, from the engine and from dvdconvert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;

namespace {

// 160x120 pictures at Rate for Seconds, white for 20 ms from Flash seconds: one picture
// at 25 per second and below, two at 50 (one of which a halved rate keeps).
std::string StartFlashVideo(const std::string& Rate, double Seconds, double Flash) {
    return "testsrc2=size=160x120:rate=" + Rate + ":duration=" + std::to_string(Seconds) +
           ",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='between(t," + std::to_string(Flash) + "," +
           std::to_string(Flash) + "+0.021)'";
}

// Silence at 48 kHz for Seconds with a 40 ms beep of Frequency at Beep seconds.
std::string StartBeepAudio(int Frequency, double Seconds, double Beep) {
    return "sine=frequency=" + std::to_string(Frequency) + ":sample_rate=48000:samples_per_frame=48:duration=" +
           std::to_string(Seconds) + ",volume='between(t," + std::to_string(Beep) + "," + std::to_string(Beep) +
           "+0.04)':eval=frame";
}

const std::vector<std::string> StartH264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2", "-threads", "1"};

// H.264 + AAC in MKV whose sound starts Delay seconds after its pictures; the flash and
// the beep come together, one second into the sound.
std::string LateSoundMkv(const std::string& Rate, double Delay) {
    std::string Tag = Rate + "-" + std::to_string(static_cast<int>(std::lround(Delay * 1000)));
    std::vector<std::string> A = {"-f", "lavfi", "-i", StartFlashVideo(Rate, Delay + 2, Delay + 1), "-itsoffset",
                                  std::to_string(Delay), "-f", "lavfi", "-i", StartBeepAudio(1000, 2, 1),
                                  "-map", "0", "-map", "1"};
    A.insert(A.end(), StartH264.begin(), StartH264.end());
    A.insert(A.end(), {"-c:a", "aac", "-ac", "2", "-b:a", "128k"});
    return MadeClip("start-late-" + Tag + ".mkv", A);
}

// The same streams copied into another container (Extension "ts", "mp4").
std::string Copied(const std::string& Source, const std::string& Name) {
    return MadeClip(Name, {"-i", Source, "-map", "0", "-c", "copy"});
}

std::string LateSoundMkv25(double Delay) { return LateSoundMkv("25", Delay); }

// H.264 + AAC in MP4 copied into MKV: the MKV's pictures start 21 ms after its sound (the
// AAC priming, which MP4 marks to be dropped, is a packet of its own in MKV).
std::string Mp4CopiedToMkv() {
    std::vector<std::string> A = {"-f", "lavfi", "-i", StartFlashVideo("25", 4, 2), "-f", "lavfi",
                                  "-i", StartBeepAudio(1000, 4, 2), "-map", "0", "-map", "1"};
    A.insert(A.end(), StartH264.begin(), StartH264.end());
    A.insert(A.end(), {"-c:a", "aac", "-ac", "2", "-b:a", "128k"});
    return Copied(MadeClip("start-aac.mp4", A), "start-aac-copied.mkv");
}

// VP9 with AC-3 and Opus at 24 pictures per second in MKV, the pictures starting 20 ms
// after the sound (most of a picture after the Opus stream's first packet).
std::string Vp9Ac3Opus() {
    const std::string Video =
        MadeClip("start-vp9-24.mkv", {"-f", "lavfi", "-i", StartFlashVideo("24", 4, 2), "-c:v", "libvpx-vp9",
                                      "-deadline", "realtime", "-cpu-used", "8", "-threads", "1"});
    return MadeClip("start-vp9-ac3-opus-20ms.mkv",
                    {"-itsoffset", "0.02", "-i", Video, "-f", "lavfi", "-i", StartBeepAudio(1000, 4, 2), "-f", "lavfi",
                     "-i", StartBeepAudio(500, 4, 2), "-map", "0:v", "-map", "1", "-map", "2", "-c:v", "copy", "-c:a:0",
                     "ac3", "-c:a:1", "libopus", "-ac", "2"});
}

// The audio streams of a VOB in the order of their DVD stream numbers, as positions among
// its audio streams in ffprobe's order (which is the order they first appear in).
std::vector<int> AudioByDvdNumber(const std::string& Vob) {
    const test::TToolResult R = test::RunTool({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                               "stream=id", "-of", "csv=p=0", Vob});
    std::vector<std::pair<long, int>> Ids;
    std::istringstream In(R.Out);
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty()) Ids.emplace_back(std::stol(Line, nullptr, 0), static_cast<int>(Ids.size()));
    std::sort(Ids.begin(), Ids.end());
    std::vector<int> Out;
    for (const auto& Id : Ids) Out.push_back(Id.second);
    return Out;
}

struct TStartCase {
    const char* Label;
    std::string (*Make)();
    // Source pictures per disc picture (2 for 50 per second).
    int PicturesPerDiscPicture;
};

void PrintTo(const TStartCase& C, std::ostream* Os) { *Os << C.Label; }

const TStartCase StartCases[] = {
    {"MkvSoundLate2s", [] { return LateSoundMkv25(2.0); }, 1},
    {"TsSoundLate4s", [] { return Copied(LateSoundMkv25(4.0), "start-late-25-4000.ts"); }, 1},
    {"Mp4SoundLate4s", [] { return Copied(LateSoundMkv25(4.0), "start-late-25-4000.mp4"); }, 1},
    {"Mkv50SoundLate1200ms", [] { return LateSoundMkv("50", 1.2); }, 2},
    {"MkvPicturesLate21ms", Mp4CopiedToMkv, 1},
    {"Vp9Ac3Opus24", Vp9Ac3Opus, 1},
};
// dvdconvert measures the start times on its own path: one case of each fault.
const TStartCase ToolCases[] = {{"MkvSoundLate4s", [] { return LateSoundMkv25(4.0); }, 1}, StartCases[4]};

class SourceStart : public testing::TestWithParam<TStartCase> {
protected:
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffprobe");
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
        Source_ = GetParam().Make();
    }

    // The disc's pictures and every audio stream's beep against its flash, as in the source.
    void Judge(const std::string& Vob, const std::string& Log) {
        EXPECT_EQ(DecodeErrors(Vob), "");
        const int SourcePictures = DecodedFrames(Source_);
        ASSERT_GT(SourcePictures, 0);
        EXPECT_EQ(DecodedFrames(Vob), SourcePictures / GetParam().PicturesPerDiscPicture)
            << Log;
        const std::size_t Audio = ProbeStreams(Source_).size() - 1;
        ASSERT_GE(Audio, 1u);
        const std::vector<int> OnDisc = AudioByDvdNumber(Vob);
        ASSERT_EQ(OnDisc.size(), Audio) << Log;
        for (std::size_t a = 0; a < Audio; ++a) {
            SCOPED_TRACE("audio stream " + std::to_string(a));
            const std::vector<double> Was = BeepOffsets(Source_, static_cast<int>(a));
            const std::vector<double> Is = BeepOffsets(Vob, OnDisc[a]);
            ASSERT_EQ(Was.size(), 1u);
            ASSERT_FALSE(std::isnan(Was[0]));
            ASSERT_EQ(Is.size(), 1u) << Log;
            ASSERT_FALSE(std::isnan(Is[0])) << "no beep near the flash\n" << Log;
            EXPECT_NEAR(Is[0], Was[0], 0.040) << Log;
        }
    }

    std::string Source_;
};

TEST_P(SourceStart, KeepsEveryStreamsStart) {
    TConversion Conv;
    Conv.AddInput(*Conv.AddTitle("start"), Source_);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    Judge(Conv.Vob(1), Conv.Log());
}

class SourceStartByTool : public SourceStart {};

TEST_P(SourceStartByTool, KeepsEveryStreamsStart) {
    if (DvdconvertPath().empty()) ORV_MISSING("dvdconvert is not built");
    test::TempDir Dir;
    const std::string Out = Dir.path().string() + "/disc";
    const test::TToolResult R = RunDvdconvert({"--no-menu", "-o", Out, Source_});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    Judge(Out + "/VIDEO_TS/VTS_01_1.VOB", R.Out + R.Err);
}

std::string StartCaseName(const testing::TestParamInfo<TStartCase>& I) { return I.param.Label; }

INSTANTIATE_TEST_SUITE_P(Engine, SourceStart, testing::ValuesIn(StartCases), StartCaseName);
INSTANTIATE_TEST_SUITE_P(Dvdconvert, SourceStartByTool, testing::ValuesIn(ToolCases), StartCaseName);

}  // namespace
