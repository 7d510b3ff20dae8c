// The conversion's number rules as case tables: bit-rate budget, standard, aspect,
// pulldown, encoder frame rate and GOP, sample aspect, bands, geometry, repeat/drop,
// audio sync thresholds and which audio is carried unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/convert/U_av_convert_50_Rules.h"

using namespace orv;

namespace {

// ---- bit rate ----

struct RateCase {
    const char* Label;
    std::int64_t Budget, Remaining, Duration;
    double Rate;
};

class ConvTitlesetRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(ConvTitlesetRate, ShareOfTheBudget) {
    const RateCase& c = GetParam();
    EXPECT_NEAR(TitlesetVideoRate(c.Budget, c.Remaining, c.Duration), c.Rate, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvTitlesetRate,
    ::testing::Values(RateCase{"TwoGigabytesForTwoHours", 2000000000, 7200000000LL, 7200000000LL, 2133333.33},
                      RateCase{"RemainingZeroTakesOwnDuration", 2000000000, 0, 3600000000LL, 4266666.67},
                      RateCase{"NoDurationAtAll", 2000000000, 0, 0, 8500000},
                      RateCase{"CappedAtTheDvdLimit", 4000000000LL, 60000000, 60000000, 8500000},
                      RateCase{"EmptyBudget", 0, 60000000, 60000000, 0}),
    [](const auto& I) { return std::string(I.param.Label); });

struct ApplyCase {
    const char* Label;
    std::int64_t Rate, Audio;
    bool Applied;
    std::int64_t BitRate, MaxRate;
};

class ConvApplyRate : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ConvApplyRate, EncoderOptions) {
    const ApplyCase& c = GetParam();
    TVideoRateOptions o{6000000, 3000000, 9000000, 77};
    EXPECT_EQ(ApplyVideoRate(c.Rate, c.Audio, o), c.Applied);
    EXPECT_EQ(o.BitRate, c.BitRate);
    EXPECT_EQ(o.MaxRate, c.MaxRate);
    // A rate below the lowest becomes the lowest: the default rate never stays.
    EXPECT_EQ(o.MinRate, 0);
    EXPECT_EQ(o.Tolerance, c.MaxRate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvApplyRate,
    ::testing::Values(ApplyCase{"Ordinary", 2133333, 192000, true, 2133333, 8308000},
                      ApplyCase{"ZeroDurationStereoMp2", 8500000, 192000, true, 8308000, 8308000},
                      ApplyCase{"ZeroRateGivesTheLowest", 0, 192000, false, MinVideoBitRate, 8308000},
                      ApplyCase{"NegativeRateGivesTheLowest", -5, 192000, false, MinVideoBitRate, 8308000},
                      ApplyCase{"TinyRateGivesTheLowest", 1000, 192000, false, MinVideoBitRate, 8308000},
                      ApplyCase{"TheLowestItself", MinVideoBitRate, 192000, true, MinVideoBitRate, 8308000},
                      // Eight DTS tracks exceed the DVD rate: the video keeps a positive rate.
                      ApplyCase{"AudioAboveTheLimit", 4000000, 8 * 1536000, true, MinVideoMaxRate, MinVideoMaxRate}),
    [](const auto& I) { return std::string(I.param.Label); });

// What the folder adds to the streams comes off the target before the video gets its share.
TEST(ConvVideoBudget, OverheadComesOffTheTarget) {
    // Audio in packs of 2012 bytes: one byte more takes another pack.
    EXPECT_EQ(PackedAudioBytes(0), 0);
    EXPECT_EQ(PackedAudioBytes(2012), 2048);
    EXPECT_EQ(PackedAudioBytes(2013), 4096);
    // A navigation pack and half a pack of padding for every started half second.
    EXPECT_EQ(VobuBytes(20000000), 40 * 3072);
    EXPECT_EQ(VobuBytes(20000001), 41 * 3072);
    EXPECT_EQ(VobuBytes(0), 0);
    // IFO and BUP files: the disc's, each title set's, and 16 bytes a second of maps.
    EXPECT_EQ(NavigationFileBytes(1, 20000000), 2 * (8192 + 512) + 2 * 16384 + 2 * 20 * 16);
    EXPECT_GT(NavigationFileBytes(2, 7200000000LL), NavigationFileBytes(1, 7200000000LL));
    // A menu adds its tables and a program chain for each page and title to the disc's.
    EXPECT_EQ(MenuNavigationBytes(1, 3), 2 * (4096 + 4 * 512));
    EXPECT_GT(MenuNavigationBytes(3, 9), MenuNavigationBytes(1, 3));
    // The sources leave the space when they go onto the disc too.
    const std::int64_t Ifo = NavigationFileBytes(2, 60000000);
    EXPECT_EQ(VobSpace(100000000, 30000000, false, 2, 60000000), 100000000 - Ifo);
    EXPECT_EQ(VobSpace(100000000, 30000000, true, 2, 60000000), 70000000 - Ifo);
    EXPECT_EQ(VobSpace(1000, 0, false, 1, 0), 0);
    // Video in packs of 2020 bytes, after the audio packs and the VOBU overhead.
    const std::int64_t Packs = 20000000 - PackedAudioBytes(480000) - VobuBytes(20000000);
    EXPECT_EQ(VideoBytesLeft(20000000, 480000, 20000000), Packs * 2020 / 2048);
    EXPECT_EQ(VideoBytesLeft(500000, 480000, 20000000), 0);
}

// A short title set keeps to its share; a long one keeps the maximum rate as tolerance.
TEST(ConvVideoBudget, ToleranceFollowsTheTitleSetsShare) {
    EXPECT_EQ(VideoRateTolerance(4000000, 8308000, 7200000000LL), 8308000);
    EXPECT_EQ(VideoRateTolerance(4000000, 8308000, 60000000), 4800000);  // 2% of 60 s
    EXPECT_EQ(VideoRateTolerance(2000000, 8308000, 3000000), 500000);    // a quarter second
    EXPECT_EQ(VideoRateTolerance(2000000, 8308000, 0), 8308000);
}

// ---- standard, aspect, pulldown ----

struct StandardCase {
    e_video_standard Mode;
    double Rate;
    bool Pal;
    std::string Message;
};

void PrintTo(const StandardCase& C, std::ostream* Os) { *Os << C.Mode << " at " << C.Rate; }

class ConvStandard : public ::testing::TestWithParam<StandardCase> {};

TEST_P(ConvStandard, PalOrNtsc) {
    const StandardCase& c = GetParam();
    TStandardDecision d = DecideStandard(c.Mode, c.Rate);
    EXPECT_EQ(d.Pal, c.Pal);
    EXPECT_EQ(std::string(d.Message), c.Message);
}

const std::string PalAuto = "PAL 25 FPS output format set automatically";
const std::string NtscAuto = "NTSC 29.97 FPS output format set automatically";

INSTANTIATE_TEST_SUITE_P(Cases, ConvStandard,
                         ::testing::Values(StandardCase{vs_automatic, 25.0, true, PalAuto},
                                           StandardCase{vs_automatic, 23.976, false, NtscAuto},
                                           StandardCase{vs_automatic, 24.1, false, NtscAuto},
                                           StandardCase{vs_automatic, 24.2, true, PalAuto},
                                           StandardCase{vs_automatic, 27.485, false, NtscAuto},
                                           StandardCase{vs_automatic, 50.0, true, PalAuto},
                                           StandardCase{vs_automatic, 54.97, false, NtscAuto},
                                           StandardCase{vs_automatic, 29.97, false, NtscAuto},
                                           StandardCase{vs_automatic, 15.0, false, NtscAuto},
                                           StandardCase{vs_forcepal, 29.97, true, "PAL 25 FPS output format set by user"},
                                           StandardCase{vs_forcentsc, 25.0, false,
                                                        "NTSC 29.97 FPS output format set by user"}));

// One disc, one standard: in automatic mode the disc's first title decides.
TEST(ConvDiscStandard, FirstTitleDecidesForTheDisc) {
    struct C {
        e_video_standard Mode;
        double Rate;
        std::optional<bool> Disc;
        bool Pal;
        std::string Message;
    } cases[] = {{vs_automatic, 29.97, std::nullopt, false, NtscAuto},
                 {vs_automatic, 25.0, std::nullopt, true, PalAuto},
                 {vs_automatic, 29.97, true, true, "PAL 25 FPS output format kept from the disc's first title"},
                 {vs_automatic, 25.0, false, false, "NTSC 29.97 FPS output format kept from the disc's first title"},
                 {vs_automatic, 25.0, true, true, "PAL 25 FPS output format kept from the disc's first title"},
                 {vs_forcepal, 29.97, false, true, "PAL 25 FPS output format set by user"},
                 {vs_forcentsc, 25.0, true, false, "NTSC 29.97 FPS output format set by user"}};
    for (const C& c : cases) {
        const TStandardDecision d = DecideDiscStandard(c.Mode, c.Rate, c.Disc);
        EXPECT_EQ(d.Pal, c.Pal) << c.Mode << " at " << c.Rate;
        EXPECT_EQ(std::string(d.Message), c.Message);
    }
}

struct AspectCase {
    e_tv_screen Mode;
    double Source;
    bool Wide;
    std::string Message;
};

void PrintTo(const AspectCase& C, std::ostream* Os) { *Os << C.Mode << " for " << C.Source; }

class ConvAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(ConvAspect, FullOrWide) {
    const AspectCase& c = GetParam();
    TAspectDecision d = DecideAspect(c.Mode, c.Source);
    EXPECT_EQ(d.Wide, c.Wide);
    EXPECT_EQ(std::string(d.Message), c.Message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvAspect,
                         ::testing::Values(AspectCase{tvs_automatic, 1.5, false, "Fullscreen (4:3) set automatically"},
                                           AspectCase{tvs_automatic, 1.51, true, "Widescreen (16:9) set automatically"},
                                           AspectCase{tvs_automatic, 1.3333, false, "Fullscreen (4:3) set automatically"},
                                           AspectCase{tvs_forcefull, 2.35, false, "Fullscreen (4:3) set by user"},
                                           AspectCase{tvs_forcewide, 1.33, true, "Widescreen (16:9) set by user"}));

struct PulldownCase {
    const char* Label;
    bool Pal;
    float Source;
    TRational32 Fraction;
    bool NoPulldown;
    TRational32 Output;
    TRational32 Encoder;
    bool StreamPulldown;
};

class ConvPulldown : public ::testing::TestWithParam<PulldownCase> {};

TEST_P(ConvPulldown, DriverAndStreamDecisions) {
    const PulldownCase& c = GetParam();
    TPulldownDecision d = DecidePulldown(c.Pal, c.Source, c.Fraction);
    EXPECT_EQ(d.NoPulldown, c.NoPulldown);
    EXPECT_EQ(std::string(d.StandardName), c.Pal ? "pal" : "ntsc");
    EXPECT_EQ(d.VobuFrameRate, c.Pal ? 25 : 30);
    EXPECT_EQ(d.OutputRate.Num, c.Output.Num);
    EXPECT_EQ(d.OutputRate.Den, c.Output.Den);
    TRational32 e = ChooseEncoderFrameRate(d.OutputRate);
    EXPECT_EQ(e.Num, c.Encoder.Num);
    EXPECT_EQ(e.Den, c.Encoder.Den);
    EXPECT_EQ(StreamUsesPulldown(d.NoPulldown, c.Pal, static_cast<double>(e.Num) / e.Den), c.StreamPulldown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvPulldown,
    ::testing::Values(PulldownCase{"Pal25", true, 25.0f, {25, 1}, true, {25, 1}, {25, 1}, false},
                      PulldownCase{"Ntsc23976", false, 23.976f, {24000, 1001}, false, {24000, 1001}, {24000, 1001}, true},
                      PulldownCase{"Ntsc2997", false, 29.97f, {30000, 1001}, true, {30000, 1001}, {30000, 1001}, false},
                      PulldownCase{"Ntsc15", false, 15.0f, {15, 1}, true, {30000, 1001}, {30000, 1001}, false},
                      PulldownCase{"ForcedPal23976", true, 23.976f, {24000, 1001}, false, {24000, 1001}, {24000, 1001}, true},
                      PulldownCase{"Pal24", true, 24.0f, {24, 1}, false, {24, 1}, {24, 1}, true},
                      PulldownCase{"Pal50", true, 50.0f, {50, 1}, true, {25, 1}, {25, 1}, false},
                      PulldownCase{"Pal16", true, 16.0f, {16, 1}, true, {25, 1}, {25, 1}, false},
                      PulldownCase{"NtscFrom25", false, 25.0f, {25, 1}, false, {25, 1}, {25, 1}, true},
                      // 20 fps: the encoder takes the nearest DVD rate, 23.976, and pulldown makes 29.97.
                      PulldownCase{"Ntsc20", false, 20.0f, {20, 1}, false, {20, 1}, {24000, 1001}, true}),
    [](const auto& I) { return std::string(I.param.Label); });

TEST(ConvEncoderFrameRate, NearestOfTheFixedTableFirstOnTies) {
    struct C {
        TRational32 In, Out;
    } cases[] = {{{30, 1}, {30000, 1001}},   {{60, 1}, {30000, 1001}}, {{12, 1}, {24000, 1001}},
                 {{49, 2}, {24, 1}},          {{2997, 100}, {30000, 1001}}, {{0, 0}, {25, 1}},
                 {{24000, 1001}, {24000, 1001}}};
    for (const C& c : cases) {
        TRational32 r = ChooseEncoderFrameRate(c.In);
        EXPECT_EQ(r.Num, c.Out.Num) << c.In.Num << "/" << c.In.Den;
        EXPECT_EQ(r.Den, c.Out.Den) << c.In.Num << "/" << c.In.Den;
    }
}

TEST(ConvEncoderSettings, GopSizeAndSampleAspect) {
    EXPECT_EQ(GopSizeFor(25.0), 13);
    EXPECT_EQ(GopSizeFor(30000.0 / 1001), 15);
    EXPECT_EQ(GopSizeFor(24000.0 / 1001), 12);
    EXPECT_EQ(GopSizeFor(24.0), 12);  // 12.5 rounds to even

    struct C {
        float Aspect;
        int W, H;
        TRational32 Sar;
    } cases[] = {{4.0f / 3, 720, 576, {16, 15}},
                 {16.0f / 9, 720, 480, {32, 27}},
                 {16.0f / 9, 720, 576, {64, 45}},
                 {4.0f / 3, 720, 480, {8, 9}},
                 {0.0f, 720, 576, {1, 1}}};
    for (const C& c : cases) {
        TRational32 s = SampleAspectFor(c.Aspect, c.W, c.H);
        EXPECT_EQ(s.Num, c.Sar.Num) << c.Aspect << " " << c.H;
        EXPECT_EQ(s.Den, c.Sar.Den) << c.Aspect << " " << c.H;
    }
}

// ---- bands and geometry ----

struct BandCase {
    const char* Label;
    double Target, Source;
    int W, H;
    TPads Pads;
};

class ConvBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(ConvBands, FitTheSourceAspect) {
    const BandCase& c = GetParam();
    TPads p = ComputeBandsFor(c.Target, c.Source, c.W, c.H);
    EXPECT_EQ(p.Top, c.Pads.Top);
    EXPECT_EQ(p.Bottom, c.Pads.Bottom);
    EXPECT_EQ(p.Left, c.Pads.Left);
    EXPECT_EQ(p.Right, c.Pads.Right);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvBands,
    ::testing::Values(BandCase{"WideIntoPal43", 4.0 / 3, 16.0 / 9, 720, 576, {72, 72, 0, 0}},
                      BandCase{"FullIntoNtsc169", 16.0 / 9, 4.0 / 3, 720, 480, {0, 0, 88, 88}},
                      BandCase{"ScopeIntoPal169", 16.0 / 9, 2.35, 720, 576, {64, 64, 0, 0}},
                      BandCase{"WithinTolerance", 16.0 / 9, 1.79, 720, 576, {0, 0, 0, 0}},
                      BandCase{"SmallBandsVanish", 16.0 / 9, 1.85, 720, 576, {0, 0, 0, 0}},
                      BandCase{"UnknownSourceAspect", 4.0 / 3, 0.0, 720, 576, {0, 0, 0, 0}}),
    [](const auto& I) { return std::string(I.param.Label); });

TEST(ConvGeometry, FirstRuleThatApplies) {
    const TPads none{}, letter{72, 72, 0, 0};
    EXPECT_EQ(ChooseGeometry(720, 576, 720, 576, none, true), TGeometry::Direct);
    EXPECT_EQ(ChooseGeometry(720, 576, 720, 432, letter, true), TGeometry::Padded);
    EXPECT_EQ(ChooseGeometry(720, 576, 352, 288, none, true), TGeometry::Scaled);
    EXPECT_EQ(ChooseGeometry(720, 576, 1280, 720, letter, true), TGeometry::Scaled);
    // A source of the frame's size that needs bands: letterboxed by scaling, or used as it is.
    EXPECT_EQ(ChooseGeometry(720, 576, 720, 576, letter, true), TGeometry::Scaled);
    EXPECT_EQ(ChooseGeometry(720, 576, 720, 576, letter, false), TGeometry::Direct);
}

// ---- repeat and drop ----

struct HeldCase {
    const char* Label;
    double V;  // where the next picture starts, after the next free slot
    int AtLeast;
    int N;
};

class ConvRepeatDrop : public ::testing::TestWithParam<HeldCase> {};

TEST_P(ConvRepeatDrop, HeldPictureOut) {
    const HeldCase& c = GetParam();
    EXPECT_EQ(HeldPictureCount(c.V, 0.03, c.AtLeast), c.N);
}

// A held picture fills the free slots that begin before the next picture starts; a next
// picture up to the tolerance late still starts at its slot.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvRepeatDrop,
    ::testing::Values(HeldCase{"NextStartsAtTheFreeSlotDropped", 0.0, 0, 0},
                      HeldCase{"NextStartsWithinToleranceDropped", 0.02, 0, 0},
                      HeldCase{"NextStartsEarlierDropped", -0.7, 0, 0},
                      HeldCase{"NextJustPastToleranceKeptOnce", 0.04, 0, 1},
                      HeldCase{"NextStartsHalfWayKeptOnce", 0.5, 0, 1},
                      HeldCase{"NextStartsAtTheSlotAfterKeptOnce", 1.0, 0, 1},
                      HeldCase{"NextStartsPastTheSlotAfterRepeated", 1.1, 0, 2},
                      HeldCase{"FarBehindRepeatsMore", 3.6, 0, 4},
                      HeldCase{"AtLeastHolds", -2.0, 1, 1},
                      HeldCase{"NoNumberGivesAtLeast", std::nan(""), 1, 1},
                      HeldCase{"WildTimeIsBounded", 1e12, 0, MaxPictureRepeats}),
    [](const auto& I) { return std::string(I.param.Label); });

// A picture without a stamp continues where the one before it ends; the decoder's guess
// counts only when it shows a jump of most of a picture.
TEST(ConvUnstampedPicture, ContinuesUnlessTheGuessJumps) {
    struct C {
        std::int64_t Guess, Extrapolated, Duration, Time;
    } cases[] = {{483800, 467133, 33367, 467133},  // a decode time one field late (soft pulldown)
                 {450000, 467133, 50050, 467133},  // or early
                 {500500, 467133, 33367, 500500},  // a skipped picture
                 {NoPictureTime, 467133, 33367, 467133},
                 {467133, NoPictureTime, 33367, 467133},
                 {1000, 0, 0, 1000}};
    for (const C& c : cases)
        EXPECT_EQ(UnstampedPictureTime(c.Guess, c.Extrapolated, c.Duration), c.Time) << c.Guess << " " << c.Extrapolated;
}

// The video starts on a whole picture; the rest of its delay comes off every stream.
TEST(ConvStartShift, LeavesTheVideoOnAWholePicture) {
    struct C {
        std::int64_t Delay;
        double Period;
        std::int64_t Shift;
    } cases[] = {{0, 40000, 0},           {-300, 40000, 0},       {21000, 40000, 21000}, {39000, 40000, 39000},
                 {40000, 40000, 0},       {39600, 40000, -400},   {40400, 40000, 400},   {300000, 40000, 20000},
                 {33000, 1001000.0 / 30, -367}, {21000, 0, 0}};
    for (const C& c : cases) EXPECT_EQ(PictureAlignedStartShift(c.Delay, c.Period), c.Shift) << c.Delay;
}

// A picture of soft-pulldown film lasts its fields: two, or three with a repeated one.
TEST(ConvFieldTimes, APictureLastsItsFields) {
    struct C {
        int Repeat;
        TRational32 Rate;
        std::int64_t Us;
    } cases[] = {{0, {30000, 1001}, 33366}, {1, {30000, 1001}, 50050}, {1, {0, 1}, 50050},
                 {0, {25, 1}, 40000},       {1, {25, 1}, 60000},        {-3, {25, 1}, 40000}};
    for (const C& c : cases) EXPECT_EQ(PictureFieldsDuration(c.Repeat, c.Rate), c.Us) << c.Repeat;
}

// Runs pictures at the given times (in output frame periods, each lasting until the next,
// the last for End) through the rule as the encode loop does (held until the next picture
// starts, 1 ms of tolerance at a 40 ms period); the source picture shown in each slot.
std::vector<int> SlotsShown(const std::vector<double>& Times, double End) {
    const double Tolerance = SlotToleranceUs / 40000;
    std::vector<int> Shown;
    for (std::size_t i = 1; i <= Times.size(); ++i) {
        const double Next = i < Times.size() ? Times[i] : End;
        const int n = HeldPictureCount(Next - static_cast<double>(Shown.size()), Tolerance, 0);
        for (int k = 0; k < n; ++k) Shown.push_back(static_cast<int>(i - 1));
    }
    return Shown;
}

// Slot j shows the picture that started at or before it (with the tolerance).
void ExpectOnScreen(const std::vector<double>& Times, const std::vector<int>& Shown, const char* What) {
    const double Tolerance = SlotToleranceUs / 40000;
    for (std::size_t j = 0; j < Shown.size(); ++j) {
        std::size_t On = 0;
        while (On + 1 < Times.size() && Times[On + 1] <= static_cast<double>(j) + Tolerance) ++On;
        ASSERT_EQ(Shown[j], static_cast<int>(On)) << What << " slot " << j;
    }
}

TEST(ConvRepeatDropRun, ThirtyFpsSourceIntoPalDropsOneInSix) {
    // 29.97 source, output 25/1: one picture in six is dropped, none repeated, and every
    // slot shows the picture on screen at its time.
    std::vector<double> Times;
    for (int i = 0; i < 600; ++i) Times.push_back(i * (1000000.0 * 1001 / 30000) / 40000.0);
    const std::vector<int> Shown = SlotsShown(Times, 600 * (1000000.0 * 1001 / 30000) / 40000.0);
    EXPECT_NEAR(static_cast<double>(600 - Shown.size()), 600.0 / 6, 2);
    for (std::size_t j = 1; j < Shown.size(); ++j) ASSERT_GT(Shown[j], Shown[j - 1]) << j;
    ExpectOnScreen(Times, Shown, "29.97");
}

TEST(ConvRepeatDropRun, LowRateSourceShowsEachPictureFromItsStart) {
    // 15 and 12.5 pictures per second for 4 s into 25: the first picture twice, every slot the
    // picture that started at or before it, and as many slots as the source lasts.
    for (const double Rate : {15.0, 12.5}) {
        std::vector<double> Times;
        const int Count = static_cast<int>(Rate * 4);
        for (int i = 0; i < Count; ++i) Times.push_back(i * 25.0 / Rate);
        const std::vector<int> Shown = SlotsShown(Times, Count * 25.0 / Rate);
        ASSERT_EQ(Shown.size(), 100u) << Rate;
        EXPECT_EQ(Shown[0], 0);
        EXPECT_EQ(Shown[1], 0) << Rate;
        ExpectOnScreen(Times, Shown, Rate == 15.0 ? "15" : "12.5");
    }
}

TEST(ConvRepeatDropRun, MillisecondStampsKeepEveryPicture) {
    // 30 pictures per second stamped in whole milliseconds (33, 34, 33 ms) into 29.97: no
    // picture is lost within the first half minute (the rates part by one in a thousand).
    const double Period = 1000000.0 * 1001 / 30000;
    std::vector<double> Times;
    for (int i = 0; i < 900; ++i) Times.push_back(std::round(i * 1000.0 / 30) * 1000 / Period);
    const double Tolerance = SlotToleranceUs / Period;
    std::vector<int> Shown;
    for (std::size_t i = 1; i <= Times.size(); ++i) {
        const double Next = i < Times.size() ? Times[i] : 900 * 1000000.0 / 30 / Period;
        const int n = HeldPictureCount(Next - static_cast<double>(Shown.size()), Tolerance, 0);
        for (int k = 0; k < n; ++k) Shown.push_back(static_cast<int>(i - 1));
    }
    ASSERT_EQ(Shown.size(), 900u);
    for (std::size_t j = 0; j < Shown.size(); ++j) ASSERT_EQ(Shown[j], static_cast<int>(j)) << j;
}

// Stamps that only round the stream's own rate take their place on it; any other starts a
// new run at its own time.
TEST(ConvStreamRate, RoundedStampsTakeTheirPlaceOnTheRate) {
    const double Period = 1000000.0 / 30;
    struct C {
        std::int64_t Time;
        double Expected;
    };
    TRateRun Run;
    for (const C& c : std::vector<C>{{7000, 7000},                          // the first picture anchors the run
                                     {40000, 7000 + Period},                // 33 ms later: 0.33 ms early
                                     {74000, 7000 + 2 * Period},            // 0.33 ms late
                                     {107000, 7000 + 3 * Period},
                                     {107000, 7000 + 3 * Period},           // a picture that did not advance
                                     {9007000, 7000 + 270 * Period},        // far on, still on the rate
                                     {9060000, 9060000},                    // off the rate (a gap): a new run
                                     {9093000, 9060000 + Period},           // continues from it
                                     {9125000, 9125000}})                   // 1.67 ms off: a variable rate
        EXPECT_DOUBLE_EQ(OnStreamRate(c.Time, Period, 1000, Run), c.Expected) << c.Time;
    // Without a rate or a rounding the time stays.
    TRateRun None;
    EXPECT_EQ(OnStreamRate(123456, 0, 1000, None), 123456.0);
    EXPECT_EQ(OnStreamRate(123456, Period, 0, None), 123456.0);
    // One unit of the time base, at most a millisecond.
    EXPECT_DOUBLE_EQ(StampRoundingUs(1, 1000), 1000);
    EXPECT_DOUBLE_EQ(StampRoundingUs(1, 90000), 1000000.0 / 90000);
    EXPECT_DOUBLE_EQ(StampRoundingUs(1, 25), 1000);
    EXPECT_DOUBLE_EQ(StampRoundingUs(0, 1), 0);
}

// Runs pictures at the given times (microseconds; the last lasting until End) through the
// rule as the encode loop does, into slots of Period with the given tolerance: the source
// picture shown in each slot.
std::vector<int> SlotsShownUs(const std::vector<double>& Us, double End, double Period, double Tolerance) {
    std::vector<int> Shown;
    for (std::size_t i = 1; i <= Us.size(); ++i) {
        const double Next = i < Us.size() ? Us[i] : End;
        const int n = HeldPictureCount(Next / Period - static_cast<double>(Shown.size()), Tolerance / Period, 0);
        for (int k = 0; k < n; ++k) Shown.push_back(static_cast<int>(i - 1));
    }
    return Shown;
}

TEST(ConvRepeatDropRun, MillisecondStampsOverFiveMinutesDropOnlyWhatTheRateNeeds) {
    // 30 pictures per second for 5 minutes stamped in whole milliseconds into 29.97: taken
    // on their own rate, 9 pictures are dropped, one at each meeting of the rates, and none
    // is repeated; every slot shows the picture on screen at its time.
    const double Period = 1000000.0 * 1001 / 30000;
    std::vector<double> Us;
    TRateRun Run;
    for (int i = 0; i < 9000; ++i)
        Us.push_back(OnStreamRate(static_cast<std::int64_t>(std::round(i * 1000.0 / 30)) * 1000, 1000000.0 / 30, 1000, Run));
    const std::vector<int> Shown = SlotsShownUs(Us, 300000000, Period, SlotToleranceUs);
    EXPECT_EQ(Shown.size(), 8991u);
    int Drops = 0;
    for (std::size_t j = 1; j < Shown.size(); ++j) {
        ASSERT_GT(Shown[j], Shown[j - 1]) << "slot " << j;
        Drops += Shown[j] - Shown[j - 1] - 1;
    }
    EXPECT_EQ(Drops, 9);
    for (std::size_t j = 0; j < Shown.size(); ++j)
        ASSERT_LE(Us[static_cast<std::size_t>(Shown[j])], j * Period + SlotToleranceUs) << j;
}

TEST(ConvRepeatDropRun, PulldownStepShowsEachPictureNearItsTime) {
    // 20 and 17 pictures per second coded at 24000/1001: each coded slot shows the picture on
    // screen at its middle, so every picture is first shown within half a coded slot of its
    // time, none is lost, and only the repeats the rate needs are made. Film at the coded
    // rate, stamped by the fields of any cadence, keeps every picture once.
    const double Coded = 1000000.0 * 1001 / 24000;
    const double Tolerance = PulldownOutputSlotTolerance(Coded);
    EXPECT_DOUBLE_EQ(Tolerance, Coded / 2);
    for (const double Rate : {20.0, 17.0}) {
        std::vector<double> Us;
        for (int i = 0; i < 1200; ++i) Us.push_back(i * 1000000.0 / Rate);
        const std::vector<int> Shown = SlotsShownUs(Us, 1200 * 1000000.0 / Rate, Coded, Tolerance);
        EXPECT_NEAR(static_cast<double>(Shown.size()), 1200 * 24000.0 / 1001 / Rate, 1) << Rate;
        for (std::size_t j = 1; j < Shown.size(); ++j) {
            ASSERT_GE(Shown[j], Shown[j - 1]) << Rate << " slot " << j;
            ASSERT_LE(Shown[j], Shown[j - 1] + 1) << Rate << " slot " << j;
            if (Shown[j] != Shown[j - 1]) {
                ASSERT_LE(std::fabs(j * Coded - Us[static_cast<std::size_t>(Shown[j])]), Coded / 2) << Rate << " slot " << j;
            }
        }
    }
    // Film shown at 25 (one field in about 12 repeated, PAL fields of 20 ms), stamped by
    // its fields, whatever picture of the cadence it starts at.
    for (int Phase = 0; Phase < 12; ++Phase) {
        std::vector<double> Us;
        auto Fields = [Phase](int k) { return 2 * k + (24000 + (k + Phase) * 4100) / 48000 - (24000 + Phase * 4100) / 48000; };
        for (int k = 0; k < 600; ++k) Us.push_back(Fields(k) * 20000.0);
        const std::vector<int> Shown = SlotsShownUs(Us, Fields(600) * 20000.0, Coded, Tolerance);
        ASSERT_EQ(Shown.size(), 600u) << Phase;
        for (std::size_t j = 0; j < Shown.size(); ++j) ASSERT_EQ(Shown[j], static_cast<int>(j)) << Phase << " " << j;
    }
}

TEST(ConvRepeatDropRun, SoftPulldownFilmKeepsItsPictures) {
    // Film from a DVD is stamped by its fields (3, 2, 3, 2 at 29.97): into film slots every
    // picture once; into 29.97 slots the 3:2 cadence (each picture two or three times).
    const double Field = 1000000.0 * 1001 / 60000;
    const double Tolerance = PulldownSlotTolerance(static_cast<std::int64_t>(Field));
    std::vector<double> Us;
    double T = 0;
    for (int i = 0; i < 240; ++i, T += (i % 2 ? 3 : 2) * Field) Us.push_back(T);
    for (const double Period : {1000000.0 * 1001 / 24000, 1000000.0 * 1001 / 30000}) {
        std::vector<int> Shown;
        for (std::size_t i = 1; i <= Us.size(); ++i) {
            const double Next = i < Us.size() ? Us[i] : T;
            const int n = HeldPictureCount(Next / Period - static_cast<double>(Shown.size()), Tolerance / Period, 0);
            for (int k = 0; k < n; ++k) Shown.push_back(static_cast<int>(i - 1));
        }
        if (Period > 40000) {
            ASSERT_EQ(Shown.size(), Us.size());
            for (std::size_t j = 0; j < Shown.size(); ++j) ASSERT_EQ(Shown[j], static_cast<int>(j)) << j;
        } else {
            ASSERT_EQ(Shown.size(), Us.size() * 5 / 4);
            for (std::size_t j = 0; j < Shown.size(); ++j)
                ASSERT_EQ(Shown[j], static_cast<int>(std::upper_bound(Us.begin(), Us.end(), j * Period + 1) - Us.begin()) - 1) << j;
        }
    }
}

TEST(ConvRepeatDropRun, HalvedRateKeepsThePicturesAtTheSlotTimes) {
    // 50 and 59.94 pictures per second into 25 and 29.97, with stamps rounded to the
    // millisecond: the even pictures, whose times are the slots' own.
    for (const double Source : {20000.0, 1000000.0 * 1001 / 60000}) {
        const double Period = 2 * Source;
        std::vector<double> Times;
        for (int i = 0; i < 1200; ++i) Times.push_back(std::round(i * Source / 1000) * 1000 / Period);
        const std::vector<int> Shown = SlotsShown(Times, 600);
        ASSERT_EQ(Shown.size(), 600u) << Source;
        for (std::size_t j = 0; j < Shown.size(); ++j) ASSERT_EQ(Shown[j], static_cast<int>(2 * j)) << Source << " slot " << j;
    }
}

TEST(ConvRepeatDropRun, VariableRateSourceStaysOnItsTimes) {
    // 30 pictures per second, then 24, then a still of half a second, into 25: every slot
    // shows the picture on screen at its time, however many repeats and drops came before.
    std::vector<double> Times;
    double T = 0;
    for (int i = 0; i < 150; ++i, T += 1.0 / 30) Times.push_back(T * 25);
    for (int i = 0; i < 120; ++i, T += 1.0 / 24) Times.push_back(T * 25);
    Times.push_back(T * 25);
    T += 0.5;
    for (int i = 0; i < 30; ++i, T += 1.0 / 30) Times.push_back(T * 25);
    const std::vector<int> Shown = SlotsShown(Times, T * 25);
    ExpectOnScreen(Times, Shown, "variable");
    EXPECT_EQ(Shown.size(), static_cast<std::size_t>(std::ceil(T * 25 - SlotToleranceUs / 40000)));
}

TEST(ConvPictureClock, PicturesAreTimedByTheirOwnStamps) {
    // The first picture of a stream whose first time is 3 ms is at 0.
    TPictureClock C = PictureClock(3000, 3000, 0, NoPictureTime);
    EXPECT_EQ(C.Time, 0);
    EXPECT_TRUE(C.Advanced);
    // Later pictures advance; one not later than the latest does not.
    C = PictureClock(43000, 3000, 0, 0);
    EXPECT_EQ(C.Time, 40000);
    EXPECT_TRUE(C.Advanced);
    EXPECT_FALSE(PictureClock(43000, 3000, 0, 40000).Advanced);
    EXPECT_FALSE(PictureClock(23000, 3000, 0, 40000).Advanced);
    // The gaps removed before the picture's packet was read come off its time.
    C = PictureClock(31003000, 3000, 30000000, 960000);
    EXPECT_EQ(C.Time, 1000000);
    EXPECT_TRUE(C.Advanced);
    // No stamp: no time, no advance.
    C = PictureClock(NoPictureTime, 3000, 0, 0);
    EXPECT_FALSE(C.Advanced);
    // A stream without a first time counts from the picture.
    EXPECT_EQ(PictureClock(5000, NoPictureTime, 0, NoPictureTime).Time, 0);
}

// ---- audio ----

TEST(ConvAudioSync, ThresholdBySourceCodec) {
    struct C {
        AVCodecID Id;
        std::int64_t T;
    } cases[] = {{AV_CODEC_ID_MP2, 24000},      {AV_CODEC_ID_MP3, 24000},       {AV_CODEC_ID_AAC, 32000},
                 {AV_CODEC_ID_AAC_LATM, 32000}, {AV_CODEC_ID_AC3, 32000},       {AV_CODEC_ID_DTS, 32000},
                 {AV_CODEC_ID_VORBIS, 150000},  {AV_CODEC_ID_ADPCM_MS, 500000}, {AV_CODEC_ID_ADPCM_IMA_QT, 500000},
                 {AV_CODEC_ID_WMAV1, 1000000},  {AV_CODEC_ID_WMAV2, 1000000},   {AV_CODEC_ID_PCM_S16LE, 0},
                 {AV_CODEC_ID_WMAPRO, 1000000}, {AV_CODEC_ID_FLAC, 0}};
    for (const C& c : cases) EXPECT_EQ(AudioSyncThreshold(c.Id), c.T) << c.Id;
}

struct CopyCase {
    const char* Label;
    int Rate;
    std::int64_t BitRate;
    int Channels;
    bool Legal;
};

class ConvAc3Copy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ConvAc3Copy, OnlyDvdLegalAc3IsCarried) {
    const CopyCase& c = GetParam();
    EXPECT_EQ(Ac3CopyLegal(c.Rate, c.BitRate, c.Channels), c.Legal);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvAc3Copy,
                         ::testing::Values(CopyCase{"Stereo192", 48000, 192000, 2, true},
                                           CopyCase{"Surround448", 48000, 448000, 6, true},
                                           CopyCase{"Surround640", 48000, 640000, 6, false},
                                           CopyCase{"At44100", 44100, 192000, 2, false},
                                           CopyCase{"SevenChannels", 48000, 448000, 7, false},
                                           CopyCase{"UnknownRate", 48000, 0, 2, false}),
                         [](const auto& I) { return std::string(I.param.Label); });

// The audio budget counts what is written: re-encoded AC-3 and DTS at the AC-3 rate.
TEST(ConvAudioBudget, RateAsWritten) {
    struct C {
        const char* Label;
        AVCodecID Codec;
        int Rate;
        std::int64_t BitRate;
        int Channels;
        std::int64_t Written;
    } cases[] = {{"CarriedAc3", AV_CODEC_ID_AC3, 48000, 192000, 2, 192000},
                 {"Ac3Above448", AV_CODEC_ID_AC3, 48000, 640000, 6, 448000},
                 {"Ac3At44100", AV_CODEC_ID_AC3, 44100, 448000, 2, 192000},
                 {"Ac3WithoutRate", AV_CODEC_ID_AC3, 48000, 0, 6, 448000},
                 {"CarriedDts", AV_CODEC_ID_DTS, 48000, 1509750, 6, 1509750},
                 {"DtsAt44100", AV_CODEC_ID_DTS, 44100, 1411200, 6, 448000},
                 {"DtsWithoutRate", AV_CODEC_ID_DTS, 48000, 0, 2, 192000},
                 {"DtsSevenChannels", AV_CODEC_ID_DTS, 48000, 1509750, 7, 448000},
                 {"Mp2Stereo", AV_CODEC_ID_MP2, 48000, 384000, 2, 192000},
                 {"MonoAac", AV_CODEC_ID_AAC, 44100, 64000, 1, 192000},
                 {"EightChannelFlac", AV_CODEC_ID_FLAC, 48000, 0, 8, 448000}};
    for (const C& c : cases)
        EXPECT_EQ(WrittenAudioBitRate(c.Codec, c.Rate, c.BitRate, c.Channels), c.Written) << c.Label;
}

TEST(ConvDtsCopy, FrameSizeDecides) {
    EXPECT_TRUE(DtsCopyLegal(48000, 6, 1006));
    EXPECT_TRUE(DtsCopyLegal(48000, 6, 2012));
    EXPECT_TRUE(DtsCopyLegal(48000, 2, 2013));
    EXPECT_FALSE(DtsCopyLegal(48000, 6, 1024));  // 768 kbit/s nominal without the DVD frame size
    EXPECT_FALSE(DtsCopyLegal(48000, 6, 2048));
    EXPECT_FALSE(DtsCopyLegal(44100, 6, 1006));
    EXPECT_FALSE(DtsCopyLegal(48000, 7, 1006));
    EXPECT_FALSE(DtsCopyLegal(48000, 6, 0));
}

TEST(ConvDtsCopy, FrameSizeFromTheCoreHeader) {
    // Sync word, then FSIZE - 1 = 1005 (0x3ED) in bits 46-59.
    const std::uint8_t h[] = {0x7F, 0xFE, 0x80, 0x01, 0xFC, 0x3C, 0x3E, 0xD0, 0x00};
    EXPECT_EQ(DtsFrameBytes(h, sizeof h), 1006);
    const std::uint8_t le[] = {0xFE, 0x7F, 0x01, 0x80, 0x3C, 0xFC, 0xD0, 0x3E};
    EXPECT_EQ(DtsFrameBytes(le, sizeof le), 0);
    EXPECT_EQ(DtsFrameBytes(h, 5), 0);
    EXPECT_EQ(DtsFrameBytes(nullptr, 0), 0);
}

TEST(ConvAudioEncode, ChannelsAndRates) {
    EXPECT_EQ(EncodedAudioChannels(1, AV_CODEC_ID_AAC), 2);
    EXPECT_EQ(EncodedAudioChannels(1, AV_CODEC_ID_MP3), 1);
    EXPECT_EQ(EncodedAudioChannels(8, AV_CODEC_ID_PCM_S16LE), 6);  // 7.1 is down-mixed to 5.1
    EXPECT_EQ(EncodedAudioChannels(6, AV_CODEC_ID_AAC), 6);
    EXPECT_EQ(Ac3BitRateFor(2), 192000);
    EXPECT_EQ(Ac3BitRateFor(6), 448000);
}

}  // namespace
