// Gradient backgrounds, the box blur, alpha copies and the shadowed text of the menu pages.
#include "engine/dvd/U_Bitmap32Gradient.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/TextEngineFake.h"

namespace orv {
namespace {

struct TBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
};

template <class TPred>
TBox BoxWhere(const TBitmap32& B, TPred Pred) {
    TBox b;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if (Pred(B.Pixel(x, y))) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

TBitmap32 Painted(int W, int H, std::uint8_t Style, TColor32 From, TColor32 To, std::uint16_t Steps) {
    TBitmap32 b(W, H);
    TBitmap32Gradient g(b);
    g.SetStyle(Style);
    g.SetColorFrom(From);
    g.SetColorTo(To);
    g.SetSteps(Steps);
    g.Paint();
    return b;
}

constexpr TColor32 Blue = 0xFF0000FFu;
constexpr TColor32 White = 0xFFFFFFFFu;

TEST(Bitmap32Gradient, BandsLeftToRightOnAMenuCanvas) {
    const TBitmap32 b = Painted(720, 4, 2, Blue, White, 100);
    // 100 visible bands of 7 or 8 pixels (the 101st starts at 720); the first is ColorFrom.
    std::vector<int> starts{0};
    for (int x = 1; x < 720; ++x)
        if (b.Pixel(x, 0) != b.Pixel(x - 1, 0)) starts.push_back(x);
    ASSERT_EQ(starts.size(), 100u);
    starts.push_back(720);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const int w = starts[i + 1] - starts[i];
        EXPECT_TRUE(w == 7 || w == 8) << "band " << i << " is " << w;
    }
    EXPECT_EQ(b.Pixel(0, 0), Blue);
    // Band i begins at round(7.2 i): 7, 14, 22, 29, 36.
    EXPECT_EQ(std::vector<int>(starts.begin() + 1, starts.begin() + 6), (std::vector<int>{7, 14, 22, 29, 36}));
    // Colours round halves to even: band 10 red 25.5 -> 26, band 30 red 76.5 -> 76.
    EXPECT_EQ(b.Pixel(72, 0), Color32(26, 26, 255));
    EXPECT_EQ(b.Pixel(216, 3), Color32(76, 76, 255));
    EXPECT_EQ(b.Pixel(719, 0), Color32(252, 252, 255));  // band 99: 252.45
    // Every row the same.
    for (int x = 0; x < 720; ++x) ASSERT_EQ(b.Pixel(x, 0), b.Pixel(x, 3));
}

TEST(Bitmap32Gradient, BandEdgesRoundHalvesToEven) {
    // Edges at 0, 2.5, 5, 7.5, 10: 2 and 8, so the bands are 2, 3, 3, 2 wide (top to bottom too).
    const TBitmap32 h = Painted(10, 1, 2, 0xFF000000u, 0xFFFF0000u, 4);
    const TBitmap32 v = Painted(1, 10, 3, 0xFF000000u, 0xFFFF0000u, 4);
    const std::vector<std::uint8_t> want = {0, 0, 64, 64, 64, 128, 128, 128, 191, 191};  // 63.75, 127.5, 191.25
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(RedOf(h.Pixel(i, 0)), want[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(RedOf(v.Pixel(0, i)), want[static_cast<std::size_t>(i)]) << i;
    }
    // More steps than pixels: one band per pixel.
    const TBitmap32 many = Painted(5, 1, 2, 0xFF000000u, 0xFFFF0000u, 60000);
    EXPECT_EQ(RedOf(many.Pixel(4, 0)), 204);
}

TEST(Bitmap32Gradient, ConcentricStepsAreLimitedByTheBitmap) {
    // 1000 steps on 100 x 40: 50 by the width, then 20 by the height.
    for (std::uint8_t style : {1, 4}) {
        const TBitmap32 b = Painted(100, 40, style, 0xFF000000u, White, 1000);
        for (int r = 0; r < 20; ++r)
            EXPECT_EQ(b.Pixel(50, r), TBitmap32Gradient::StepColor(0xFF000000u, White, r, 20)) << int(style) << " row " << r;
        EXPECT_EQ(b.Pixel(50, 20), TBitmap32Gradient::StepColor(0xFF000000u, White, 19, 20));
        // Step 1 begins at x = round(2.5) = 2.
        EXPECT_EQ(b.Pixel(1, 20), 0xFF000000u);
        EXPECT_EQ(b.Pixel(2, 20), Color32(13, 13, 13));
    }
    EXPECT_EQ(TBitmap32Gradient::StepColor(0xFF000000u, White, 10, 20), Color32(128, 128, 128));
}

TEST(Bitmap32Gradient, RoundedRectanglesLeaveTheCornersInColorFrom) {
    const TBitmap32 b = Painted(100, 60, 5, 0xFF000000u, White, 10);
    EXPECT_EQ(b.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(b.Pixel(99, 59), 0xFF000000u);
    EXPECT_EQ(b.Pixel(50, 30), TBitmap32Gradient::StepColor(0xFF000000u, White, 9, 10));
    // Corners of inner steps are cut too: along the diagonal the colour lags the centre line.
    EXPECT_LT(RedOf(b.Pixel(10, 6)), RedOf(b.Pixel(50, 6)));
}

TEST(Bitmap32Gradient, SolidAndUnknownStylesAndEmptyBitmaps) {
    EXPECT_EQ(Painted(3, 3, 0, 0x00123456u, White, 5).Pixel(2, 2), 0xFF123456u);  // alpha not used
    const TBitmap32 none = Painted(3, 3, 6, Blue, White, 5);
    EXPECT_EQ(none.Pixel(1, 1), 0u);
    for (std::uint8_t style = 0; style < 7; ++style) {
        TBitmap32 empty;
        int changes = 0;
        empty.OnChange = [&](TBitmap32&) { ++changes; };
        TBitmap32Gradient g(empty);
        g.SetStyle(style);
        g.SetSteps(100);
        g.Paint();
        EXPECT_TRUE(empty.Empty());
        EXPECT_EQ(changes, 0);
    }
}

TEST(Bitmap32Gradient, BoxBlurWeightsAndEdges) {
    // One row: the horizontal pass, then each one-pixel column with its edge repeated.
    // weight = round(65536 / 3) = 21845; 255 x 21845 >> 16 = 84; 3 x 84 x 21845 >> 16 = 83.
    struct TCase {
        std::vector<std::uint8_t> In, Out;
    };
    const TCase cases[] = {
        {{0, 0, 255, 0, 0}, {0, 83, 83, 83, 0}},
        {{255, 0, 0, 0, 0}, {168, 83, 0, 0, 0}},  // 510 x 21845 >> 16 = 169, then 168
    };
    for (const TCase& c : cases) {
        TBitmap32 b(5, 1);
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t v = c.In[static_cast<std::size_t>(x)];
            b.SetPixel(x, 0, Color32(v, v, v, v));
        }
        BoxBlur(b, 1, 1);
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t v = c.Out[static_cast<std::size_t>(x)];
            EXPECT_EQ(b.Pixel(x, 0), Color32(v, v, v, v)) << x;
        }
    }
    // A column is blurred like a row; radius 0 leaves the bitmap alone.
    TBitmap32 col(1, 5);
    col.SetPixel(0, 2, 0xFF000000u);
    TBitmap32 same = col;
    BoxBlur(same, 0, 4);
    EXPECT_EQ(same.Pixel(0, 2), 0xFF000000u);
    BoxBlur(col, 1, 1);
    EXPECT_EQ(AlphaOf(col.Pixel(0, 2)), 84);  // 255 -> 254 along its one-pixel row, then 84
    EXPECT_EQ(AlphaOf(col.Pixel(0, 1)), 84);
    EXPECT_EQ(AlphaOf(col.Pixel(0, 0)), 0);
}

TEST(Bitmap32Gradient, CopyAlphaChannelTakesOnlyAlpha) {
    TBitmap32 src(2, 1), dst(2, 1);
    src.SetPixel(0, 0, Color32(1, 2, 3, 40));
    src.SetPixel(1, 0, Color32(4, 5, 6, 250));
    dst.Clear(Color32(100, 110, 120, 255));
    int changes = 0;
    dst.OnChange = [&](TBitmap32&) { ++changes; };
    CopyAlphaChannel(dst, src);
    EXPECT_EQ(dst.Pixel(0, 0), Color32(100, 110, 120, 40));
    EXPECT_EQ(dst.Pixel(1, 0), Color32(100, 110, 120, 250));
    EXPECT_EQ(changes, 1);
    TBitmap32 other(7, 7);
    CopyAlphaChannel(other, src);
    EXPECT_EQ(other.Width(), 2);
    EXPECT_EQ(other.Pixel(1, 0), Color32(0, 0, 0, 250));
}

// Shadowed text with the fixed-metric engine: "ABCD" is 40 x 21 pixels (advance 10, cell 21).
class ShadowedText : public testing::Test {
protected:
    TFakeTextEngine Engine;
    TShadowedText T{&Engine};
    void SetUp() override {
        T.Font.Color = clWhite;
        T.Text = "ABCD";
    }
};

TEST_F(ShadowedText, ShadowLiesFourRightAndThreeBelow) {
    EXPECT_EQ(T.Font.Size(), 16);
    EXPECT_EQ(T.Margin(), 12);
    TBitmap32 target(200, 100);
    const TRect32 r = T.DrawCentered(target, 100, 50);
    EXPECT_EQ(r, (TRect32{100 - 37, 50 - 22, 100 + 37, 50 + 23}));  // 74 x 45
    const TBox text = BoxWhere(target, [](TColor32 c) { return c == 0xFFFFFFFFu; });
    const TBox all = BoxWhere(target, [](TColor32 c) { return AlphaOf(c) > 0; });
    ASSERT_FALSE(text.Empty());
    // The text sits at (m - 4, m - 3) of the layers, inside its 1-pixel fake glyph border.
    EXPECT_EQ(text.x0, r.Left + 12 - 4 + 1);
    EXPECT_EQ(text.y0, r.Top + 12 - 3 + 1);
    EXPECT_EQ(text.x1 - text.x0, 40 - 3);
    // The blurred shadow spreads evenly around a copy of the text moved by (4, 3).
    EXPECT_EQ((all.x0 + all.x1) - (text.x0 + text.x1), 2 * 4);
    EXPECT_EQ((all.y0 + all.y1) - (text.y0 + text.y1), 2 * 3);

    // Without blur the shadow is the text's shape exactly, in opaque black.
    TBitmap32 sharp(200, 100);
    T.Radius = 0;
    T.DrawCentered(sharp, 100, 50);
    const TBox t2 = BoxWhere(sharp, [](TColor32 c) { return c == 0xFFFFFFFFu; });
    const TBox s2 = BoxWhere(sharp, [](TColor32 c) { return c == 0xFF000000u; });
    EXPECT_EQ(s2.x1, t2.x1 + 4);
    EXPECT_EQ(s2.y1, t2.y1 + 3);
    EXPECT_EQ(sharp.Pixel(t2.x1 + 4, t2.y1 + 3), 0xFF000000u);
}

TEST_F(ShadowedText, ShadowStrengthAndColour) {
    T.ShadowColor = 0xFF00FF00u;
    T.ShadowStrength = 100;
    TBitmap32 target(200, 100);
    T.DrawCentered(target, 100, 50);
    // Wherever only the shadow shows it is green (each pass may lose one level), and
    // strength 100 makes it opaque over most of its blurred area.
    int opaqueGreen = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const TColor32 c = target.Pixel(x, y);
            if (AlphaOf(c) == 0 || c == 0xFFFFFFFFu) continue;
            ASSERT_EQ(c & 0x00FF00FFu, 0u) << x << "," << y;
            opaqueGreen += AlphaOf(c) == 255 && GreenOf(c) >= 240;
        }
    EXPECT_GT(opaqueGreen, 300);
}

TEST_F(ShadowedText, FittedTextIsSqueezedToTheMaximumWidth) {
    // Layers: 40 + 2m + 10 = 74 wide; squeezed once 74 + 2m = 98 reaches the maximum.
    struct TCase {
        int MaxWidth, WantWidth;
    };
    for (const TCase c : {TCase{99, 74}, TCase{200, 74}, TCase{98, 98}, TCase{60, 60}, TCase{30, 30}}) {
        TBitmap32 target(300, 80);
        const TRect32 r = T.DrawFitted(target, 20, 40, c.MaxWidth);
        EXPECT_EQ(r.Left, 20) << c.MaxWidth;
        EXPECT_EQ(r.Width(), c.WantWidth) << c.MaxWidth;
        EXPECT_EQ(r.Top, 40 - (11 + 12)) << c.MaxWidth;
        EXPECT_EQ(r.Height(), 21 + 24) << c.MaxWidth;
        const TBox all = BoxWhere(target, [](TColor32 p) { return AlphaOf(p) > 0; });
        EXPECT_GE(all.x0, 20) << c.MaxWidth;
        EXPECT_LT(all.x1, 20 + c.WantWidth) << c.MaxWidth;
    }
}

// A text far wider than its room draws only what can be seen: the characters handed to the
// text engine (shadow and text) are bounded by the room, not by the text.
TEST_F(ShadowedText, OnlyWhatFitsIsDrawn) {
    T.Text = std::string(2000, 'A');  // 20000 pixels
    TBitmap32 page(720, 100);
    Engine.ClearCalls();
    const TRect32 c = T.DrawCentered(page, 360, 50);
    EXPECT_LE(c.Width(), 720 + 2 * T.Margin() + 10);
    EXPECT_LE(Engine.Calls().size(), 2u * 72);
    EXPECT_GE(Engine.Calls().size(), 2u * 70);  // the line is cut at a character, not emptied

    Engine.ClearCalls();
    const TRect32 f = T.DrawFitted(page, 20, 50, 300);
    EXPECT_EQ(f.Width(), 300);
    // Squeezed at most MaxTextSqueeze times: 600 pixels of text, 60 characters.
    EXPECT_LE(Engine.Calls().size(), 2u * 60);
    EXPECT_GE(Engine.Calls().size(), 2u * 58);

    // A text of characters beyond ASCII is cut at a character too.
    T.Text.clear();
    for (int i = 0; i < 3000; ++i) T.Text += "\xC3\xA9";
    Engine.ClearCalls();
    T.DrawCentered(page, 360, 50);
    ASSERT_FALSE(Engine.Calls().empty());
    EXPECT_LE(Engine.Calls().size(), 2u * 72);
    EXPECT_EQ(Engine.Calls().front().Char, U'\u00E9');
}

TEST_F(ShadowedText, AntiAliasedTextFromTheFreeTypeEngine) {
    TShadowedText own;  // its own FreeType engine
    own.Font.Name = "Arial";
    own.Font.Color = clWhite;
    own.Text = "Menu";
    TBitmap32 target(200, 100);
    target.Clear(0xFF808080u);
    own.DrawCentered(target, 100, 50);
    std::set<std::uint8_t> whiteLevels;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const TColor32 c = target.Pixel(x, y);
            if (RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c) && RedOf(c) > 0x80) whiteLevels.insert(RedOf(c));
        }
    EXPECT_TRUE(whiteLevels.count(255));
    EXPECT_GT(whiteLevels.size(), 10u);  // edges blend into the grey
}

}  // namespace
}  // namespace orv
