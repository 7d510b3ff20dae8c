// The coloured output of the subtitle renderer: each pixel class in its style colour, with
// alpha the complement of the colour word's transparency byte.
#include "engine/subtitles/U_SubtitleMap32.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/TextEngineFake.h"

namespace orv {
namespace {

// Alpha is 255 minus the transparency byte, and the RGB bytes keep their places: transparency 128
// gives 255 - 128 = 127 = 0x7F, and transparency 1 gives 0xFE.
TEST(SubtitleMap32, ColourWordBecomesStraightAlphaColour) {
    struct Case {
        TSttColor Word;
        TColor32 Expected;
    } Cases[] = {
        {SttColor32(0x12, 0x34, 0x56, 0), 0xFF123456u},    // opaque
        {SttColor32(0x12, 0x34, 0x56, 255), 0x00123456u},  // fully transparent
        {SttColor32(0xFF, 0x00, 0x80, 128), 0x7FFF0080u},  // half
        {SttColor32(0, 0, 0, 1), 0xFE000000u},
    };
    // On failure the colour word is printed in hex, so the failing case can be picked out of the
    // table.
    for (const Case& C : Cases) EXPECT_EQ(SttColorToColor32(C.Word), C.Expected) << std::hex << C.Word;
}

// The four transparencies 0, 64, 128 and 255 give the alphas FF, BF, 7F and 00 that ByClass below
// expects for text, outline, shadow and background.
TEST(SubtitleMap32, EveryClassInItsStyleColour) {
    TTypeSettingEntry Style;
    Style.SetRenderResX(40);
    Style.SetRenderResY(20);
    Style.FontRef().Height = -8;
    Style.FontRef().Style = 0;
    Style.SetLeftMargin(0);
    Style.SetRightMargin(0);
    Style.SetVertMargin(2);
    Style.SetOutlineSize(1);
    Style.SetShadowOffset(1);
    Style.SetShadowAlign(STTA_BOTTOM_RIGHT);
    Style.SetCText(SttColor32(0xF0, 0xE0, 0x10, 0));
    Style.SetCOutline(SttColor32(0x20, 0x30, 0x40, 64));
    Style.SetCShadow(SttColor32(0x50, 0x60, 0x70, 128));
    Style.SetCBackground(SttColor32(0x01, 0x02, 0x03, 255));
    TDVDPalette Palette;
    TSubtitleMap32 Map(&Palette, &Style, std::make_unique<TFakeTextEngine>());
    Map.SetLines({U"AB"});
    Map.Prepare();

    const TBitmap32& B = Map.Bitmap();
    ASSERT_EQ(B.Width(), 40);
    ASSERT_EQ(B.Height(), 20);
    // Classes are keyed as 0 background, 1 shadow, 2 outline and 3 text, each with its style
    // colour converted by SttColorToColor32.
    const std::map<int, TColor32> ByClass = {
        {0, 0x00010203u}, {1, 0x7F506070u}, {2, 0xBF203040u}, {3, 0xFFF0E010u}};
    std::map<int, int> Seen;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 40; ++X) {
            const int Class = Map.Picture().Pixel(X, Y);
            // Any class outside 0..3 stops the test at once, because ByClass.at would otherwise
            // throw.
            ASSERT_TRUE(ByClass.count(Class)) << X << "," << Y;
            EXPECT_EQ(B.Pixel(X, Y), ByClass.at(Class)) << X << "," << Y;
            ++Seen[Class];
        }
    // Text, outline, shadow and background all took part.
    EXPECT_EQ(Seen.size(), 4u);
}

// With a render resolution of 0 x 0 there is no picture, even though there is a line to draw.
TEST(SubtitleMap32, EmptyPictureGivesEmptyBitmap) {
    TTypeSettingEntry Style;
    Style.SetRenderResX(0);
    Style.SetRenderResY(0);
    TDVDPalette Palette;
    TSubtitleMap32 Map(&Palette, &Style, std::make_unique<TFakeTextEngine>());
    Map.SetLines({U"x"});
    Map.Prepare();
    EXPECT_TRUE(Map.Bitmap().Empty());
}

}  // namespace
}  // namespace orv
