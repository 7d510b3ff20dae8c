// The progress bar's geometry and shading.
#include <gtest/gtest.h>

#include "ui/widgets/G32_ProgressBar_Layout.h"

namespace orv::test {
namespace {

TProgressBarLook Look(int Min, int Max, int Position, bool Framed = false, int Contrast = 64) {
    TProgressBarLook L;
    L.Min = Min;
    L.Max = Max;
    L.Position = Position;
    L.Framed = Framed;
    L.Contrast = Contrast;
    L.Color = 0x406080;
    L.BackColor = 0x808080;
    return L;
}

TEST(ProgressBarRect, WidthFollowsThePositionBetweenMinAndMax) {
    const struct {
        int Width, Min, Max, Position;
        bool Framed;
        TBarRect Bar;
    } Cases[] = {
        {200, 0, 65535, 32768, false, {0, 0, 100, 16}},
        {200, 0, 65535, 0, false, {0, 0, 0, 16}},       // at Min: empty
        {200, 10, 100, 5, false, {0, 0, 0, 16}},        // below Min: empty
        {200, 0, 100, 100, false, {0, 0, 200, 16}},     // at Max: full
        {200, 0, 100, 150, false, {0, 0, 200, 16}},     // beyond Max: still full, never wider
        {200, 50, 50, 60, false, {0, 0, 0, 16}},        // Min == Max: no bar, no division
        {200, 100, 0, 50, false, {0, 0, 0, 16}},        // Min above Max: no bar
        {202, 0, 100, 50, true, {1, 1, 101, 15}},       // framed: inside the frame
        {200, -100, 100, 0, false, {0, 0, 100, 16}},
        {4000, 0, 65535, 65534, false, {0, 0, 3999, 16}},  // wide bar, no overflow
        {0, 0, 100, 50, false, {0, 0, 0, 16}},
    };
    for (const auto& C : Cases) {
        const TBarRect B = ProgressBarRect(C.Width, 16, Look(C.Min, C.Max, C.Position, C.Framed));
        EXPECT_EQ(B, C.Bar) << C.Width << " " << C.Min << ".." << C.Max << " at " << C.Position << " -> " << B.Left
                            << "," << B.Top << "," << B.Right << "," << B.Bottom;
    }
}

TEST(ProgressBarLayout, ContrastShadesRowsAroundAnUnchangedMiddle) {
    const TProgressBarLayout Flat = ProgressBarLayout(200, 16, Look(0, 100, 50, false, 0));
    ASSERT_EQ(Flat.RowColors.size(), 16u);
    for (TBarColor C : Flat.RowColors) EXPECT_EQ(C, 0x406080u);

    const TProgressBarLayout Shaded = ProgressBarLayout(200, 16, Look(0, 100, 50, false, 64));
    ASSERT_EQ(Shaded.RowColors.size(), 16u);
    EXPECT_EQ(Shaded.RowColors[8], 0x406080u);  // the middle row
    EXPECT_EQ(Shaded.RowColors[0], ShiftColor(0x406080, 32));
    EXPECT_EQ(Shaded.RowColors[15], ShiftColor(0x406080, -28));
    for (std::size_t y = 1; y < 16; ++y)  // lighter at the top, darker at the bottom
        EXPECT_LE(Shaded.RowColors[y] & 0xFF, Shaded.RowColors[y - 1] & 0xFF) << y;
}

TEST(ProgressBarLayout, ShiftColorStaysWithinTheChannels) {
    EXPECT_EQ(ShiftColor(0xF01005, 32), 0xFF3025u);
    EXPECT_EQ(ShiftColor(0xF01005, -32), 0xD00000u);
    EXPECT_EQ(ShiftColor(0x000000, -1), 0x000000u);
}

TEST(ProgressBarLayout, BackgroundFrameAndLines) {
    // Framed: the frame around the control, the background inside it, shadow lines only.
    const TProgressBarLayout F = ProgressBarLayout(100, 10, Look(0, 100, 0, true));
    EXPECT_TRUE(F.Framed);
    EXPECT_EQ(F.Frame, (TBarRect{0, 0, 100, 10}));
    EXPECT_EQ(F.Background, (TBarRect{1, 1, 99, 9}));
    ASSERT_EQ(F.Shading.size(), 2u);
    EXPECT_EQ(F.Shading[0].Color, 0x606060u);
    EXPECT_TRUE(F.Bar.Empty());
    EXPECT_TRUE(F.RowColors.empty());
    EXPECT_TRUE(F.Edge.empty());

    // Flat: shadow at the top and left, light at the bottom and right.
    const TProgressBarLayout N = ProgressBarLayout(100, 10, Look(0, 100, 100, false));
    ASSERT_EQ(N.Shading.size(), 4u);
    EXPECT_EQ(N.Shading[2].Color, 0xA0A0A0u);
    EXPECT_EQ(N.Shading[2].Y1, 9);
    EXPECT_EQ(N.Shading[3].X1, 99);
    EXPECT_EQ(N.Bar, (TBarRect{0, 0, 100, 10}));
    EXPECT_FALSE(N.Edge.empty());
    EXPECT_TRUE(N.BarEnd.empty());

    // A framed bar ends in a line of the frame's colour.
    const TProgressBarLayout E = ProgressBarLayout(102, 10, Look(0, 100, 50, true));
    ASSERT_EQ(E.BarEnd.size(), 1u);
    EXPECT_EQ(E.BarEnd[0].X1, 51);
}

}  // namespace
}  // namespace orv::test
