// Menu pages: entries on pages, arrows and neighbours, the program chains the buttons lead
// to, rectangles, colour table, highlight image, fading and the page layers (with the
// fixed-metric text engine, so positions are exact).
#include "engine/dvd/U_Menu_50.h"

#include <gtest/gtest.h>

#include "platform/TextEngineFake.h"
#include "tests/support/LogCollector.h"

namespace orv {
namespace {

std::vector<std::string> Names(int N) {
    std::vector<std::string> v;
    for (int i = 1; i <= N; ++i) v.push_back("Title " + std::to_string(i));
    return v;
}

struct TMenu {
    TFakeTextEngine* Engine = nullptr;
    std::unique_ptr<TDVD_Menu_collection> C;
};

TMenu MakeMenu(int Entries, int PerPage, bool Pal = true) {
    TMenu m;
    auto e = std::make_unique<TFakeTextEngine>();
    m.Engine = e.get();
    m.C = std::make_unique<TDVD_Menu_collection>(Pal, std::move(e));
    m.C->SetEntriesPerPage(PerPage);
    m.C->BuildPages(Names(Entries));
    return m;
}

std::array<std::uint8_t, 8> Jump(int Pgc) {
    return {0x30, 0x06, 0x00, static_cast<std::uint8_t>(Pgc), 0x00, 0xC0, 0x00, 0x00};
}

TEST(MenuPages, NineEntriesAtFourPerPage) {
    TMenu m = MakeMenu(9, 4);
    TDVD_Menu_collection& c = *m.C;
    ASSERT_EQ(c.PageCount(), 3);
    EXPECT_EQ(c.EntryCount(), 9);
    EXPECT_EQ(c.GetPageCount(), 3);
    EXPECT_EQ(c.GetPageEntryCount(0), 4);
    EXPECT_EQ(c.GetPageEntryCount(1), 4);
    EXPECT_EQ(c.GetPageEntryCount(2), 1);
    EXPECT_EQ(c.GetPageEntryCount(3), 0);
    EXPECT_TRUE(c.GetPage(0).First());
    EXPECT_TRUE(c.GetPage(2).Last());
    EXPECT_FALSE(c.GetPage(1).First() || c.GetPage(1).Last());

    // The third page: one entry at 0.26, then the previous and next arrows.
    TMenuPage& third = c.GetPage(2);
    EXPECT_EQ(third.LayoutMode(), TMenuPage::WithArrows);
    ASSERT_EQ(third.Count(), 3);
    EXPECT_EQ(third.Button(0).Caption, "Title 9");
    EXPECT_NEAR(third.Button(0).RelativeY, 0.26, 1e-6);
    const TMenuButton& prev = third.Button(1);
    const TMenuButton& next = third.Button(2);
    EXPECT_TRUE(prev.Caption.empty() && next.Caption.empty());
    EXPECT_DOUBLE_EQ(prev.RelativeX, 0.12);
    EXPECT_DOUBLE_EQ(next.RelativeX, 0.88);
    EXPECT_DOUBLE_EQ(prev.RelativeY, 0.9);
    EXPECT_EQ(next.Target(), 2);                  // from the last page back to the first
    EXPECT_EQ(c.GetPage(0).Button(4).Target(), 4);  // from the first page to the last (PGC P + 1)
    EXPECT_EQ(c.GetPage(0).Button(5).Target(), 3);
    EXPECT_EQ(c.GetPage(1).Button(4).Target(), 2);
    EXPECT_EQ(c.GetPage(1).Button(5).Target(), 4);
    EXPECT_EQ(prev.Target(), 3);
    EXPECT_EQ(next.Command(), Jump(2));

    // Neighbours as 1-based numbers: the arrows point at each other, up to the last entry and
    // down to the first; the lone entry is its own up and down, the arrows its sides.
    EXPECT_EQ(third.Button(0).UpNumber(), 1);
    EXPECT_EQ(third.Button(0).DownNumber(), 1);
    EXPECT_EQ(third.Button(0).LeftNumber(), 2);
    EXPECT_EQ(third.Button(0).RightNumber(), 3);
    EXPECT_EQ(prev.LeftNumber(), 3);
    EXPECT_EQ(prev.RightNumber(), 3);
    EXPECT_EQ(next.LeftNumber(), 2);
    EXPECT_EQ(next.RightNumber(), 2);
    EXPECT_EQ(prev.UpNumber(), 1);
    EXPECT_EQ(prev.DownNumber(), 1);

    // A full page: up and down wrap around, the entries sit at 0.26, 0.42, 0.58, 0.74.
    const TMenuPage& first = c.GetPage(0);
    const int up[] = {4, 1, 2, 3}, down[] = {2, 3, 4, 1};
    const double y[] = {0.26, 0.42, 0.58, 0.74};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(first.Button(i).UpNumber(), up[i]) << i;
        EXPECT_EQ(first.Button(i).DownNumber(), down[i]) << i;
        EXPECT_NEAR(first.Button(i).RelativeY, y[i], 1e-6) << i;
        EXPECT_DOUBLE_EQ(first.Button(i).RelativeX, 0.15);
        EXPECT_EQ(first.Button(i).ColorGroup(), 1);
        EXPECT_FALSE(first.Button(i).AutoAction);
    }
    EXPECT_EQ(first.Button(4).UpNumber(), 4);
    EXPECT_EQ(first.Button(5).DownNumber(), 1);
}

TEST(MenuPages, ButtonsLeadToTheProgramChainsTheBuilderMakes) {
    TMenu m = MakeMenu(9, 4);
    const int P = m.C->PageCount();
    // Entry 5 (0-based) with 3 pages: 3 + 2 + 5.
    EXPECT_EQ(m.C->GetPage(1).Button(1).Target(), 10);
    EXPECT_EQ(m.C->GetPage(1).Button(1).Command(), Jump(10));
    int e = 0;
    for (int p = 0; p < P; ++p) {
        const TMenuPage& page = m.C->GetPage(p);
        for (int i = 0; i < page.EntryCount(); ++i, ++e)
            EXPECT_EQ(page.Button(i).Target(), MenuLauncherPgc(P, e + 1)) << "entry " << e;
        EXPECT_EQ(page.Button(page.EntryCount()).Target(), MenuPagePgc((p + P - 1) % P));
        EXPECT_EQ(page.Button(page.EntryCount() + 1).Target(), MenuPagePgc((p + 1) % P));
    }
    EXPECT_EQ(e, 9);
}

TEST(MenuPages, OnePageHasNoArrowsAndNoCounter) {
    TMenu one = MakeMenu(1, 4);
    ASSERT_EQ(one.C->PageCount(), 1);
    TMenuPage& p = one.C->GetPage(0);
    EXPECT_EQ(p.LayoutMode(), TMenuPage::OnePage);
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p.Button(0).UpNumber(), 1);
    EXPECT_EQ(p.Button(0).DownNumber(), 1);
    EXPECT_EQ(p.Button(0).LeftNumber(), 1);
    EXPECT_EQ(p.Button(0).RightNumber(), 1);
    EXPECT_EQ(p.Button(0).Target(), 3);  // 1 page: PGC 1 + 2

    auto drawnChars = [](TMenu& M, int Page) {
        M.Engine->ClearCalls();
        M.C->GetPage(Page).Render(720, 540);
        std::u32string s;
        for (const auto& call : M.Engine->Calls()) s += call.Char;
        return s;
    };
    EXPECT_EQ(drawnChars(one, 0).find(U'/'), std::u32string::npos);
    TMenu four = MakeMenu(4, 4);
    EXPECT_EQ(four.C->GetPage(0).Count(), 4);
    EXPECT_EQ(drawnChars(four, 0).find(U'/'), std::u32string::npos);
    TMenu two = MakeMenu(5, 4);
    EXPECT_NE(drawnChars(two, 1).find(U"2 / 2"), std::u32string::npos);
    // The title is drawn when there is one.
    two.C->Title = "My DVD";
    EXPECT_NE(drawnChars(two, 0).find(U"My DVD"), std::u32string::npos);
}

TEST(MenuPages, EntriesPerPageAreClampedAndAChangeEmptiesThePages) {
    TMenu m = MakeMenu(9, 4);
    struct TCase {
        int Asked, Got;
    };
    for (const TCase c : {TCase{0, 1}, TCase{30, 24}, TCase{-5, 1}, TCase{24, 24}, TCase{7, 7}}) {
        m.C->SetEntriesPerPage(c.Asked);
        EXPECT_EQ(m.C->EntriesPerPage(), c.Got) << c.Asked;
    }
    m.C->BuildPages(Names(9));
    EXPECT_EQ(m.C->PageCount(), 2);
    m.C->SetEntriesPerPage(7);  // no change: the pages stay
    EXPECT_EQ(m.C->PageCount(), 2);
    m.C->SetEntriesPerPage(3);
    EXPECT_EQ(m.C->PageCount(), 0);
    EXPECT_EQ(m.C->GetPageCount(), 0);
    EXPECT_EQ(m.C->BuildPages({}), 0);
    EXPECT_EQ(m.C->BuildPages(Names(24 * 3)), 24);
    // 24 a page: the last entry sits at 25 x 0.8 / 25 + 0.1.
    m.C->SetEntriesPerPage(24);
    m.C->BuildPages(Names(30));
    EXPECT_NEAR(m.C->GetPage(0).Button(23).RelativeY, 0.868, 1e-6);
    EXPECT_EQ(m.C->GetPage(0).Count(), 26);
}

TEST(MenuPages, FontsOfTheLabelsAndTheTitle) {
    TMenu m = MakeMenu(2, 4);
    const TTextFont items = m.C->ItemsFont(), title = m.C->TitleFont();
    EXPECT_EQ(items.Name, "Tahoma");
    EXPECT_EQ(items.Size(), 18);
    EXPECT_EQ(items.Style, fsBold);
    EXPECT_EQ(ColorToRGB(items.Color), 0xFFFFFFu);
    EXPECT_EQ(title.Size(), 22);
    EXPECT_EQ(title.Style, fsBold | fsUnderline);
    EXPECT_EQ(m.C->GetPage(0).Button(0).Font, items);
    TTextFont other = items;
    other.Name = "Arial";
    m.C->SetItemsFont(other);
    m.C->BuildPages(Names(2));
    EXPECT_EQ(m.C->GetPage(0).Button(1).Font.Name, "Arial");
}

TEST(MenuPages, ColourTableBytes) {
    TMenu m = MakeMenu(1, 4);
    std::array<std::uint8_t, 24> t{};
    t.fill(0x55);
    m.C->GetPage(0).WriteColorTable(t);
    const std::array<std::uint8_t, 24> want = {0x88, 0x60, 0xFF, 0xF0, 0x88, 0xA0, 0xFF, 0xF0,
                                               0xCB, 0xA0, 0x88, 0x80, 0xFE, 0xD0, 0x88, 0x80,
                                               0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(t, want);
    EXPECT_EQ(m.C->GetPage(0).ColorTable(), want);
}

TEST(MenuPages, PageColoursForThePalette) {
    TMenu m = MakeMenu(1, 4);
    const auto p = m.C->GetPage(0).PaletteColors();
    EXPECT_EQ(p[0], 0xFF000000u);  // transparent black
    EXPECT_EQ(p[1], 0x009B6600u);
    EXPECT_EQ(p[6], 0x00FF3300u);
    EXPECT_EQ(p[15], 0x009BFF66u);
}

TEST(MenuPages, ButtonRectanglesOnTheHighlightCanvas) {
    struct TCase {
        bool Pal;
        TMenuRect Entry, Previous, Next;
    };
    const TCase cases[] = {
        // Entry 1 at (0.15, 0.26): left 108 - 16 - 10, top trunc(572 x 0.26) - 8.
        {true, {82, 140, 99, 157}, {60, 506, 77, 523}, {607, 506, 624, 523}},
        {false, {82, 115, 99, 132}, {60, 420, 77, 437}, {607, 420, 624, 437}},
    };
    for (const TCase& c : cases) {
        TMenu m = MakeMenu(5, 4, c.Pal);
        EXPECT_EQ(m.C->CanvasHeight(), c.Pal ? 572 : 476);
        TMenuPage& p = m.C->GetPage(0);
        const int W = m.C->CanvasWidth(), H = m.C->CanvasHeight();
        EXPECT_EQ(p.Button(0).Rectangle(W, H), c.Entry) << c.Pal;
        EXPECT_EQ(p.Button(4).Rectangle(W, H), c.Previous) << c.Pal;
        EXPECT_EQ(p.Button(5).Rectangle(W, H), c.Next) << c.Pal;
        EXPECT_EQ(p.Button(5).Rect(), c.Next);
    }
}

TEST(MenuPages, HighlightImageAndItsDescription) {
    TMenu m = MakeMenu(6, 4);
    TMenuPage& p = m.C->GetPage(0);
    p.BuildHighlight();
    const TPicture8& img = p.HighlightImage();
    ASSERT_EQ(img.Width(), 720);
    ASSERT_EQ(img.Height(), 572);
    // Only 0 (background) and 1 (glyph pixels): four 15 x 15 squares and two triangles.
    int ones = 0, others = 0;
    for (std::uint8_t v : img.Pixels()) {
        ones += v == 1;
        others += v > 1;
    }
    EXPECT_EQ(others, 0);
    EXPECT_EQ(ones, 4 * 15 * 15 + 2 * 128);
    const TMenuRect r = p.Button(0).Rect();
    EXPECT_EQ(img.Pixel(r.Left, r.Top), 1);
    EXPECT_EQ(img.Pixel(r.Left + 14, r.Top + 14), 1);
    EXPECT_EQ(img.Pixel(r.Left + 15, r.Top + 14), 0);
    EXPECT_EQ(img.Pixel(r.Left - 1, r.Top), 0);
    const TMenuRect left = p.Button(4).Rect();
    EXPECT_EQ(img.Pixel(left.Left + 15, left.Top), 1);  // the left arrow's tip row
    EXPECT_EQ(img.Pixel(left.Left + 14, left.Top), 0);
    EXPECT_EQ(img.Pixel(left.Left, left.Top + 8), 0);
    EXPECT_EQ(img.Pixel(left.Left + 1, left.Top + 8), 1);

    const TSubPBuildRequest& d = p.HighlightDescription();
    ASSERT_EQ(d.Areas.size(), 1u);
    const TSubPArea& a = d.Areas[0];
    EXPECT_EQ(a.X, 0);
    EXPECT_EQ(a.Y, 2);
    EXPECT_EQ(a.Width, 720);
    EXPECT_EQ(a.Height, 572);
    EXPECT_EQ(a.Stride, 720);
    EXPECT_EQ(a.ColorMode, SPU_CM_COLORS4);
    EXPECT_EQ(a.Pixels, img.Bits());
    EXPECT_EQ(d.StartMs, 0);
    EXPECT_EQ(d.EndMs, 0);
    EXPECT_TRUE(d.Pal);
    const std::array<std::uint32_t, 4> colors = {a.Colors[0], a.Colors[1], a.Colors[2], a.Colors[3]};
    EXPECT_EQ(colors, (std::array<std::uint32_t, 4>{0xFF000000u, 0x00FFFF9Bu, 0x00FFFFFFu, 0x0066CC33u}));

    // The sub-picture coder takes it: with the page's colours as the palette, the codes map
    // to colours 0, 4, 8, 14 at contrasts 0, 15, 15, 15.
    m.C->Palette().SetColors(p.PaletteColors());
    TSPUH unit(&m.C->Palette());
    const int size = unit.Build(d);
    EXPECT_GT(size, 0);
    EXPECT_LE(size, MaxSpuSize);
    EXPECT_EQ(unit.PaletteIndices, (std::array<std::uint8_t, 4>{0, 4, 8, 14}));
    ASSERT_FALSE(unit.ControlHeaders().empty());
    EXPECT_EQ(unit.ControlHeaders()[0]->Contrast, 0xFFF0);
    TSubPBitmaps decoded;
    unit.DecodeBitmaps(decoded);
    ASSERT_EQ(decoded.Areas.size(), 1u);
    EXPECT_EQ(decoded.Areas[0].Y, 2);
    EXPECT_EQ(decoded.Areas[0].Code(r.Left, r.Top), 1);
    EXPECT_EQ(decoded.Areas[0].Code(r.Left + 15, r.Top), 0);

    // NTSC: the canvas is 476 lines.
    TMenu n = MakeMenu(2, 4, false);
    n.C->GetPage(0).BuildHighlight();
    EXPECT_EQ(n.C->GetPage(0).HighlightImage().Height(), 476);
    EXPECT_FALSE(n.C->GetPage(0).HighlightDescription().Pal);
}

TEST(MenuPages, HighlightForTheNavigationPacks) {
    TMenu m = MakeMenu(6, 4);
    TMenuPage& p = m.C->GetPage(1);
    const TNavHighlight h = MenuPageHighlight(p, 12345);
    EXPECT_EQ(p.HighlightStart, 12345);
    EXPECT_EQ(h.HighlightStart, 12345);
    EXPECT_EQ(h.ColorTable, p.ColorTable());
    ASSERT_EQ(h.Buttons.size(), 4u);  // two entries and two arrows
    const TNavButton& b = h.Buttons[1];
    EXPECT_EQ(b.ColorGroup, 1);
    EXPECT_FALSE(b.AutoAction);
    EXPECT_EQ(b.Left, 82);
    EXPECT_EQ(b.Right, 99);
    EXPECT_EQ(b.Top, static_cast<int>(572 * 0.42) - 8);
    EXPECT_EQ(b.Bottom, b.Top + 17);
    EXPECT_EQ(b.Up, 1);
    EXPECT_EQ(b.Down, 1);
    EXPECT_EQ(b.LeftNeighbour, 3);
    EXPECT_EQ(b.RightNeighbour, 4);
    EXPECT_EQ(b.Command, Jump(2 + 2 + 5));  // entry 5 of 2 pages
    EXPECT_EQ(h.Buttons[2].Command, Jump(2));  // previous of the last page
    EXPECT_EQ(h.Buttons[3].Command, Jump(2));  // next of the last page
}

TEST(MenuPages, BackgroundFadesInOverTheFirstPictures) {
    EXPECT_EQ(MenuFadeAlpha(0), 2);
    EXPECT_EQ(MenuFadeAlpha(1), 4);
    EXPECT_EQ(MenuFadeAlpha(126), 254);
    EXPECT_EQ(MenuFadeAlpha(127), 255);
    EXPECT_EQ(MenuFadeAlpha(249), 255);

    TMenu m = MakeMenu(1, 4);
    TMenuPage& p = m.C->GetPage(0);
    p.Render(720, 540);
    // The first band of the default background is pure blue; labels are shown at once.
    struct TCase {
        int Picture;
        TColor32 Want;
    };
    for (const TCase c : {TCase{0, Color32(0, 0, 2)}, TCase{126, Color32(0, 0, 254)}, TCase{127, Color32(0, 0, 255)}}) {
        TBitmap32 frame;
        p.DrawTo(frame, MenuFadeAlpha(c.Picture), true, 720, 540);
        ASSERT_EQ(frame.Width(), 720);
        EXPECT_EQ(frame.Pixel(0, 0), c.Want) << c.Picture;
        // Text of the label is white in every picture.
        bool white = false;
        for (int x = 100; x < 300 && !white; ++x)
            for (int y = 120; y < 160 && !white; ++y) white = frame.Pixel(x, y) == clWhite32;
        EXPECT_TRUE(white) << c.Picture;
    }
    // Without resizing the target keeps its size and what lies outside the layers.
    TBitmap32 big(800, 600);
    big.Clear(Color32(9, 9, 9));
    p.DrawTo(big, 255, false, 0, 0);
    EXPECT_EQ(big.Pixel(0, 0), Color32(0, 0, 255));
    EXPECT_EQ(big.Pixel(799, 599), Color32(9, 9, 9));
}

TEST(MenuPages, PreviewSizes) {
    struct TCase {
        bool Pal, Wide;
        int Height;
    };
    for (const TCase c : {TCase{true, false, 540}, TCase{false, false, 540}, TCase{true, true, 406}, TCase{false, true, 406}}) {
        TBitmap32 b;
        TMenuPage::SetPreviewSize(b, c.Pal, c.Wide);
        EXPECT_EQ(b.Width(), 720);
        EXPECT_EQ(b.Height(), c.Height) << c.Pal << c.Wide;
    }
}

TEST(MenuPages, LayersOfARenderedPage) {
    TMenu m = MakeMenu(2, 4);
    m.C->Title = "Holiday";
    TMenuPage& p = m.C->GetPage(0);
    p.Render(720, 540);
    ASSERT_EQ(p.BackgroundLayer.Width(), 720);
    ASSERT_EQ(p.ForegroundLayer.Height(), 540);
    // The default background: blue to white in 100 bands.
    EXPECT_EQ(p.BackgroundLayer.Pixel(0, 300), Color32(0, 0, 255));
    EXPECT_EQ(p.BackgroundLayer.Pixel(719, 300), Color32(252, 252, 255));
    // The foreground is transparent but for the texts with their shadows.
    EXPECT_EQ(p.ForegroundLayer.Pixel(700, 500), 0u);
    auto whiteBox = [&](int Y0, int Y1) {
        int x0 = 1 << 30, x1 = -1, y0 = 1 << 30;
        for (int y = Y0; y < Y1; ++y)
            for (int x = 0; x < 720; ++x)
                if (p.ForegroundLayer.Pixel(x, y) == clWhite32) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                }
        return std::array<int, 3>{x0, x1, y0};
    };
    // Label 1: layers at x 108, top 140 - (12 + 12); the fake glyphs start 1 pixel inside
    // the text at (m - 4, m - 3). Fake font: items 24 pixels, bold advance 12.
    const auto label = whiteBox(100, 170);
    EXPECT_EQ(label[0], 108 + 8 + 1);
    EXPECT_EQ(label[2], 140 - 24 + 9 + 1);
    // The title is centred: its layers (7 bold characters of 12, margins, 10 more) around
    // x 360; the text lies at m - 4 in them, 9 pixels left of their middle. Its underline
    // spans the whole advances.
    const auto title = whiteBox(20, 90);
    EXPECT_EQ(title[0], 360 - 42 - 9);
    EXPECT_EQ(title[1], 360 + 42 - 9 - 1);
}

TEST(MenuPages, BackgroundPictures) {
    // Missing or broken files leave the gradient with a warning; the run goes on.
    TMenu m = MakeMenu(1, 4);
    test::TLogCollector log(*m.C);
    m.C->Background = "/nonexistent/folder/kvu.jpg";
    ASSERT_EQ(m.C->BuildPages(Names(3)), 1);
    EXPECT_TRUE(log.Contains(EVT_WARNING, "/nonexistent/folder/kvu.jpg")) << log.All();
    m.C->GetPage(0).Render(720, 540);
    EXPECT_EQ(m.C->GetPage(0).BackgroundLayer.Pixel(0, 0), Color32(0, 0, 255));

    // A picture is scaled to the canvas (the whole picture, whatever the aspect).
    TBitmap32 pic(100, 50);
    pic.Clear(Color32(200, 0, 0));
    pic.FillRect(0, 0, 50, 50, Color32(0, 200, 0));
    TMenuPage& page = m.C->GetPage(0);
    page.BackgroundLayer = pic;
    page.Render(720, 408);
    ASSERT_EQ(page.BackgroundLayer.Width(), 720);
    ASSERT_EQ(page.BackgroundLayer.Height(), 408);
    EXPECT_EQ(page.BackgroundLayer.Pixel(10, 10), Color32(0, 200, 0));
    EXPECT_EQ(page.BackgroundLayer.Pixel(710, 400), Color32(200, 0, 0));
    EXPECT_EQ(page.BackgroundLayer.Pixel(350, 200), Color32(0, 200, 0));
    EXPECT_EQ(page.BackgroundLayer.Pixel(370, 200), Color32(200, 0, 0));
    // An empty background name is no warning.
    TMenu quiet = MakeMenu(1, 4);
    test::TLogCollector quietLog(*quiet.C);
    quiet.C->BuildPages(Names(2));
    EXPECT_TRUE(quietLog.Lines.empty());
}

}  // namespace
}  // namespace orv
