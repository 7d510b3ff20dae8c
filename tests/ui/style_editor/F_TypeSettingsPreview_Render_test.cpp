// The style preview's picture: the letterbox frame, the background, and subtitle colours
// laid over it with their transparency.
#include "ui/style_editor/F_TypeSettingsPreview_Render.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/TextEngineFake.h"

namespace orv {
namespace {

// Each case gives the expected frame as left, top, right, bottom. For 720x572 at 4:3 the frame is
// 720x540, so the top margin is (572-540)/2 = 16. When wide, the height is 720*9/16 = 405 and the
// margin is 167/2, truncated to 83. A display wider than 4:3 keeps full height and centres a
// 400-wide frame at 300. A zero width gives an empty rect.
TEST(StylePreviewRender, FrameRect) {
    struct Case {
        int W, H;
        bool Wide;
        TRect32 Expected;
    } Cases[] = {
        {720, 572, false, {0, 16, 720, 556}},   // 720 x 540, centred vertically
        {720, 572, true, {0, 83, 720, 488}},    // 720 x 405
        {1000, 300, false, {300, 0, 700, 300}}, // wider than 4:3: full height
        {1600, 900, true, {0, 0, 1600, 900}},   // exactly 16:9
        {400, 300, false, {0, 0, 400, 300}},
        {0, 300, false, {}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(PreviewFrameRect(C.W, C.H, C.Wide), C.Expected) << C.W << "x" << C.H << (C.Wide ? " wide" : "");
}

class StylePreview : public ::testing::Test {
protected:
    StylePreview() {
        Style.SetOutlineSize(0);
        Style.SetShadowOffset(0);
        // With outline and shadow off, every pixel that is neither background nor border comes
        // from the text fill alone.
        Style.SetCBackground(SttColor32(0, 0, 0, 255));  // fully transparent
        Display.SetSize(PreviewRenderWidth, PreviewRenderHeight);
    }
    void Render(const TSttLines& Lines, bool Wide = false) {
        // A fresh fake text engine is handed over on every call, so renders do not share engine
        // state.
        RenderStylePreview(Style, Lines, DefaultPreviewBackground(), Display, Wide,
                           std::make_unique<TFakeTextEngine>());
    }
    TTypeSettingEntry Style;
    TBitmap32 Display;
};

TEST_F(StylePreview, EmptyTextShowsOnlyTheBackgroundInTheFrame) {
    Render({});
    const TRect32 F = PreviewFrameRect(Display.Width(), Display.Height(), false);
    for (int Y = 0; Y < Display.Height(); ++Y)
        for (int X = 0; X < Display.Width(); ++X) {
            // Right and bottom are exclusive edges.
            const bool Inside = X >= F.Left && X < F.Right && Y >= F.Top && Y < F.Bottom;
            ASSERT_EQ(Display.Pixel(X, Y), Inside ? PreviewBackgroundColor : PreviewBorderColor) << X << "," << Y;
        }
}

TEST_F(StylePreview, HalfTransparentTextMixesWithTheBackground) {
    Style.SetCText(SttColor32(255, 0, 0, 128));
    Render({U"Hello"});
    // Red at alpha 127 over (192, 220, 192).
    const int R = (255 * 127 + 192 * 128) / 255, G = 220 * 128 / 255, B = 192 * 128 / 255;
    int Mixed = 0, Other = 0;
    for (int Y = 0; Y < Display.Height(); ++Y)
        for (int X = 0; X < Display.Width(); ++X) {
            const TColor32 P = Display.Pixel(X, Y);
            if (P == PreviewBackgroundColor || P == PreviewBorderColor) continue;
            // Every other pixel must be this exact opaque mix, so no partially covered edge pixels
            // are tolerated.
            if (std::abs(RedOf(P) - R) <= 1 && std::abs(GreenOf(P) - G) <= 1 && std::abs(BlueOf(P) - B) <= 1 &&
                AlphaOf(P) == 255)
                ++Mixed;
            else
                ++Other;
        }
    // More than 50 mixed pixels shows that text was actually drawn.
    EXPECT_GT(Mixed, 50);
    EXPECT_EQ(Other, 0);
}

TEST_F(StylePreview, WideFrameIsLowerAndTextStaysInside) {
    // Transparency 0 is opaque, so text pixels come out as pure 0xFF0000FF.
    Style.SetCText(SttColor32(0, 0, 255, 0));
    Render({U"Wide"}, true);
    const TRect32 F = PreviewFrameRect(Display.Width(), Display.Height(), true);
    int Blue = 0;
    for (int Y = 0; Y < Display.Height(); ++Y)
        for (int X = 0; X < Display.Width(); ++X)
            if (Display.Pixel(X, Y) == 0xFF0000FFu) {
                ++Blue;
                // Every blue pixel must lie within the wide frame's rows.
                EXPECT_TRUE(Y >= F.Top && Y < F.Bottom) << Y;
            }
    EXPECT_GT(Blue, 0);
    // The top-left corner stays border colour.
    EXPECT_EQ(Display.Pixel(0, 0), PreviewBorderColor);
}

}  // namespace
}  // namespace orv
