// A menu page's highlight through the multiplexer: libdvdread reads the page's buttons,
// rectangles, neighbours, commands and colour table back from the navigation packs.
#include <gtest/gtest.h>

#include <cstring>

#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include "engine/dvd/U_Menu_50.h"
#include "platform/TextEngineFake.h"
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using namespace orv::muxtest;

// Gops makes Count groups of PerGop pictures. The first of each group is type 1 with 6000 bytes,
// and the rest are type 2 with 700 bytes. Temporal references restart at 0 in every group, so
// Gops(3, 12) gives 36 pictures, three of them type 1.
std::vector<TEsPicture> Gops(int Count, int PerGop) {
    std::vector<TEsPicture> Out;
    for (int g = 0; g < Count; ++g)
        for (int i = 0; i < PerGop; ++i) {
            TEsPicture P;
            P.Type = i == 0 ? 1 : 2;
            P.TemporalRef = i;
            P.Data.assign(i == 0 ? 6000u : 700u, 0x5A);
            Out.push_back(std::move(P));
        }
    return Out;
}

// The page's highlight is coded as a sub-picture unit and multiplexed with the video. Then every
// navigation pack that carries buttons is read back through libdvdread and compared with the page.
TEST(MenuPagesMux, ButtonsReachTheNavigationPacks) {
    test::TempDir dir;
    TDVD_Menu_collection menu(true, std::make_unique<TFakeTextEngine>());
    menu.BuildPages({"One", "Two", "Three", "Four", "Five", "Six"});
    TMenuPage& page = menu.GetPage(0);
    page.BuildHighlight();
    // The palette takes the page's colours before the unit is built, because the unit is coded
    // against this palette.
    menu.Palette().SetColors(page.PaletteColors());
    TSPUH unit(&menu.Palette());
    ASSERT_GT(unit.Build(page.HighlightDescription()), 0);
    const TBytes spu(unit.Bytes(), unit.Bytes() + unit.Size());

    TFeedList F;
    AddVideo(F, Gops(3, 12), TVideoPlan{});
    AddSubpicture(F, spu, 1, 0, 3600 + 3 * 3600, 33 * 3600);
    // Tying the page to the sub-picture feed is how the written cell gets its Page, which is
    // checked below.
    F.back().Info.Page = &page;
    Finalise(F);

    TDvdMultiplexer mux;
    TVobuCollection collection(&menu.Palette());
    mux.SetParameters("pal", &collection);
    // MenuPageHighlight also stores the start it is given in page.HighlightStart, so a positive
    // value shows the hook ran.
    mux.SetPageHighlight(MenuPageHighlight);
    TMemoryStream w;
    mux.WriteHeader(w, MakeSetup(dir.str() + "VIDEO_TS.VOB", {}, 1));
    Feed(mux, F);
    mux.WriteTrailer();
    EXPECT_TRUE(CheckVob(w.Data()).empty());
    ASSERT_EQ(collection.Cells.Count(), 1);
    EXPECT_EQ(collection.Cells[0].Page, &page);
    EXPECT_GT(page.HighlightStart, 0);

    int withButtons = 0;
    // Each 2048-byte sector whose bytes 38 to 41 are the start code 00 00 01 BF is read as a
    // navigation pack, with its PCI at byte 45.
    for (std::size_t off = 0; off + 2048 <= w.Data().size(); off += 2048) {
        unsigned char* p = const_cast<unsigned char*>(w.Data().data()) + off;
        if (!(p[38] == 0 && p[39] == 0 && p[40] == 1 && p[41] == 0xBF)) continue;
        pci_t pci{};
        navRead_PCI(&pci, p + 45);
        // Packs with a zero highlight status carry no buttons and are skipped.
        if (pci.hli.hl_gi.hli_ss == 0) continue;
        ++withButtons;
        ASSERT_EQ(pci.hli.hl_gi.btn_ns, page.Count());  // 4 entries and 2 arrows
        EXPECT_EQ(pci.hli.hl_gi.nsl_btn_ns, 6);
        // These words are the page's colour table bytes read four at a time, as in
        // ColourTableBytes.
        EXPECT_EQ(pci.hli.btn_colit.btn_coli[0][0], 0x8860FFF0u);
        EXPECT_EQ(pci.hli.btn_colit.btn_coli[0][1], 0x88A0FFF0u);
        EXPECT_EQ(pci.hli.btn_colit.btn_coli[1][0], 0xCBA08880u);
        EXPECT_EQ(pci.hli.btn_colit.btn_coli[2][1], 0u);
        for (int i = 0; i < page.Count(); ++i) {
            const TMenuButton& b = page.Button(i);
            const btni_t& n = pci.hli.btnit[i];
            EXPECT_EQ(n.btn_coln, 1u) << i;
            EXPECT_EQ(n.x_start, static_cast<unsigned>(b.Rect().Left)) << i;
            EXPECT_EQ(n.x_end, static_cast<unsigned>(b.Rect().Right)) << i;
            EXPECT_EQ(n.y_start, static_cast<unsigned>(b.Rect().Top)) << i;
            EXPECT_EQ(n.y_end, static_cast<unsigned>(b.Rect().Bottom)) << i;
            EXPECT_EQ(n.up, static_cast<unsigned>(b.UpNumber())) << i;
            EXPECT_EQ(n.down, static_cast<unsigned>(b.DownNumber())) << i;
            EXPECT_EQ(n.left, static_cast<unsigned>(b.LeftNumber())) << i;
            EXPECT_EQ(n.right, static_cast<unsigned>(b.RightNumber())) << i;
            EXPECT_EQ(std::memcmp(n.cmd.bytes, b.Command().data(), 8), 0) << i;
        }
        // Entry 1 of 2 pages jumps to PGC 4; the previous arrow of the first page to PGC 3.
        EXPECT_EQ(pci.hli.btnit[0].cmd.bytes[3], 4);
        // Button 4 is the previous arrow. On the first of two pages it wraps round to the last
        // page, PGC 3, at the PAL rectangle's corner (60, 506).
        EXPECT_EQ(pci.hli.btnit[4].cmd.bytes[3], 3);
        EXPECT_EQ(pci.hli.btnit[4].x_start, 60u);
        EXPECT_EQ(pci.hli.btnit[4].y_start, 506u);
    }
    // At least two packs must carry the buttons, not only the first.
    EXPECT_GE(withButtons, 2);
}

}  // namespace
}  // namespace orv
