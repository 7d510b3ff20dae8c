// The FreeType back-end with real faces: glyphs land inside the picture, bold is wider,
// right-to-left lines are shaped and drawn, drawing clips.
#include "platform/TextEngineFreeType.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "engine/subtitles/U_SubtitleMap8.h"
#include "tests/support/RequireTool.h"

namespace orv {
namespace {

// True when tahoma.ttf exists in WineFontsFolder; stat returns 0 only when the path can be
// queried.
bool HaveWineTahoma() {
    struct stat st {};
    return stat((std::string(WineFontsFolder) + "/tahoma.ttf").c_str(), &st) == 0;
}

TTextFont Tahoma(int Height, std::uint32_t Style = 0) {
    TTextFont f;
    f.Name = "Tahoma";
    f.Height = Height;
    f.Style = Style;
    return f;
}

// Bounding box and pixel count of one class. An empty box keeps x0 and y0 at 1 << 30 and x1 and y1
// at -1.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};

// Matches the exact class value, so pixels of other classes neither grow the box nor count.
Box Bounds(const TPicture8& P, std::uint8_t Class) {
    Box b;
    for (int y = 0; y < P.Height(); ++y)
        for (int x = 0; x < P.Width(); ++x)
            if (P.Pixel(x, y) == Class) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
                ++b.count;
            }
    return b;
}

TEST(Platform_TextEngineFreeType, HelloDrawsInsideItsCell) {
    TFreeTypeTextEngine e;
    e.SelectFont(Tahoma(-32));
    // With height -32, the extent's height must equal the face's line height and be at least 32.
    const TTextSize ext = e.TextExtent(U"Hello");
    EXPECT_GT(ext.cx, 50);
    EXPECT_LT(ext.cx, 120);
    EXPECT_EQ(ext.cy, e.Metrics().Height);
    EXPECT_GE(ext.cy, 32);

    TPicture8 p(200, 80);
    // Draws class 3 at (20,10); every class-3 pixel must fall inside the rectangle that starts
    // there and spans the measured extent.
    e.TextOut(p, 20, 10, U"Hello", 3);
    const Box b = Bounds(p, 3);
    EXPECT_GT(b.count, 100);
    EXPECT_EQ(Bounds(p, 1).count + Bounds(p, 2).count, 0);  // monochrome: one class only
    EXPECT_GE(b.x0, 20);
    EXPECT_LE(b.x1, 20 + ext.cx);
    EXPECT_GE(b.y0, 10);
    EXPECT_LE(b.y1, 10 + ext.cy);
}

TEST(Platform_TextEngineFreeType, TahomaFaceAndStyles) {
    // Without fonts-wine the engine falls back to DejaVu Sans; CI has the package.
    if (!HaveWineTahoma() && test::MissingToolsFail()) FAIL() << "tahoma.ttf of fonts-wine is not installed";
    TFreeTypeTextEngine e;
    e.SelectFont(Tahoma(-24));
    const int regular = e.TextExtent(U"Hello world").cx;
    // The face file must contain tahoma.ttf when that file is installed and DejaVuSans otherwise;
    // a failure prints the selected file.
    const std::string expected = HaveWineTahoma() ? "tahoma.ttf" : "DejaVuSans";
    EXPECT_NE(e.SelectedFaceFile().find(expected), std::string::npos) << e.SelectedFaceFile();

    // Bold must measure wider than the regular width of the same text.
    e.SelectFont(Tahoma(-24, fsBold));
    EXPECT_GT(e.TextExtent(U"Hello world").cx, regular);

    e.SelectFont(Tahoma(-24, fsItalic));
    // SynthesisedItalic is only checked when tahoma.ttf is installed; with the fallback face the
    // test does not ask how italic is made.
    if (HaveWineTahoma()) {
        EXPECT_TRUE(e.SynthesisedItalic());  // Tahoma has no italic face
    }
    TPicture8 p(200, 60);
    e.TextOut(p, 0, 0, U"l", 3);
    const Box b = Bounds(p, 3);
    ASSERT_GT(b.count, 0);
    // A slanted stem: its top lies further right than its foot.
    int topX = -1, footX = -1;
    // For the top row b.y0 and the foot row b.y1, records the leftmost column holding class 3; -1
    // means not yet found.
    for (int x = 0; x < 200; ++x) {
        if (topX < 0 && p.Pixel(x, b.y0) == 3) topX = x;
        if (footX < 0 && p.Pixel(x, b.y1) == 3) footX = x;
    }
    EXPECT_GT(topX, footX);
}

TEST(Platform_TextEngineFreeType, CellHeightsAndUnderline) {
    TFreeTypeTextEngine e;
    e.SelectFont(Tahoma(40));  // a positive height is the cell height
    EXPECT_NEAR(e.Metrics().Height, 40, 1);
    e.SelectFont(Tahoma(-20, fsUnderline));
    TPicture8 p(100, 40);
    e.TextOut(p, 0, 0, U"  ", 2);  // blanks: only the underline
    const Box b = Bounds(p, 2);
    // The underline must run from column 0 to the last column of the two blanks' advance, so an
    // extent of 14 gives columns 0 to 13. Its top row must be no higher than Ascent.
    EXPECT_EQ(b.x0, 0);
    EXPECT_EQ(b.x1, e.TextExtent(U"  ").cx - 1);
    EXPECT_GT(b.y0, e.Metrics().Ascent - 1);
}

TEST(Platform_TextEngineFreeType, RightToLeftLinesRender) {
    TFreeTypeTextEngine e;
    TTextFont f = Tahoma(-28);
    // One Hebrew and one Arabic line, each measured and drawn with the right-to-left flag set.
    for (const std::u32string& line : {std::u32string(U"שלום עולם"), std::u32string(U"مرحبا بالعالم")}) {
        e.SelectFont(f);
        const TTextSize ext = e.LineExtent(line, true);
        EXPECT_GT(ext.cx, 40);
        TPicture8 p(300, 60);
        e.LineOut(p, 10, 5, line, true, 3);
        const Box b = Bounds(p, 3);
        EXPECT_GT(b.count, 80);
        // The box may reach up to 2 pixels beyond the measured span on either side.
        EXPECT_GE(b.x0, 10 - 2);
        EXPECT_LE(b.x1, 10 + ext.cx + 2);
    }
    // Shaped Arabic joins its letters: the line is narrower than its isolated characters.
    const std::u32string arabic = U"مرحبا";
    EXPECT_LT(e.LineExtent(arabic, true).cx, e.TextExtent(arabic).cx);
}

// In right-to-left order the first word belongs at the right end of the line. Drawn alone at lineW
// - firstW, it must set only pixels that the whole line also sets.
TEST(Platform_TextEngineFreeType, RightToLeftPutsTheFirstWordOnTheRight) {
    TFreeTypeTextEngine e;
    e.SelectFont(Tahoma(-28));
    const std::u32string first = U"שלום", line = U"שלום abc";
    const int firstW = e.LineExtent(first, true).cx;
    const int lineW = e.LineExtent(line, true).cx;
    // Ten spare columns keep glyphs near the right end inside both pictures.
    TPicture8 p(lineW + 10, 50), q(lineW + 10, 50);
    e.LineOut(p, 0, 0, line, true, 3);
    e.LineOut(q, lineW - firstW, 0, first, true, 3);  // the first word alone, at the right end
    int same = 0, total = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = lineW - firstW; x < lineW; ++x) {
            total += q.Pixel(x, y) == 3;
            same += q.Pixel(x, y) == 3 && p.Pixel(x, y) == 3;
        }
    ASSERT_GT(total, 0);
    EXPECT_EQ(same, total);
}

TEST(Platform_TextEngineFreeType, DrawingClipsToThePicture) {
    // Every style flag at height -60 is drawn on a 20 by 12 picture, placed off the left, top and
    // right edges. The test passes when drawing neither fails nor changes the 240-byte buffer
    // size.
    TFreeTypeTextEngine e;
    e.SelectFont(Tahoma(-60, fsBold | fsItalic | fsUnderline | fsStrikeOut));
    for (int x : {-40, -5, 3, 15}) {
        TPicture8 p(20, 12);
        // Mixes Latin, a Hebrew letter and a descender; y = x - 10 also pushes the text up past
        // the top edge for small x.
        e.TextOut(p, x, x - 10, U"W\u05D0g", 3);
        e.LineOut(p, x, x - 30, U"\u05E9\u05DC\u05D5\u05DD", true, 2);
        EXPECT_EQ(p.Pixels().size(), 240u);
    }
}

TEST(Platform_TextEngineFreeType, MissingCharactersComeFromOtherFaces) {
    TFreeTypeTextEngine e;
    e.SelectFont(Tahoma(-24));
    // Tahoma has no Georgian; another installed face supplies it.
    EXPECT_GT(e.TextExtent(U"\u10D0").cx, 0);
    TPicture8 p(60, 40);
    e.TextOut(p, 0, 0, U"\u10D0", 3);
    EXPECT_GT(Bounds(p, 3).count, 0);
}

// A subtitle map made from a default palette and style must draw text (class 3), outline (class 2)
// and shadow (class 1) for a line with italic markup.
TEST(Platform_TextEngineFreeType, SubtitleWithDefaultStyle) {
    TDVDPalette palette;
    TTypeSettingEntry style;
    TSubtitleMap8 map(&palette, &style);
    map.SetLines({U"Hello <i>world</i>"});
    map.Prepare();
    const TPicture8& p = map.Picture();
    const Box text = Bounds(p, 3), outline = Bounds(p, 2), shadow = Bounds(p, 1);
    EXPECT_GT(text.count, 200);
    // The outline must cover more than half as many pixels as the text.
    EXPECT_GT(outline.count, text.count / 2);
    EXPECT_GT(shadow.count, 0);
    // Centred at the bottom: 572 - 33 - (32 + 4) = 503.
    EXPECT_GE(text.y0, 503);
    EXPECT_LE(outline.y1, 572 - 33 + 2);
    // The text's horizontal midpoint must lie within 6 pixels of column 360.
    EXPECT_NEAR((text.x0 + text.x1) / 2, 360, 6);
    EXPECT_EQ(map.Style().LineBreak(), 40);
}

TEST(Platform_TextEngineFreeType, RightToLeftSubtitle) {
    TDVDPalette palette;
    TTypeSettingEntry style;
    style.SetCodePage(1255);
    // Same checks for a Hebrew line under a style with code page 1255: the line must be drawn and
    // centred at column 360 within 6 pixels.
    TSubtitleMap8 map(&palette, &style);
    map.SetLines({U"שלום עולם"});
    map.Prepare();
    const Box text = Bounds(map.Picture(), 3);
    EXPECT_GT(text.count, 100);
    EXPECT_NEAR((text.x0 + text.x1) / 2, 360, 6);
}

// Renders two marked-up lines one after the other, then again on two threads at once. Both threads
// read the same style object, while each render builds its own palette and map, so the pixels must
// match byte for byte.
TEST(Platform_TextEngineFreeType, ParallelRenderingMatchesSerial) {
    TTypeSettingEntry style;
    auto render = [&style](const std::u32string& Text) {
        TDVDPalette palette;
        TSubtitleMap8 map(&palette, &style);
        map.SetLines({Text});
        map.Prepare();
        return map.Picture().Pixels();
    };
    const auto a = render(U"<b>First</b> line"), b = render(U"<font color=\"#ff0000\">Second</font>");
    std::vector<std::uint8_t> a2, b2;
    std::thread t1([&] { a2 = render(U"<b>First</b> line"); });
    std::thread t2([&] { b2 = render(U"<font color=\"#ff0000\">Second</font>"); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, a2);
    EXPECT_EQ(b, b2);
}

TEST(Platform_TextEngineFreeType, DefaultLineBreakFromRealFont) {
    // Line break from Tahoma at 24, with the third flag true and the fourth false, must fall
    // strictly between 30 and 80.
    const int lb = DefaultLineBreak("Tahoma", 24, true, false);
    EXPECT_GT(lb, 30);
    EXPECT_LT(lb, 80);
}

}  // namespace
}  // namespace orv
