// Drawing with the fake engine, whose glyphs are exact rectangles: classes, outline, shadow,
// box, alignment, colours and the area handed to the sub-picture coder.
#include "engine/subtitles/U_SubtitleMap8.h"

#include <gtest/gtest.h>

#include "platform/TextEngineFake.h"

namespace orv {
namespace {

// A small style: a Width x Height picture, font with 4-pixel cells, no margins, no outline, no shadow.
void SmallStyle(TTypeSettingEntry& S, int Width, int Height) {
    // The setters take 16-bit sizes, so the int arguments are narrowed here.
    S.SetRenderResX(static_cast<std::uint16_t>(Width));
    S.SetRenderResY(static_cast<std::uint16_t>(Height));
    // With the fake engine this height gives the 4-pixel cells that every hand-worked position in
    // these tests relies on.
    S.FontRef().Height = -4;
    S.FontRef().Style = 0;
    S.SetLeftMargin(0);
    S.SetRightMargin(0);
    S.SetVertMargin(0);
    S.SetOutlineSize(0);
    S.SetShadowOffset(0);
}

// The map keeps the addresses of palette and style, and map is declared last so it is destroyed
// before them; engine is a non-owning view of the fake once the map owns it.
struct Drawn {
    TDVDPalette palette;
    TTypeSettingEntry style;
    TFakeTextEngine* engine = nullptr;
    std::unique_ptr<TSubtitleMap8> map;

    explicit Drawn(int Width = 10, int Height = 10) { SmallStyle(style, Width, Height); }
    // Glyphs 2 x 2 inside 4 x 4 cells (the fake draws from (1, 1) to (w - 2, h - 2)).
    const TPicture8& Render(const TSttLines& Lines, int CharWidth = 4) {
        // A new engine for each Render means Calls() records only that render.
        auto e = std::make_unique<TFakeTextEngine>();
        e->SetDefaultWidth(CharWidth);
        // The raw pointer is taken before the move; it stays valid only while map holds the
        // engine, and the next Render replaces both.
        engine = e.get();
        map = std::make_unique<TSubtitleMap8>(&palette, &style, std::move(e));
        map->SetLines(Lines);
        map->Prepare();
        // The reference points into the current map, so it dangles after the next Render on the
        // same Drawn.
        return map->Picture();
    }
};

// The picture as text, one row per line: '.' for class 0, else the class digit.
std::vector<std::string> Rows(const TPicture8& P) {
    std::vector<std::string> rows;
    for (int y = 0; y < P.Height(); ++y) {
        std::string r;
        // Class numbers are written as one digit, which is enough for the classes 0..3 the maps
        // use.
        for (int x = 0; x < P.Width(); ++x) r += P.Pixel(x, y) ? static_cast<char>('0' + P.Pixel(x, y)) : '.';
        rows.push_back(r);
    }
    return rows;
}

// The glyph (class 3) sits at (4..5, 3..4) with a 4-connected outline ring (class 2) that skips
// the corners; the shadow (class 1) is glyph plus outline moved by (1, 1), and it shows only where
// neither of them is.
TEST(SubtitleMap8, OutlineThenShadow) {
    Drawn d;
    d.style.SetOutlineSize(1);
    d.style.SetShadowOffset(1);
    // One line of 4-pixel cells at the bottom: y = 10 - 0 - (4 + 4) = 2, x = (10 - 4) / 2 = 3.
    EXPECT_EQ(Rows(d.Render({U"A"})), (std::vector<std::string>{
                                          "..........",
                                          "..........",
                                          "....22....",
                                          "...2332...",
                                          "...23321..",
                                          "....2211..",
                                          ".....11...",
                                          "..........",
                                          "..........",
                                          "..........",
                                      }));
}

TEST(SubtitleMap8, FullConnexityOutlineAndShadowDirections) {
    Drawn d;
    d.style.SetOutlineSize(1);
    // Full connexity adds the diagonal neighbours, so the ring also takes the corners and becomes
    // a full 4 x 4 square.
    d.style.SetFullConnexity(true);
    EXPECT_EQ(Rows(d.Render({U"A"})), (std::vector<std::string>{
                                          "..........",
                                          "..........",
                                          "...2222...",
                                          "...2332...",
                                          "...2332...",
                                          "...2222...",
                                          "..........",
                                          "..........",
                                          "..........",
                                          "..........",
                                      }));
    struct Case {
        E_Subtitle_Align dir;
        int dx, dy;
    };
    // LEFT moves the shadow toward -x and TOP toward -y, and corner directions apply the offset on
    // both axes, so offset 2 to the bottom right is (+2, +2).
    const Case cases[] = {{STTA_BOTTOM_LEFT, -2, 2}, {STTA_BOTTOM_CENTER, 0, 2}, {STTA_BOTTOM_RIGHT, 2, 2},
                          {STTA_MIDDLE_LEFT, -2, 0}, {STTA_MIDDLE_RIGHT, 2, 0},  {STTA_TOPLEFT, -2, -2},
                          {STTA_TOPCENTER, 0, -2},   {STTA_TOPRIGHT, 2, -2}};
    for (const auto& c : cases) {
        Drawn s;
        s.style.SetShadowOffset(2);
        s.style.SetShadowAlign(c.dir);
        const TPicture8& p = s.Render({U"A"});
        // The glyph covers (4..5, 3..4); its shadow is the glyph moved by the offset, minus the glyph.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // Derived from y = 10 - 8 = 2 and x = 3 for the cell; the 2 x 2 glyph starts one
                // pixel inside it.
                const bool glyph = x >= 4 && x <= 5 && y >= 3 && y <= 4;
                const bool moved = x - c.dx >= 4 && x - c.dx <= 5 && y - c.dy >= 3 && y - c.dy <= 4;
                // With no outline, the classes can only be 3 for the glyph, 1 for the uncovered
                // part of the moved copy, or 0.
                EXPECT_EQ(p.Pixel(x, y), glyph ? 3 : moved ? 1 : 0) << int(c.dir) << " " << x << "," << y;
            }
    }
}

// Middle centre gives the shadow a zero move, so an offset of 3 draws exactly what no shadow
// draws.
TEST(SubtitleMap8, MiddleCentreCastsNoShadow) {
    Drawn a, b;
    a.style.SetShadowOffset(3);
    a.style.SetShadowAlign(STTA_MIDDLE_CENTER);
    a.style.SetOutlineSize(1);
    b.style.SetOutlineSize(1);
    EXPECT_EQ(Rows(a.Render({U"AB"})), Rows(b.Render({U"AB"})));
}

// Moved down and right by 3, as in OutlineThenShadow, the glyph's shadow would land at columns
// 6..7, beyond width 6, so none of it appears.
TEST(SubtitleMap8, ShadowNearTheEdgeStaysInside) {
    Drawn d(6, 6);
    d.style.SetShadowOffset(3);
    d.style.SetAlign(STTA_BOTTOM_RIGHT);
    // y = 6 - 8 = -2: the glyph rows 1..2 of the cell land on -1..0; x = 6 - 4 = 2.
    EXPECT_EQ(Rows(d.Render({U"A"})), (std::vector<std::string>{
                                          "...33.",
                                          "......",
                                          "......",
                                          "......",
                                          "......",
                                          "......",
                                      }));
}

TEST(SubtitleMap8, AlignmentTable) {
    // Picture 40 x 30, cells 4 x 4, margins left 3, right 5, vertical 2; a line of two characters (8 wide).
    struct Case {
        E_Subtitle_Align align;
        int x, y;  // top left of the first cell
    };
    // Left x is the left margin of 3, right x is 40 - 5 - 8 = 27, and centre x is (40 - 8) / 2 =
    // 16, which takes the full width and not the room between the margins.
    const Case cases[] = {
        {STTA_BOTTOM_LEFT, 3, 20},  {STTA_BOTTOM_CENTER, 16, 20}, {STTA_BOTTOM_RIGHT, 27, 20},
        {STTA_MIDDLE_LEFT, 3, 10},  {STTA_MIDDLE_CENTER, 16, 10}, {STTA_MIDDLE_RIGHT, 27, 10},
        {STTA_TOPLEFT, 3, 2},       {STTA_TOPCENTER, 16, 2},      {STTA_TOPRIGHT, 27, 2},
    };
    for (const auto& c : cases) {
        Drawn d(40, 30);
        d.style.SetLeftMargin(3);
        d.style.SetRightMargin(5);
        d.style.SetVertMargin(2);
        d.style.SetAlign(c.align);
        const TPicture8& p = d.Render({U"AB"});
        // bottom: 30 - 2 - 8 = 20; middle: (30 - 2 - 8) / 2 = 10; top: 2.
        EXPECT_EQ(p.Pixel(c.x + 1, c.y + 1), 3) << int(c.align);
        EXPECT_EQ(p.Pixel(c.x, c.y + 1), 0) << int(c.align);
        EXPECT_EQ(p.Pixel(c.x + 5, c.y + 2), 3) << int(c.align);
    }
}

TEST(SubtitleMap8, LinesAdvanceByFontHeightPlusFourAndCentreEach) {
    Drawn d(20, 20);
    d.Render({U"A", U"ABC"});
    const auto& calls = d.engine->Calls();
    // The fake is called once per character: 1 for "A" plus 3 for "ABC".
    ASSERT_EQ(calls.size(), 4u);
    // y0 = 20 - 2 * 8 = 4; line 1: x = (20 - 4) / 2 = 8; line 2: x = (20 - 12) / 2 = 4, y = 12.
    const TPicture8& p = d.map->Picture();
    EXPECT_EQ(p.Pixel(9, 5), 3);
    EXPECT_EQ(p.Pixel(5, 13), 3);
    EXPECT_EQ(p.Pixel(13, 13), 3);
    EXPECT_EQ(p.Pixel(9, 9), 0);
}

// The line is 16 wide, so right alignment would put it at 10 - 16 = -6; it starts at 0 instead.
TEST(SubtitleMap8, RightAlignedLineWiderThanPictureStartsAtZero) {
    Drawn d(10, 10);
    d.style.SetAlign(STTA_BOTTOM_RIGHT);
    d.style.SetWrapStyle(WS_NO_WORDWRAP);  // the other styles cut a word wider than the room
    const TPicture8& p = d.Render({U"ABCD"});
    // Glyphs fall at 1..2, 5..6 and 9..10, and 10 lies outside the picture; the fourth cell at 12
    // is wholly outside.
    EXPECT_EQ(Rows(p)[3], ".33..33..3");  // cells at 0, 4, 8; the last glyph clipped
}

// The box covers the line's text extent of 8 x 4 at (2, 4) in class 2; the outline of size 1 grows
// it by a 4-connected ring without corners.
TEST(SubtitleMap8, OpaqueBoxTakesTheOutlineClassAndGrows) {
    Drawn d(12, 12);
    d.style.SetOpaqueBox(true);
    d.style.SetAlign(STTA_BOTTOM_LEFT);
    d.style.SetLeftMargin(2);
    d.style.SetOutlineSize(1);
    // y0 = 12 - 8 = 4; box 8 x 4 at (2, 4); text ORed into it (2 | 3 = 3).
    EXPECT_EQ(Rows(d.Render({U"AB"})), (std::vector<std::string>{
                                           "............",
                                           "............",
                                           "............",
                                           "..22222222..",
                                           ".2222222222.",
                                           ".2233223322.",
                                           ".2233223322.",
                                           ".2222222222.",
                                           "..22222222..",
                                           "............",
                                           "............",
                                           "............",
                                       }));
}

// The first tagged colour takes class 1, the shadow's class, so the shadow is not drawn while the
// outline stays around both letters.
TEST(SubtitleMap8, TwoColoursDrawTheSecondInShadowClass) {
    Drawn d(20, 10);
    d.style.SetOutlineSize(1);
    d.style.SetShadowOffset(2);
    d.Render({U"<font color=\"#ff0000\">A</font>B"});
    // Two colours are counted: the style's white text and the tag's red.
    EXPECT_EQ(d.map->ColorCount(), 2);
    // CText keeps the white text colour, while CShadow is overwritten with the tag's red to give
    // class 1 its colour.
    EXPECT_EQ(d.map->Style().CText(), 0x00FFFFFFu);
    EXPECT_EQ(d.map->Style().CShadow(), 0x00FF0000u);
    // x = (20 - 8) / 2 = 6, y = 2: A at (7..8, 3..4) in class 1, B at (11..12) in class 3; no shadow.
    EXPECT_EQ(Rows(d.map->Picture()), (std::vector<std::string>{
                                          "....................",
                                          "....................",
                                          ".......22..22.......",
                                          "......21122332......",
                                          "......21122332......",
                                          ".......22..22.......",
                                          "....................",
                                          "....................",
                                          "....................",
                                          "....................",
                                      }));
}

// A third colour takes class 2 as well, so neither outline nor shadow is drawn and COutline
// carries the green.
TEST(SubtitleMap8, ThreeColoursDropOutlineAndShadow) {
    Drawn d(20, 10);
    d.style.SetOutlineSize(2);
    d.style.SetShadowOffset(2);
    d.Render({U"<font color=\"#ff0000\">A</font><font color=\"#00ff00\">B</font>C"});
    EXPECT_EQ(d.map->ColorCount(), 3);
    EXPECT_EQ(d.map->Style().COutline(), 0x0000FF00u);
    // x = (20 - 12) / 2 = 4: white C in class 3, red A in class 1, green B in class 2.
    EXPECT_EQ(Rows(d.map->Picture())[3], ".....11..22..33.....");
    int nonZero = 0;
    for (std::uint8_t v : d.map->Picture().Pixels()) nonZero += v != 0;
    // Three 2 x 2 glyphs make 12 pixels, so not a single outline or shadow pixel was set.
    EXPECT_EQ(nonZero, 12);
}

// Palette entries go in the order background, outline, shadow, text, and then each font colour
// from the tags, giving 4 + 1 = 5 here.
TEST(SubtitleMap8, PaletteReceivesStyleColoursThenFontColours) {
    Drawn d(20, 10);
    d.style.SetCBackground(0xFF010101);
    d.style.SetCOutline(0x00020202);
    d.style.SetCShadow(0x80030303);
    d.style.SetCText(0x00040404);
    d.Render({U"<font color=\"#ff0000\">A</font>B"});
    ASSERT_EQ(d.palette.Count(), 5);
    EXPECT_EQ(d.palette.GetColor(0), 0xFF010101u);
    EXPECT_EQ(d.palette.GetColor(1), 0x00020202u);
    EXPECT_EQ(d.palette.GetColor(2), 0x80030303u);
    EXPECT_EQ(d.palette.GetColor(3), 0x00040404u);
    EXPECT_EQ(d.palette.GetColor(4), 0x00FF0000u);
}

// Each character advances 4 + 2 = 6, so "AB" measures 12 and the second glyph starts at 6 + 1 = 7.
TEST(SubtitleMap8, SpacingWidensEveryCharacter) {
    Drawn d(20, 10);
    d.style.SetSpacing(2);
    d.style.SetAlign(STTA_BOTTOM_LEFT);
    d.Render({U"AB"});
    EXPECT_EQ(d.map->GetTextExtent(U"AB").cx, 12);
    EXPECT_EQ(Rows(d.map->Picture())[3], ".33....33...........");  // advances of 4 + 2
}

// The state works as a stack: each closing tag restores the state from before the latest opening
// tag, whatever its name, and a new line starts from the style's own font style.
TEST(SubtitleMap8, StylesFollowTags) {
    Drawn d(60, 20);
    d.Render({U"<b>a<u>b</b>c</u>d", U"<!b>e"}, 4);
    const auto& c = d.engine->Calls();
    // One call per drawn character: a, b, c, d and e; the tags themselves are not drawn.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].Style, fsBold);
    EXPECT_EQ(c[1].Style, fsBold | fsUnderline);
    EXPECT_EQ(c[2].Style, fsBold);  // </b> popped the underline state
    EXPECT_EQ(c[3].Style, 0u);
    EXPECT_EQ(c[4].Style, 0u);
}

// Right-to-left lines are stripped of their tags and bottom-centred, whatever the alignment and
// box settings say.
TEST(SubtitleMap8, RightToLeftLinesAreCentredAtTheBottom) {
    Drawn d(20, 20);
    d.style.SetRTLReadingOrder(true);
    d.style.SetAlign(STTA_TOPLEFT);  // plays no part
    d.style.SetOpaqueBox(true);      // neither does this
    d.Render({U"<i>ab</i>", U"c"});
    const auto& c = d.engine->Calls();
    ASSERT_EQ(c.size(), 3u);
    // Whole lines without tags, drawn in visual order: "ab" right to left is b, a.
    EXPECT_EQ(c[0].Char, U'b');
    EXPECT_EQ(c[0].X, 6);  // (20 - 8) / 2
    EXPECT_EQ(c[0].Y, 4);  // 20 - 2 * 8
    EXPECT_EQ(c[0].Style, 0u);
    EXPECT_EQ(c[2].Char, U'c');
    EXPECT_EQ(c[2].X, 8);
    EXPECT_EQ(c[2].Y, 12);
    // Three glyphs of 4 pixels each make 12, which also shows that no box was drawn.
    int nonZero = 0;
    for (std::uint8_t v : d.map->Picture().Pixels()) nonZero += v != 0;
    EXPECT_EQ(nonZero, 12);  // three glyphs, no box
}

// X and Y give the top left of the drawn line (y = 10 - 8 = 2), while Width, Height and Stride are
// those of the whole picture.
TEST(SubtitleMap8, AreaForTheCoder) {
    Drawn d(10, 10);
    d.Render({U"A"});
    const TSubPArea& a = d.map->Area();
    EXPECT_EQ(a.X, 0);
    EXPECT_EQ(a.Y, 2);
    EXPECT_EQ(a.Width, 10);
    EXPECT_EQ(a.Height, 10);
    EXPECT_EQ(a.ColorMode, 4);
    EXPECT_EQ(a.Stride, 10);
    ASSERT_NE(a.Colors, nullptr);
    // The colour words are the palette entries in the order set out in
    // PaletteReceivesStyleColoursThenFontColours, as the default style gives them.
    EXPECT_EQ(a.Colors[0], 0xFF000000u);
    EXPECT_EQ(a.Colors[1], 0x80000000u);
    EXPECT_EQ(a.Colors[2], 0x00000000u);
    EXPECT_EQ(a.Colors[3], 0x00FFFFFFu);
    ASSERT_NE(a.Pixels, nullptr);
    // The area's pixels must be the picture's 10 x 10 = 100 bytes, in the same order.
    EXPECT_EQ(std::vector<std::uint8_t>(a.Pixels, a.Pixels + 100), d.map->Picture().Pixels());
}

TEST(SubtitleMap8, OddWidthAreaKeepsRowsApart) {
    // An odd width of 11 checks that Stride equals Width, so row y starts at y * 11 with no
    // padding.
    Drawn d(11, 10);
    d.Render({U"A"});
    const TSubPArea& a = d.map->Area();
    EXPECT_EQ(a.Width, 11);
    EXPECT_EQ(a.Stride, 11);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 11; ++x) EXPECT_EQ(a.Pixels[y * a.Stride + x], d.map->Picture().Pixel(x, y));
}

// Bitmap32 paints the classes in a fixed colour table (text blue, outline green, shadow red), not
// in the style's colours.
TEST(SubtitleMap8, DeliverPaintsTheColourTable) {
    Drawn d(10, 10);
    d.style.SetOutlineSize(1);
    d.style.SetShadowOffset(1);
    d.Render({U"A"});
    const TSubtitleBitmap32* b = d.map->Bitmap32();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Pixels[0], 0xFF000000u);
    // (4, 3) is a glyph pixel, (4, 2) an outline pixel and (5, 6) a shadow pixel, as the rows of
    // OutlineThenShadow show.
    EXPECT_EQ(b->Pixels[3 * 10 + 4], 0xFF0000FFu);  // text: blue
    EXPECT_EQ(b->Pixels[2 * 10 + 4], 0xFF00FF00u);  // outline: green
    EXPECT_EQ(b->Pixels[6 * 10 + 5], 0xFFFF0000u);  // shadow: red
}

TEST(SubtitleMap8, EmptyStyleSizeGivesNoPicture) {
    // With a size of 0 x 0 there is no picture, so there is also no 32-bit bitmap, and the area
    // has width 0 and no pixels.
    Drawn d(0, 0);
    d.Render({U"A"});
    EXPECT_TRUE(d.map->Picture().Empty());
    EXPECT_EQ(d.map->Bitmap32(), nullptr);
    EXPECT_EQ(d.map->Area().Width, 0);
    EXPECT_EQ(d.map->Area().Pixels, nullptr);
}

TEST(SubtitleMap8, HugeGlyphsAndTinyPicturesStayInside) {
    Drawn d(5, 3);
    d.style.FontRef().Height = -40;
    d.style.SetOutlineSize(3);
    d.style.SetShadowOffset(9);
    d.style.SetOpaqueBox(true);
    // The loop counts through the alignment values from STTA_BOTTOM_LEFT to STTA_TOPRIGHT, which
    // must therefore be contiguous.
    for (int a = STTA_BOTTOM_LEFT; a <= STTA_TOPRIGHT; ++a) {
        d.style.SetAlign(static_cast<E_Subtitle_Align>(a));
        const TPicture8& p = d.Render({U"WWW", U"<i>x</i>"}, 40);
        // Glyphs and shadow far larger than the picture must still leave it at 5 x 3 = 15 bytes.
        EXPECT_EQ(p.Pixels().size(), 15u);
    }
}

// An outline wider than the picture fills it, as the widest outline of any use does.
TEST(SubtitleMap8, OutlineWiderThanThePictureFillsIt) {
    Drawn Wide, Enough;
    // 0xFFFF is the largest value the 16-bit size holds; both it and 20 cover the whole 10 x 10
    // picture.
    Wide.style.SetOutlineSize(0xFFFF);
    Enough.style.SetOutlineSize(20);
    const std::vector<std::string> Filled = Rows(Wide.Render({U"A"}));
    EXPECT_EQ(Filled, Rows(Enough.Render({U"A"})));
    for (const std::string& Row : Filled) EXPECT_EQ(Row.find('.'), std::string::npos) << Row;
}

TEST(SubtitleMap8, NoLinesDrawNothing) {
    Drawn d(10, 10);
    d.style.SetOpaqueBox(true);
    // Even with the opaque box on, an empty list of lines leaves every pixel at class 0.
    for (std::uint8_t v : d.Render({}).Pixels()) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace orv
