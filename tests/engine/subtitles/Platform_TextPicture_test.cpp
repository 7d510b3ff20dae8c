/*
 * Checks that TPicture8 drawing calls stay inside the picture. FillRect, SetPixel and Pixel ignore
 * coordinates outside it, including rectangles that end past INT_MAX or have a negative width.
 * OrFrom merges a source by bitwise OR at an offset and drops whatever falls outside. A zero-width
 * picture stays empty whatever is drawn into it.
 */
#include "platform/TextPicture.h"

#include <gtest/gtest.h>

#include <climits>

namespace orv {
namespace {

TEST(Platform_TextPicture, FillRectClips) {
    TPicture8 p(4, 3);
    // Arguments are x, y, width, height and class: from (-2,-2), 4 wide and 3 high, only (0,0) and
    // (1,0) lie inside the picture.
    p.FillRect(-2, -2, 4, 3, 1);
    p.FillRect(3, 2, 100, 100, 2);
    // A rectangle whose end lies beyond INT_MAX and one with a negative width must both leave
    // every pixel as it was.
    p.FillRect(INT_MAX - 1, 0, INT_MAX, 1, 3);
    p.FillRect(0, 0, -5, 2, 3);
    const std::vector<std::uint8_t> want{1, 1, 0, 0,  //
                                         0, 0, 0, 0,  //
                                         0, 0, 0, 2};
    EXPECT_EQ(p.Pixels(), want);
    EXPECT_EQ(p.Pixel(-1, 0), 0);
    p.SetPixel(4, 0, 3);  // outside: ignored
    EXPECT_EQ(p.Pixels(), want);
}

TEST(Platform_TextPicture, OrFromClips) {
    TPicture8 src(3, 3);
    src.Fill(1);
    src.SetPixel(1, 1, 2);
    TPicture8 dst(4, 4);
    dst.Fill(2);
    // Placed at (2,-1), source rows 1 and 2 land on rows 0 and 1, columns 2 and 3. Each pixel is
    // OR-ed in, so 2 | 1 gives 3, and the centre value 2 lands on (3,0) as 2 | 2 = 2.
    dst.OrFrom(src, 2, -1);
    const std::vector<std::uint8_t> want{2, 2, 3, 2,  //
                                         2, 2, 3, 3,  //
                                         2, 2, 2, 2,  //
                                         2, 2, 2, 2};
    EXPECT_EQ(dst.Pixels(), want);
    // Offsets that put the whole source outside leave dst unchanged.
    dst.OrFrom(src, 100, 100);
    dst.OrFrom(src, -100, 0);
    EXPECT_EQ(dst.Pixels(), want);
}

TEST(Platform_TextPicture, EmptySizes) {
    // Zero width with height 5 makes an empty picture, and filling it writes nothing.
    TPicture8 p(0, 5);
    EXPECT_TRUE(p.Empty());
    EXPECT_EQ(p.Width(), 0);
    p.Fill(1);
    p.FillRect(0, 0, 5, 5, 1);
    EXPECT_TRUE(p.Pixels().empty());
}

}  // namespace
}  // namespace orv
