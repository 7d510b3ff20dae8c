// The preview panel's window-free rules: letterbox geometry, slider ranges, time text.
#include <gtest/gtest.h>

#include "ui/preview/F_TrevantoMain_Preview_Rules.h"

namespace orv {
namespace {

struct FitCase {
    int AreaW, AreaH, PicW, PicH, Num, Den;
    TRect32 Expected;
};

TEST(PreviewFitRect, KeepsTheDisplayAspectCentred) {
    // Right and Bottom are edges, so the height is Bottom - Top. In a 400x300 area at 16:9 the
    // width 400 gives a height of 400 * 9 / 16 = 225, and the top (300 - 225) / 2 = 37.5 rounds
    // down to 37, so the bottom is 262. A zero or negative term falls back to the picture's own
    // 200x100, 2:1, hence 400x200 from Y 100.
    const FitCase Cases[] = {
        // Own aspect of the picture (no display aspect given).
        {540, 444, 540, 444, 0, 0, {0, 0, 540, 444}},
        {1080, 444, 540, 444, 0, 0, {270, 0, 810, 444}},  // bars left and right
        {540, 888, 540, 444, 0, 0, {0, 222, 540, 666}},   // bars above and below
        // A PAL picture shown 4:3 and 16:9 whatever its pixel count.
        {400, 300, 720, 576, 4, 3, {0, 0, 400, 300}},
        {400, 300, 720, 576, 16, 9, {0, 37, 400, 262}},
        {160, 300, 720, 576, 16, 9, {0, 105, 160, 195}},
        // A display aspect with a zero or negative term counts as none.
        {400, 400, 200, 100, 0, 9, {0, 100, 400, 300}},
        {400, 400, 200, 100, -4, 3, {0, 100, 400, 300}},
        // Tiny areas still get one pixel; empty areas or pictures none.
        {1, 1, 720, 576, 16, 9, {0, 0, 1, 1}},
        {0, 300, 720, 576, 4, 3, {}},
        {400, 300, 0, 576, 4, 3, {}},
    };
    for (const FitCase& C : Cases) {
        const TRect32 R = PreviewFitRect(C.AreaW, C.AreaH, C.PicW, C.PicH, C.Num, C.Den);
        EXPECT_EQ(R, C.Expected) << C.AreaW << "x" << C.AreaH << " picture " << C.PicW << "x" << C.PicH << " "
                                 << C.Num << ":" << C.Den << " gave " << R.Left << "," << R.Top << " " << R.Right
                                 << "," << R.Bottom;
    }
}

TEST(PreviewMenuSlider, LastPageFromTitlesAndEntriesPerPage) {
    // The last page is the page count less one, the count rounded up: 9 titles at 4 a page make 3
    // pages, the last being 2. No titles give 0, and 0 a page counts as 1, so 7 titles give 6.
    struct Case {
        int Titles, PerPage, Last;
    } const Cases[] = {
        {9, 4, 2}, {4, 4, 0}, {5, 4, 1}, {8, 4, 1}, {1, 1, 0}, {3, 1, 2}, {0, 4, 0}, {7, 0, 6}, {10, 10, 0},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(MenuLastPage(C.Titles, C.PerPage), C.Last) << C.Titles << " titles, " << C.PerPage << " a page";
}

TEST(PreviewMenuSlider, PageClampedToThePages) {
    // The page is held between 0 and the page count less one; with no pages it is 0.
    EXPECT_EQ(ClampMenuPage(7, 3), 2);
    EXPECT_EQ(ClampMenuPage(3, 3), 2);
    EXPECT_EQ(ClampMenuPage(1, 3), 1);
    EXPECT_EQ(ClampMenuPage(-1, 3), 0);
    EXPECT_EQ(ClampMenuPage(2, 0), 0);
}

// Under two seconds, negatives included, the slider is off at 0; otherwise its maximum is the
// length and it starts at half of it, rounded down, 11 giving 5.
TEST(PreviewSourceSlider, StartsInTheMiddleFromTwoSeconds) {
    struct Case {
        std::int64_t Seconds;
        TSourceSlider Expected;
    } const Cases[] = {
        {0, {false, 0, 0}}, {1, {false, 0, 0}}, {2, {true, 2, 1}}, {10, {true, 10, 5}}, {11, {true, 11, 5}},
        {-5, {false, 0, 0}},
    };
    for (const Case& C : Cases) {
        const TSourceSlider S = SourceSlider(C.Seconds);
        EXPECT_EQ(S.Enabled, C.Expected.Enabled) << C.Seconds;
        EXPECT_EQ(S.Maximum, C.Expected.Maximum) << C.Seconds;
        EXPECT_EQ(S.Position, C.Expected.Position) << C.Seconds;
    }
}

TEST(PreviewSeek, TargetAndKeyFrameRule) {
    // The seek target is the seconds times 1000000 plus the second argument: 5 and 1400000 give
    // 6400000.
    EXPECT_EQ(PreviewSeekTarget(5, 0), 5000000);
    EXPECT_EQ(PreviewSeekTarget(5, 1400000), 6400000);
    EXPECT_TRUE(PreviewSeekWaitsForKeyFrame(CodecMpeg1Video));
    EXPECT_TRUE(PreviewSeekWaitsForKeyFrame(CodecMpeg2Video));
    EXPECT_TRUE(PreviewSeekWaitsForKeyFrame(CodecWmv2));
    EXPECT_FALSE(PreviewSeekWaitsForKeyFrame(CodecWmv1));
    EXPECT_FALSE(PreviewSeekWaitsForKeyFrame(12));  // MPEG-4 part 2
}

TEST(PreviewTimeText, HoursMinutesSecondsMilliseconds) {
    // The value counts 1000000 to a second, so 3723004999 is 3723.004999 seconds, shown as
    // 01:02:03.004 with the rest below a millisecond dropped; hours are not limited to two digits,
    // and negatives show as zero.
    EXPECT_EQ(PreviewTimeText(0), "00:00:00.000");
    EXPECT_EQ(PreviewTimeText(4040000), "00:00:04.040");
    EXPECT_EQ(PreviewTimeText(3723004999), "01:02:03.004");
    EXPECT_EQ(PreviewTimeText(360000000000), "100:00:00.000");
    EXPECT_EQ(PreviewTimeText(-40000), "00:00:00.000");
}

}  // namespace
}  // namespace orv
