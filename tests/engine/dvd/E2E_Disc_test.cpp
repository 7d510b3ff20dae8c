// Whole discs through the driver, judged by outside readers: one disc has one TV
// standard whatever its sources' rates, a small target is met by the whole folder, and a
// source whose video starts a frame after its sound keeps its pictures on their times.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/convert/U_av_convert_50_Rules.h"
#include "tests/engine/dvd/E2E_Support.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

class WholeDisc : public testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }
};

std::int64_t FolderBytes(const std::string& VideoTs) {
    std::int64_t Bytes = 0;
    for (const auto& E : fs::directory_iterator(VideoTs))
        if (E.is_regular_file()) Bytes += static_cast<std::int64_t>(E.file_size());
    return Bytes;
}

// The flash and the beep of a clip (one of each); the sound's offset from the picture.
struct TMarks {
    TFlash Flash{-1, NAN};
    double Beep = NAN;
    double BeepAfterFlash() const { return Beep - Flash.Time; }
};

TMarks MarksOf(const std::string& File) {
    TMarks M;
    const std::vector<TFlash> Flash = FindFlashes(File);
    const std::vector<double> Beep = FindBeeps(File, 0);
    EXPECT_EQ(Flash.size(), 1u) << File;
    EXPECT_EQ(Beep.size(), 1u) << File;
    if (Flash.size() == 1) M.Flash = Flash[0];
    if (Beep.size() == 1) M.Beep = Beep[0];
    return M;
}

struct TStandardCase {
    const char* Name;
    std::vector<std::string> Clips;
    bool Pal;
};

void PrintTo(const TStandardCase& C, std::ostream* Os) { *Os << C.Name; }

class OneStandardPerDisc : public WholeDisc, public testing::WithParamInterface<TStandardCase> {};

// A 25 and a 29.97 frames-per-second clip on one disc: the first decides, the other is
// converted to it, and both title sets carry the same TV system.
TEST_P(OneStandardPerDisc, EveryTitleSetHasTheFirstTitlesStandard) {
    const TStandardCase& Case = GetParam();
    TConversion Conv;
    for (const std::string& Name : Case.Clips) Conv.AddInput(*Conv.AddTitle(Name), Clip(Name));
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    EXPECT_EQ(Conv.Driver().DiscIsPal(), Case.Pal);

    EXPECT_EQ(DvdreadComplaints(Conv.Root(), 2), "");
    std::string Error;
    const std::vector<std::string> Titles = LsdvdTitles(Conv.Root(), &Error);
    ASSERT_EQ(Titles.size(), 2u) << Error;
    const double Period = Case.Pal ? 1.0 / 25 : 1001.0 / 30000;
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE("title " + std::to_string(t + 1));
        EXPECT_EQ(LsdvdValue(Titles[static_cast<std::size_t>(t)], "format"), Case.Pal ? "PAL" : "NTSC");
        EXPECT_EQ(LsdvdValue(Titles[static_cast<std::size_t>(t)], "height"), Case.Pal ? "576" : "480");
        EXPECT_NEAR(std::stod(LsdvdValue(Titles[static_cast<std::size_t>(t)], "length")), 3.0, 0.1);
        EXPECT_EQ(DecodeErrors(Conv.Vob(t + 1)), "");
    }
    // The converted title keeps its sound on its pictures.
    EXPECT_NEAR(MarksOf(Conv.Vob(2)).BeepAfterFlash(), MarksOf(Clip(Case.Clips[1])).BeepAfterFlash(), Period);
}

INSTANTIATE_TEST_SUITE_P(Clips, OneStandardPerDisc,
                         testing::Values(TStandardCase{"PalFirst", {"pal.mkv", "ntsc.mkv"}, true},
                                         TStandardCase{"NtscFirst", {"ntsc.mkv", "pal.mkv"}, false}),
                         [](const testing::TestParamInfo<TStandardCase>& I) { return std::string(I.param.Name); });

// A target that holds the two titles only at a reduced rate: the whole folder (VOB, IFO
// and BUP files) stays within it, and both titles are on the disc.
TEST_F(WholeDisc, SmallTargetHoldsTheWholeFolder) {
    TConversion Conv;
    Conv.AddInput(*Conv.AddTitle("one"), Clip("pal.mkv"));
    Conv.AddInput(*Conv.AddTitle("two"), Clip("pal.mkv"));
    const std::int64_t Target = 2 * 1024 * 1024;
    Conv.Driver().TargetSize = Target;
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    EXPECT_EQ(Conv.Log().find("left out"), std::string::npos) << Conv.Log();
    EXPECT_EQ(Conv.Log().find("more than the target size"), std::string::npos) << Conv.Log();
    const std::int64_t Written = FolderBytes(Conv.VideoTs());
    EXPECT_LE(Written, Target);
    // The target held the rate down (a full rate would need half as much again) and was used.
    EXPECT_GT(Written, Target * 8 / 10);
    EXPECT_EQ(DvdreadComplaints(Conv.Root(), 2), "");
}

// The video of the source starts one frame after its sound: the gap is filled, so every
// picture is shown at its own time, not a frame early.
TEST_F(WholeDisc, StartGapOfOneFrameIsFilled) {
    const std::string Source = Clip("startgap.mkv");
    const auto S = ProbeStreams(Source);
    ASSERT_EQ(S.size(), 2u) << StreamsText(S);
    ASSERT_NEAR(std::stod(S[0].at("start_time")) - std::stod(S[1].at("start_time")), 0.04, 0.001);

    TConversion Conv;
    Conv.AddInput(*Conv.AddTitle("gap"), Source);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    const std::string Vob = Conv.Vob(1);
    EXPECT_EQ(DecodeErrors(Vob), "");

    // The flash against the beep, and against the sound's start, as in the source.
    const double HalfFrame = 0.02;
    const TMarks Dvd = MarksOf(Vob), Src = MarksOf(Source);
    EXPECT_NEAR(Dvd.BeepAfterFlash(), Src.BeepAfterFlash(), HalfFrame);
    const auto D = ProbeStreams(Vob);
    ASSERT_EQ(D.size(), 2u) << StreamsText(D);
    EXPECT_NEAR(Dvd.Flash.Time - std::stod(D[1].at("start_time")), Src.Flash.Time - std::stod(S[1].at("start_time")),
                HalfFrame);
    // The first picture fills the frame before it: one picture more than the source has.
    EXPECT_EQ(Dvd.Flash.Picture, Src.Flash.Picture + 1);
    EXPECT_EQ(DecodedFrames(Vob), DecodedFrames(Source) + 1);
}

}  // namespace
