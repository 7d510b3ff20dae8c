// The 32-bit bitmap: memory layout, fills and shapes that clip, laying one bitmap over
// another with master alpha, and resampling.
#include "engine/drawing/U_Bitmap32.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace orv {
namespace {

int CountColor(const TBitmap32& B, TColor32 C) {
    int n = 0;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x) n += B.Pixel(x, y) == C;
    return n;
}

TEST(Bitmap32, RowsAreContiguousNativeArgbWords) {
    TBitmap32 b(3, 2);
    EXPECT_EQ(b.Stride(), 12);
    b.SetPixel(2, 1, Color32(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(b.Bits()[1 * 3 + 2], 0x44112233u);
    EXPECT_EQ(b.Row(1), b.Bits() + 3);
    // A new size is transparent black; a zero side empties the bitmap.
    b.SetSize(4, 4);
    EXPECT_EQ(CountColor(b, 0), 16);
    b.SetSize(5, 0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
}

TEST(Bitmap32, FillsAndFramesClipToTheBitmap) {
    TBitmap32 b(10, 8);
    b.FillRect(-5, -5, 3, 2, clWhite32);  // (0,0)-(3,2)
    EXPECT_EQ(CountColor(b, clWhite32), 6);
    b.Clear(0);
    b.FillRect(8, 6, 100, 100, clWhite32);
    EXPECT_EQ(CountColor(b, clWhite32), 4);
    b.Clear(0);
    b.FrameRect(1, 1, 6, 5, clWhite32);  // 5 x 4 border: 14 pixels
    EXPECT_EQ(CountColor(b, clWhite32), 14);
    EXPECT_EQ(b.Pixel(2, 2), 0u);
    EXPECT_EQ(b.Pixel(5, 4), clWhite32);
    EXPECT_EQ(b.Pixel(6, 4), 0u);
    b.FillRect(5, 5, 5, 9, clBlack32);  // empty rectangle
    EXPECT_EQ(CountColor(b, clBlack32), 0);
}

TEST(Bitmap32, RoundRectCutsItsCorners) {
    TBitmap32 b(40, 20);
    b.FillRoundRect(0, 0, 40, 20, 20, 10, clWhite32);
    EXPECT_EQ(b.Pixel(0, 0), 0u);
    EXPECT_EQ(b.Pixel(39, 19), 0u);
    EXPECT_EQ(b.Pixel(20, 0), clWhite32);
    EXPECT_EQ(b.Pixel(0, 10), clWhite32);
    EXPECT_EQ(b.Pixel(39, 10), clWhite32);
    // Symmetric left to right and top to bottom.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(b.Pixel(x, y), b.Pixel(39 - x, y)) << x << "," << y;
            ASSERT_EQ(b.Pixel(x, y), b.Pixel(x, 19 - y)) << x << "," << y;
        }
    // Without an ellipse it is a plain rectangle.
    b.Clear(0);
    b.FillRoundRect(2, 2, 12, 7, 0, 0, clWhite32);
    EXPECT_EQ(CountColor(b, clWhite32), 50);
}

TEST(Bitmap32, TriangleFilledByPixelCentres) {
    TBitmap32 b(16, 16);
    const std::array<TFloatPoint, 3> left = {{{16, 0}, {0, 8}, {16, 16}}};
    b.FillPolygon(left, clWhite32);
    // Row 0 covers only the last pixel, the middle rows from x 1, symmetric about y 8.
    EXPECT_EQ(b.Pixel(15, 0), clWhite32);
    EXPECT_EQ(b.Pixel(14, 0), 0u);
    EXPECT_EQ(b.Pixel(0, 7), 0u);
    EXPECT_EQ(b.Pixel(1, 7), clWhite32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(b.Pixel(x, y), b.Pixel(x, 15 - y));
    // No anti-aliasing: only the two colours.
    EXPECT_EQ(CountColor(b, clWhite32) + CountColor(b, 0), 256);
    EXPECT_EQ(CountColor(b, clWhite32), 2 * (1 + 3 + 5 + 7 + 9 + 11 + 13 + 15));
}

TEST(Bitmap32, BlendWithMasterAlpha) {
    struct TCase {
        TColor32 Src, Dst;
        std::uint8_t Master;
        TColor32 Want;
    };
    const TCase cases[] = {
        {Color32(255, 0, 0), clBlack32, 255, Color32(255, 0, 0)},
        {Color32(255, 0, 0), clBlack32, 2, Color32(2, 0, 0)},       // the first faded menu picture
        {Color32(255, 0, 0), clBlack32, 128, Color32(128, 0, 0)},
        {Color32(200, 100, 50, 0), clWhite32, 255, clWhite32},      // transparent source
        {Color32(0, 0, 0, 128), clWhite32, 255, Color32(127, 127, 127)},
        // Over a transparent target the source keeps its colour and alpha.
        {Color32(10, 20, 30, 100), 0, 255, Color32(10, 20, 30, 100)},
        {Color32(10, 20, 30, 200), 0, 128, Color32(10, 20, 30, 100)},
        // Two halves make three quarters of alpha; the colour is weighted by what shows.
        {Color32(255, 255, 255, 128), Color32(0, 0, 0, 128), 255, Color32(170, 170, 170, 192)},
    };
    for (const TCase& c : cases) EXPECT_EQ(BlendOver(c.Src, c.Dst, c.Master), c.Want) << std::hex << c.Src;

    TBitmap32 src(2, 2), dst(4, 4);
    src.Clear(Color32(255, 0, 0));
    dst.Clear(clBlack32);
    src.DrawMode = TDrawMode::Blend;
    src.MasterAlpha = 2;
    src.DrawTo(dst, 3, 3);  // clipped to one pixel
    EXPECT_EQ(dst.Pixel(3, 3), Color32(2, 0, 0));
    EXPECT_EQ(CountColor(dst, clBlack32), 15);
    src.DrawMode = TDrawMode::Opaque;
    src.Clear(Color32(1, 2, 3, 4));
    src.DrawTo(dst, -1, -1);
    EXPECT_EQ(dst.Pixel(0, 0), Color32(1, 2, 3, 4));  // copied as it is
}

TEST(Bitmap32, ResamplersByKernel) {
    // Four columns: black, white, black, white.
    TBitmap32 s(4, 1);
    for (int x = 0; x < 4; ++x) s.SetPixel(x, 0, x % 2 ? clWhite32 : clBlack32);

    // Halving: the box average is mid grey, nearest keeps one of each pair.
    const TBitmap32 box = Resample(s, s.BoundsRect(), 2, 1, TResampler::Draft);
    EXPECT_EQ(box.Pixel(0, 0), Color32(128, 128, 128));
    EXPECT_EQ(box.Pixel(1, 0), Color32(128, 128, 128));
    const TBitmap32 near = Resample(s, s.BoundsRect(), 2, 1, TResampler::Nearest);
    EXPECT_EQ(near.Pixel(0, 0), clWhite32);  // the centre of target 0 lies at source 1.0
    // Same size: every kernel copies.
    for (TResampler k : {TResampler::Nearest, TResampler::Draft, TResampler::Linear}) {
        const TBitmap32 same = Resample(s, s.BoundsRect(), 4, 1, k);
        EXPECT_EQ(std::memcmp(same.Bits(), s.Bits(), 16), 0);
    }
    // Doubling with the linear kernel: between black and white lies grey, the edges repeat.
    TBitmap32 two(2, 1);
    two.SetPixel(0, 0, clBlack32);
    two.SetPixel(1, 0, clWhite32);
    const TBitmap32 lin = Resample(two, two.BoundsRect(), 4, 1, TResampler::Linear);
    EXPECT_EQ(lin.Pixel(0, 0), clBlack32);
    EXPECT_EQ(lin.Pixel(1, 0), Color32(64, 64, 64));
    EXPECT_EQ(lin.Pixel(2, 0), Color32(191, 191, 191));
    EXPECT_EQ(lin.Pixel(3, 0), clWhite32);
    // A source region: only its pixels count.
    const TBitmap32 part = Resample(s, TRect32{1, 0, 2, 1}, 3, 2, TResampler::Linear);
    EXPECT_EQ(CountColor(part, clWhite32), 6);
}

TEST(Bitmap32, ResamplingKeepsTransparentPixelsFromDarkeningColours) {
    // Red next to transparent black: shrinking gives half-transparent red, not dark red.
    TBitmap32 s(2, 1);
    s.SetPixel(0, 0, Color32(255, 0, 0));
    const TBitmap32 d = Resample(s, s.BoundsRect(), 1, 1, TResampler::Draft);
    EXPECT_EQ(d.Pixel(0, 0), Color32(255, 0, 0, 128));
}

TEST(Bitmap32, StretchedDrawIntoARectangle) {
    TBitmap32 s(10, 10), t(30, 30);
    s.Clear(clWhite32);
    s.DrawMode = TDrawMode::Blend;
    s.DrawTo(t, TRect32{5, 5, 25, 15}, TResampler::Draft);
    EXPECT_EQ(CountColor(t, clWhite32), 200);
    EXPECT_EQ(t.Pixel(5, 5), clWhite32);
    EXPECT_EQ(t.Pixel(25, 5), 0u);
    // Empty rectangles draw nothing.
    t.Clear(0);
    s.DrawTo(t, TRect32{5, 5, 5, 15}, TResampler::Draft);
    EXPECT_EQ(CountColor(t, 0), 900);
}

TEST(Bitmap32, ChangedCallsTheObserver) {
    TBitmap32 b(1, 1);
    int calls = 0;
    b.OnChange = [&](TBitmap32& B) {
        EXPECT_EQ(&B, &b);
        ++calls;
    };
    b.Changed();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orv
