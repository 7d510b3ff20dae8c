// A real hole in a film's sound: from 2 s on, its audio packets lie 300 ms later while
// the pictures go on. The disc fills the hole with silence, once, where the sound
// stopped, so the beep after it stays with its flash. Matroska shows the hole in the
// time of the first packet after it, MP4 in the duration of the last one before it. Judged by ffmpeg: flashes, beeps and the stretches of digital silence.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"

using namespace orv;
using namespace orv::e2e;

namespace {

struct TGapCase {
    const char* Label;
    const char* File;
    const char* VideoCodec;
    const char* AudioCodec;
    int FrameSamples;     // of the audio codec, at 48 kHz
    const char* Shift;    // 300 ms in the time base the packets have in the muxer
    std::int64_t HoleMs;  // the hole as the log reports it
};

void PrintTo(const TGapCase& C, std::ostream* Os) { *Os << C.Label; }

// 4 s of black pictures, white at 1 s and 3 s; 3.7 s of a quiet 1 kHz tone (-40 dB)
// with a loud 40 ms beep at 1 s and 2.7 s. The packets from the first at or after 2 s
// on are moved 300 ms later, so the second beep plays at 3 s, with its flash.
std::string HoleClip(const TGapCase& C) {
    const int FirstMoved = (2 * 48000 + C.FrameSamples - 1) / C.FrameSamples;
    return MadeClip(
        std::string("hole-") + C.File,
        {"-f", "lavfi", "-i",
         "color=black:s=160x120:r=25:d=4,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='eq(n,25)+eq(n,75)'",
         "-f", "lavfi", "-i",
         "aevalsrc='sin(2*PI*1000*t)*if(between(t,1,1.04)+between(t,2.7,2.74),0.8,0.01)':s=48000:d=3.7", "-c:v",
         C.VideoCodec, "-c:a", C.AudioCodec, "-ac", "2", "-bsf:a",
         "setts=ts='if(gte(N," + std::to_string(FirstMoved) + "),TS+" + C.Shift + ",TS)'"});
}

struct TSilence {
    double Start = 0, Duration = 0;
};

// The stretches of the first audio stream that are digitally silent (below -60 dB) for
// at least 0.1 s, as ffmpeg's silencedetect finds them, at the file's own times.
std::vector<TSilence> Silences(const std::string& File) {
    const test::TToolRun R =
        test::RunProgram({"ffmpeg", "-nostdin", "-copyts", "-i", File, "-map", "0:a:0", "-af",
                          "silencedetect=noise=-60dB:d=0.1", "-f", "null", "-"});
    std::vector<TSilence> Out;
    const std::regex Start("silence_start: (-?[0-9.]+)"), End("silence_duration: ([0-9.]+)");
    std::smatch M;
    std::string::const_iterator From = R.Err.begin();
    while (std::regex_search(From, R.Err.end(), M, Start)) {
        TSilence S;
        S.Start = std::stod(M[1]);
        From = M[0].second;
        if (std::regex_search(From, R.Err.end(), M, End)) {
            S.Duration = std::stod(M[1]);
            From = M[0].second;
        }
        Out.push_back(S);
    }
    return Out;
}

// Where the sound of the source stops: the end of the last audio packet before the
// packets' times jump by more than 0.1 s (its own frame, not its duration, which in MP4
// holds the hole), in seconds.
double SourceHoleStart(const std::string& File, int FrameSamples) {
    const std::vector<std::string> Rows = test::OutputLines({"ffprobe", "-v", "error", "-select_streams", "a:0",
                                                             "-show_entries", "packet=pts_time", "-of", "csv=p=0",
                                                             File});
    double Last = NAN;
    for (const std::string& Row : Rows) {
        if (Row.rfind("N/A", 0) == 0) continue;
        const double T = std::stod(Row);
        if (!std::isnan(Last) && T - Last > 0.1) return Last + FrameSamples / 48000.0;
        Last = T;
    }
    return NAN;
}

class SoundHole : public testing::TestWithParam<TGapCase> {
protected:
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffprobe");
        ORV_REQUIRE_TOOL("ffmpeg");
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }
};

TEST_P(SoundHole, IsFilledWithSilenceOnceWhereTheSoundStopped) {
    const TGapCase& C = GetParam();
    const std::string Source = HoleClip(C);

    TConversion Conv;
    Tav_titleset* Ts = Conv.AddTitle("hole");
    Conv.AddInput(*Ts, Source);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    const std::string Vob = Conv.Vob(1), Log = Conv.Log();
    EXPECT_EQ(DecodeErrors(Vob), "");

    // One sync, of the hole's length.
    const std::regex Sync("Audio sync at [0-9.]+ ms: ([0-9.]+) ms added");
    std::vector<double> Added;
    for (auto It = std::sregex_iterator(Log.begin(), Log.end(), Sync); It != std::sregex_iterator(); ++It)
        Added.push_back(std::stod((*It)[1]));
    ASSERT_EQ(Added.size(), 1u) << Log;
    EXPECT_NEAR(Added[0], static_cast<double>(C.HoleMs), 0.5) << Log;

    // The source plays in sync; so does the disc, after the hole too.
    for (const std::string& File : {Source, Vob}) {
        SCOPED_TRACE(File);
        const std::vector<double> Offsets = BeepOffsets(File, 0);
        ASSERT_EQ(Offsets.size(), 2u) << Log;
        for (std::size_t k = 0; k < Offsets.size(); ++k) {
            ASSERT_FALSE(std::isnan(Offsets[k])) << "no beep near flash " << k << "\n" << Log;
            EXPECT_NEAR(Offsets[k], 0.0, 0.040) << "flash " << k << "\n" << Log;
        }
    }

    // The silence lies where the source's sound stopped, counted from the first flash,
    // and lasts as long as the hole; there is no other.
    const std::vector<TFlash> SourceFlashes = FindFlashes(Source), VobFlashes = FindFlashes(Vob);
    ASSERT_EQ(SourceFlashes.size(), 2u);
    ASSERT_EQ(VobFlashes.size(), 2u);
    const double Expected = SourceHoleStart(Source, C.FrameSamples) - SourceFlashes[0].Time;
    ASSERT_FALSE(std::isnan(Expected));
    const std::vector<TSilence> Quiet = Silences(Vob);
    ASSERT_EQ(Quiet.size(), 1u) << Log;
    EXPECT_NEAR(Quiet[0].Start - VobFlashes[0].Time, Expected, 0.010) << Log;
    EXPECT_NEAR(Quiet[0].Duration, C.HoleMs / 1000.0, 0.010) << Log;
}

INSTANTIATE_TEST_SUITE_P(Containers, SoundHole,
                         testing::Values(TGapCase{"Mp2InMatroska", "mp2.mkv", "mpeg4", "mp2", 1152, "300", 300},
                                         TGapCase{"AacInMp4", "aac.mp4", "libx264", "aac", 1024, "0.3/TB", 300}),
                         [](const testing::TestParamInfo<TGapCase>& I) { return std::string(I.param.Label); });

}  // namespace
