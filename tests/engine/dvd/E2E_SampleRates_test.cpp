// Sound whose header gives a sample rate sound cannot have (a PCM track that says 1 Hz makes
// seconds of film hours of sound): dvdconvert refuses the film at once with the reason, or
// leaves that sound out when other sound remains; sound at any real rate converts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

// 2 s of 160x120 pictures with PCM sound: a sine of 8 kHz samples re-labelled with Rate
// (asetrate keeps the samples: the header lies as a broken file's does).
std::vector<std::string> LabelledPcm(const std::string& Rate) {
    return {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=8000:duration=2", "-af", "asetrate=" + Rate, "-c:v", "mpeg4",
            "-c:a", "pcm_s16le"};
}

// The same pictures with sound resampled to Rate (a real file at that rate).
std::vector<std::string> ResampledPcm(const std::string& Rate) {
    return {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000:duration=2", "-ar", Rate, "-c:v", "mpeg4", "-c:a", "pcm_s16le"};
}

// A copy of Clip in Folder whose Matroska sampling frequency (the double 48000) reads 0.
std::string ZeroRateCopy(const std::string& Clip, const std::string& Folder) {
    std::ifstream In(Clip, std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const double Rate = 48000.0;
    std::uint64_t Bits;
    std::memcpy(&Bits, &Rate, sizeof Bits);
    std::string Element = "\xB5\x88";
    for (int i = 7; i >= 0; --i) Element += static_cast<char>((Bits >> (8 * i)) & 0xFF);
    const std::size_t At = Bytes.find(Element);
    if (At == std::string::npos || Bytes.find(Element, At + 1) != std::string::npos) return {};
    Bytes.replace(At + 2, 8, std::string(8, '\0'));
    const std::string Copy = Folder + "/zero-rate.mkv";
    std::ofstream(Copy, std::ios::binary) << Bytes;
    return Copy;
}

struct TRateCase {
    const char* Name;
    std::string File;    // the clip's name
    std::vector<std::string> Arguments;
    bool ZeroRate;       // its sampling frequency patched to 0
    bool Refused;        // dvdconvert refuses it with the reason
    int AudioOnDisc;     // audio streams in the VOB when converted
    const char* Said;    // in the output when converted
};

class SampleRates : public testing::Test {
protected:
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffmpeg");
        ORV_REQUIRE_TOOL("ffprobe");
        ORV_REQUIRE(!DvdconvertPath().empty(), "dvdconvert is not built");
    }
    test::TempDir Dir;
};

TEST_F(SampleRates, RatesSoundCannotHaveAreRefusedAtOnce) {
    const std::vector<std::string> TwoTracks = {
        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=2",
        "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=2",
        "-map", "0", "-map", "1", "-map", "2", "-filter:a:0", "asetrate=1", "-c:v", "mpeg4", "-c:a", "pcm_s16le"};
    const TRateCase Cases[] = {
        {"Matroska PCM that says 1 Hz", "rate-1.mkv", LabelledPcm("1"), false, true, 0, ""},
        {"AVI PCM that says 7 Hz", "rate-7.avi", LabelledPcm("7"), false, true, 0, ""},
        {"WAV that says 1 Hz", "rate-1.wav",
         {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=2", "-af", "asetrate=1", "-c:a",
          "pcm_s16le"},
         false, true, 0, ""},
        {"QuickTime PCM that says 1 Hz", "rate-1.mov", LabelledPcm("1"), false, true, 0, ""},
        {"Matroska PCM that says 2 GHz", "rate-2g.mkv", LabelledPcm("2000000000"), false, true, 0, ""},
        {"Matroska PCM that says 800 kHz", "rate-800k.mkv", LabelledPcm("800000"), false, true, 0, ""},
        {"real sound at 999 Hz", "rate-999.mkv", ResampledPcm("999"), false, true, 0, ""},
        {"real sound at 1000 Hz", "rate-1000.mkv", ResampledPcm("1000"), false, false, 1, ""},
        {"real sound at 768 kHz", "rate-768k.mkv", ResampledPcm("768000"), false, false, 1, ""},
        {"a rate of 0 (unknown: read as 48 kHz)", "rate-48k.mkv", ResampledPcm("48000"), true, false, 1, ""},
        {"a 1 Hz track beside a 48 kHz one", "rate-1-and-48k.mkv", TwoTracks, false, false, 1,
         "Stream #1 (audio): left out, its sample rate of 1 Hz is none sound can have"},
    };
    for (const TRateCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Film = MadeClip(C.File, C.Arguments);
        if (C.ZeroRate) Film = ZeroRateCopy(Film, Dir.path().string());
        ASSERT_FALSE(Film.empty());
        const std::string Root = Dir.path().string() + "/" + C.File;
        const test::TToolResult R = RunDvdconvert({"--no-menu", "--threads", "1", "-o", Root, Film});
        if (C.Refused) {
            EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
            EXPECT_EQ(R.Err, "dvdconvert: cannot open " + Film +
                                 ": its sound has a sample rate no sound can have (below 1 kHz or above 768 kHz)\n");
            EXPECT_FALSE(fs::exists(Root));
            continue;
        }
        ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
        EXPECT_NE(R.Out.find(C.Said), std::string::npos) << R.Out;
        const std::string Vob = Root + "/VIDEO_TS/VTS_01_1.VOB";
        int Audio = 0;
        for (const e2e::TStream& S : ProbeStreams(Vob))
            if (S.at("codec_type") == "audio") {
                ++Audio;
                EXPECT_EQ(S.at("sample_rate"), "48000");
            }
        EXPECT_EQ(Audio, C.AudioOnDisc);
        // The sound lasts as the film does, not hours.
        const test::TToolResult Length = test::RunTool(
            {"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries", "stream=duration", "-of", "csv=p=0",
             Vob});
        EXPECT_NEAR(std::stod("0" + Length.Out), 2.0, 0.2) << Length.Out;
    }
}

// Sound whose rate turns into one sound cannot have mid-stream (FLAC frames carry their own
// rate: 1 s at 48 kHz, then frames that say 7 Hz): that part is left out and said once, and
// what came before is kept.
TEST_F(SampleRates, SoundTurningToARateSoundCannotHaveIsLeftOut) {
    const std::string Flac48 = MadeClip("rate-change-48k.flac", {"-f", "lavfi", "-i",
                                                                 "sine=frequency=440:sample_rate=48000:duration=1",
                                                                 "-c:a", "flac"});
    const std::string Flac7 = MadeClip("rate-change-7.flac", {"-f", "lavfi", "-i",
                                                              "sine=frequency=440:sample_rate=8000:duration=1.5",
                                                              "-af", "asetrate=7", "-c:a", "flac"});
    // The two streams one after the other: the second one's header is only skipped bytes.
    const std::string Joined = Dir.path().string() + "/joined.flac";
    {
        std::ofstream Out(Joined, std::ios::binary);
        for (const std::string& Part : {Flac48, Flac7}) {
            std::ifstream In(Part, std::ios::binary);
            Out << In.rdbuf();
        }
    }
    const std::string Film = Dir.path().string() + "/rate-change.mkv";
    const test::TToolResult Made =
        test::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc=size=160x120:rate=25:duration=2", "-i", Joined, "-c:v", "mpeg4", "-c:a", "copy", Film});
    ASSERT_EQ(Made.ExitCode, 0) << Made.Err;

    const std::string Root = Dir.path().string() + "/disc";
    const test::TToolResult R = RunDvdconvert({"--no-menu", "--threads", "1", "-o", Root, Film});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    const std::string Said = "warning: Stream #1: decoded sound at 7 Hz left out, sound has 1000 to 768000 Hz\n";
    ASSERT_NE(R.Out.find(Said), std::string::npos) << R.Out;
    EXPECT_EQ(R.Out.find(Said), R.Out.rfind(Said));
    // The peak level of the sound before and after the change (-200 dB where there is none).
    auto MaxVolume = [&](const char* From, const char* Length) {
        const test::TToolResult V =
            test::RunTool({"ffmpeg", "-nostdin", "-hide_banner", "-ss", From, "-t", Length, "-i",
                           Root + "/VIDEO_TS/VTS_01_1.VOB", "-map", "0:a", "-af", "volumedetect", "-f", "null", "-"});
        EXPECT_EQ(V.ExitCode, 0) << V.Err;
        const std::size_t At = V.Err.find("max_volume: ");
        return At == std::string::npos ? -200.0 : std::stod(V.Err.substr(At + 12));
    };
    EXPECT_GT(MaxVolume("0.2", "0.6"), -30.0);
    EXPECT_LT(MaxVolume("1.6", "1.0"), -80.0);
}

}  // namespace
