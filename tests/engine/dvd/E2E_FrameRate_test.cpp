// A constant-rate source keeps every picture once. Its decoder hands pictures out later
// than their packets are read (B pictures reordered, frame threads), and the pictures'
// stamps are whole milliseconds against a 40 ms frame: still no picture is repeated or
// dropped, the sound stays on its picture, and the title lasts as long as its pictures,
// also when its last GOP holds a single picture. Judged by ffprobe, ffmpeg and lsdvd.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"

using namespace orv;
using namespace orv::e2e;

namespace {

class ConstantRateSource : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }
};

TEST_P(ConstantRateSource, H264WithBPicturesKeepsEveryPictureOnce) {
    const std::string Source = Clip("bframes.mkv");
    const int SourcePictures = DecodedFrames(Source);
    ASSERT_EQ(SourcePictures, 92);  // 7 GOPs of 13 and a last one of 1

    TConversion Conv;
    Conv.Driver().DecoderThreads = GetParam();
    Tav_titleset* Ts = Conv.AddTitle("bframes");
    Conv.AddInput(*Ts, Source);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    const std::string Vob = Conv.Vob(1);

    EXPECT_EQ(DecodeErrors(Vob), "");
    EXPECT_EQ(DecodedFrames(Vob), SourcePictures);
    const std::string Log = Conv.Log();
    EXPECT_EQ(Log.find("frames duplicated"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("frames dropped"), std::string::npos) << Log;

    // The title plays for its 92 pictures (3.68 s), not half a second more.
    std::string LsdvdError;
    const std::vector<std::string> Lsdvd = LsdvdTitles(Conv.Root(), &LsdvdError);
    EXPECT_EQ(LsdvdError, "");
    ASSERT_EQ(Lsdvd.size(), 1u);
    EXPECT_NEAR(std::stod(LsdvdValue(Lsdvd[0], "length")), 3.68, 0.02);

    // The flash on its own picture, the beep on the flash.
    const std::vector<TFlash> SourceFlash = FindFlashes(Source);
    const std::vector<double> SourceBeep = FindBeeps(Source, 0);
    ASSERT_EQ(SourceFlash.size(), 1u);
    ASSERT_EQ(SourceBeep.size(), 1u);
    const std::vector<TFlash> Flash = FindFlashes(Vob);
    const std::vector<double> Beep = FindBeeps(Vob, 0);
    ASSERT_EQ(Flash.size(), 1u);
    ASSERT_EQ(Beep.size(), 1u);
    EXPECT_EQ(Flash[0].Picture, SourceFlash[0].Picture);
    EXPECT_NEAR(Beep[0] - Flash[0].Time, SourceBeep[0] - SourceFlash[0].Time, 1.0 / 25);
}

INSTANTIATE_TEST_SUITE_P(DecoderThreads, ConstantRateSource, testing::Values(1, 4),
                         [](const testing::TestParamInfo<int>& I) { return "Threads" + std::to_string(I.param); });

}  // namespace
