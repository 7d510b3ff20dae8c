// The main video's aspect, frame-rate and film-source rules, and the duration arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

#include "engine/inputs/U_av_inputs_Rules.h"
#include "tests/support/AvTestSupport.h"

using namespace orv;

namespace {

// One row for ComputeAspect: picture size, the stream's sample aspect and whether the codec is
// MPEG-2, then the sample aspect the rule should keep and the display aspect it should give. The
// display aspect is width × SarNum / (height × SarDen), so 720 × 64 / (576 × 45) = 16/9.
struct AspectCase {
    int W, H;
    TRational32 Sar;
    bool Mpeg2;
    TRational32 UsedSar;
    double Aspect;
};

// gtest finds this overload by argument lookup in this namespace and uses it to name a failing
// row, which would otherwise print as raw bytes.
void PrintTo(const AspectCase& C, std::ostream* Os) {
    *Os << C.W << "x" << C.H << " sar " << C.Sar.Num << "/" << C.Sar.Den << (C.Mpeg2 ? " mpeg2" : "");
}

class AspectRule : public ::testing::TestWithParam<AspectCase> {
protected:
    // An ASSERT in SetUp ends the test before its body, so no rule runs when the AV libraries
    // could not be loaded.
    void SetUp() override { ASSERT_TRUE(test::EnsureAvLoaded()); }
};

TEST_P(AspectRule, DisplayAspectFromSampleAspect) {
    const AspectCase& c = GetParam();
    TAspectResult r = ComputeAspect(c.W, c.H, c.Sar, c.Mpeg2);
    EXPECT_EQ(r.SampleAspect.Num, c.UsedSar.Num);
    EXPECT_EQ(r.SampleAspect.Den, c.UsedSar.Den);
    EXPECT_NEAR(r.AspectRatio, c.Aspect, 1e-4);
}

// The 480-wide MPEG-2 row gains 8/5, since 480 × 8 / (576 × 5) = 4/3. The 352 × 288 MPEG-2 row
// keeps 0/1 and falls back to width / height, so the substitution depends on the width as well as
// on the codec.
INSTANTIATE_TEST_SUITE_P(
    Cases, AspectRule,
    ::testing::Values(AspectCase{720, 576, {64, 45}, false, {64, 45}, 16.0 / 9.0},
                      AspectCase{720, 576, {16, 15}, true, {16, 15}, 4.0 / 3.0},
                      AspectCase{480, 576, {0, 1}, true, {8, 5}, 4.0 / 3.0},      // MPEG-2 480 wide: 4:3
                      AspectCase{480, 576, {0, 1}, false, {0, 1}, 480.0 / 576.0},  // other codecs: width / height
                      AspectCase{352, 288, {0, 1}, true, {0, 1}, 352.0 / 288.0},
                      AspectCase{160, 120, {1, 0}, false, {1, 1}, 4.0 / 3.0},      // denominator 0: 1:1
                      AspectCase{160, 0, {1, 1}, false, {1, 1}, 0.0}));           // no height: no aspect

// A display matrix's counter-clockwise angle (as the library reads it) to the clockwise
// turn that shows the picture upright: phone video stored with "rotate=90" reads -90.
TEST(DisplayRotationRule, NearestQuarterTurnClockwise) {
    // The rows round to the nearest quarter turn and wrap into 0..270. So -89.6 lands on -90 and
    // gives 90 clockwise, 44 lands on 0, -46 on -90, and 360 and -0 on 0; NaN gives 0.
    struct {
        double Degrees;
        int Clockwise;
    } const Cases[] = {{-90.0, 90}, {90.0, 270}, {180.0, 180}, {-180.0, 180}, {270.0, 90}, {-270.0, 270},
                       {0.0, 0},    {-0.0, 0},   {360.0, 0},   {-89.6, 90},   {44.0, 0},   {-46.0, 90},
                       {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& C : Cases) EXPECT_EQ(DisplayRotation(C.Degrees), C.Clockwise) << C.Degrees;
}

// A quarter turn of 90 or 270 swaps width and height, so 16/9 becomes 9/16, while 0 and 180 keep
// the aspect.
TEST(DisplayRotationRule, QuarterTurnInvertsTheAspect) {
    EXPECT_NEAR(RotatedAspect(16.0 / 9.0, 90), 9.0 / 16.0, 1e-12);
    EXPECT_NEAR(RotatedAspect(16.0 / 9.0, 270), 9.0 / 16.0, 1e-12);
    EXPECT_NEAR(RotatedAspect(16.0 / 9.0, 180), 16.0 / 9.0, 1e-12);
    EXPECT_NEAR(RotatedAspect(4.0 / 3.0, 0), 4.0 / 3.0, 1e-12);
    EXPECT_EQ(RotatedAspect(0.0, 90), 0.0);  // no picture: no aspect
}

// Rates and time base as the stream reports them. Rate is the chosen frame rate and Duration is
// one frame in microseconds, truncated: 1000000 × 1001 / 30000 = 33366.67 gives 33366.
struct TimingCase {
    const char* Label;
    TRational32 Real, Average, TimeBase;
    TRational32 Rate;
    std::int64_t Duration;
};

void PrintTo(const TimingCase& C, std::ostream* Os) { *Os << C.Label; }

class FrameTimingRule : public ::testing::TestWithParam<TimingCase> {};

TEST_P(FrameTimingRule, RateAndFrameDuration) {
    const TimingCase& c = GetParam();
    TFrameTiming t = ComputeFrameTiming(c.Real, c.Average, c.TimeBase);
    EXPECT_EQ(t.FrameRate.Num, c.Rate.Num);
    EXPECT_EQ(t.FrameRate.Den, c.Rate.Den);
    EXPECT_EQ(t.FrameDuration, c.Duration);
}

// In FilmTimeBase the time base wins over a real rate of 24/1, giving 24000/1001 and 41708.
// ZeroNumeratorTimeBase inverts 1/90000 to 90000/1, which makes one frame 11 µs after truncation.
// A negative time base counts as unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTimingRule,
    ::testing::Values(
        TimingCase{"NtscInNinetyKilohertz", {30000, 1001}, {30000, 1001}, {1, 90000}, {30000, 1001}, 33366},
        TimingCase{"PalTimeBase", {25, 1}, {25, 1}, {1, 25}, {25, 1}, 40000},
        TimingCase{"FilmTimeBase", {24, 1}, {24, 1}, {1001, 24000}, {24000, 1001}, 41708},
        TimingCase{"MillisecondTimeBase", {25, 1}, {25, 1}, {1, 1000}, {25, 1}, 40000},
        TimingCase{"UnknownRealRate", {0, 0}, {0, 0}, {1, 30}, {30, 1}, 33333},
        TimingCase{"FifteenFps", {15, 1}, {15, 1}, {1, 15}, {15, 1}, 66666},
        // A numerator of 0 never divides: the average rate stands in, then the time base, then 25.
        TimingCase{"ZeroNumeratorAverage", {0, 1}, {50, 2}, {1, 1000}, {50, 2}, 40000},
        TimingCase{"ZeroNumeratorTimeBase", {0, 1}, {0, 0}, {1, 90000}, {90000, 1}, 11},
        TimingCase{"NothingKnown", {0, 1}, {0, 0}, {0, 0}, {25, 1}, 40000},
        TimingCase{"NegativeTimeBase", {0, 0}, {0, 0}, {-1, 25}, {25, 1}, 40000}),
    [](const auto& Info) { return std::string(Info.param.Label); });

// A frame rate and the decoder's time base; Film says whether IsFilmSource should call the stream
// film.
struct FilmCase {
    TRational32 Rate, CodecTimeBase;
    bool Film;
};

void PrintTo(const FilmCase& C, std::ostream* Os) {
    *Os << C.Rate.Num << "/" << C.Rate.Den << " against time base " << C.CodecTimeBase.Num << "/" << C.CodecTimeBase.Den;
}

class FilmSourceRule : public ::testing::TestWithParam<FilmCase> {};

TEST_P(FilmSourceRule, LowRatesThatDifferFromTheDecoderAreFilm) {
    EXPECT_EQ(IsFilmSource(GetParam().Rate, GetParam().CodecTimeBase), GetParam().Film);
}

// Rates compare by value, so 30/2 against 1/15 equals 15 and is not film. 25 against 1/50 differs
// but is not low. Against 1/25 the low bound lies between 22.99, which is film, and 23, which is
// not. A zero rate is never film.
INSTANTIATE_TEST_SUITE_P(Cases, FilmSourceRule,
                         ::testing::Values(FilmCase{{15, 1}, {1, 30}, true}, FilmCase{{15, 1}, {1, 15}, false},
                                           FilmCase{{30, 2}, {1, 15}, false}, FilmCase{{25, 1}, {1, 50}, false},
                                           FilmCase{{23, 1}, {1, 25}, false}, FilmCase{{2299, 100}, {1, 25}, true},
                                           FilmCase{{0, 1}, {1, 25}, false}));

// 1000000 × 1001 / 24000 in integers is 41708, the frame duration DeclaredStreams expects once a
// film source is found.
TEST(FilmSource, ConstantsOfTheFilmRate) {
    EXPECT_EQ(FilmFrameDuration, 1000000LL * 1001 / 24000);
    EXPECT_EQ(FilmFrameRate.Num, 24000);
    EXPECT_EQ(FilmTimeBase.Num, 1001);
}

// ExtrapolateDuration scales a duration measured up to a position to the whole size: 1000 × 3000 /
// 1000 = 3000. A position of 0 returns the measured duration unchanged.
TEST(MeasureArithmetic, ExtrapolationHasNoSixtyFourBitOverflow) {
    EXPECT_EQ(ExtrapolateDuration(1000, 3000, 1000), 3000);
    EXPECT_EQ(ExtrapolateDuration(1000, 3000, 0), 1000);
    // 3 hours measured in the first 10 GB of a 40 GB set: the product exceeds 64 bits.
    const std::int64_t total = 3LL * 3600 * 1000000;
    const std::int64_t size = 40'000'000'000LL, pos = 10'000'000'000LL;
    // The quotient, 10 800 000 000 × 4 = 43 200 000 000 µs, fits in 64 bits even though the
    // product does not, and it must come out exact.
    EXPECT_EQ(ExtrapolateDuration(total, size, pos), total * 4);
    // When even the quotient cannot fit, the result stops at the int64 maximum instead of
    // wrapping.
    EXPECT_EQ(ExtrapolateDuration(std::numeric_limits<std::int64_t>::max() / 2, 1'000'000'000'000LL, 1),
              std::numeric_limits<std::int64_t>::max());
}

// Microseconds become hours, minutes, seconds and milliseconds, so 2025000 µs is 2.025 s. Hours
// run past 24 without wrapping, and the smallest int64 reads as unknown.
TEST(MeasureArithmetic, DurationText) {
    EXPECT_EQ(FormatDurationText(2025000), "00:00:02.025");
    EXPECT_EQ(FormatDurationText(((26LL * 60 + 7) * 60 + 9) * 1000000 + 5000), "26:07:09.005");
    EXPECT_EQ(FormatDurationText(std::numeric_limits<std::int64_t>::min()), "unknown");
}

}  // namespace
