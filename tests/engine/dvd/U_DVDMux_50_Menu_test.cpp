// Menu VOBs: a sub-picture unit that names a menu page hangs the page's buttons
// on its VOBU and the VOBUs after it; a one-picture still lasts long enough for
// a player to show it.
#include <gtest/gtest.h>

#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::muxtest;

namespace {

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

class DvdMuxMenu : public testing::Test {
protected:
    test::TempDir Dir;
};

TEST_F(DvdMuxMenu, PageHighlightGoesIntoTheNavigationPacks) {
    ORV_REQUIRE(DvdreadAvailable(), "libdvdread is missing");
    // Only the page's address is used by the multiplexer.
    alignas(8) static char PageStorage[8];
    TMenuPage* Page = reinterpret_cast<TMenuPage*>(PageStorage);

    TFeedList F;
    AddVideo(F, Gops(5, 12), TVideoPlan{});
    const std::int64_t UnitPts = 3600 + 15 * 3600;  // in the second unit
    AddSubpicture(F, TBytes(3000, 0x21), 1, 0, UnitPts, 40 * 3600);
    F.back().Info.Page = Page;
    Finalise(F);

    std::vector<std::int64_t> Calls;
    TDvdMultiplexer Mux;
    TVobuCollection C;
    Mux.SetParameters("pal", &C);
    Mux.SetPageHighlight([&](TMenuPage& P, std::int64_t Start) {
        EXPECT_EQ(&P, Page);
        Calls.push_back(Start);
        TNavHighlight H;
        H.HighlightStart = Start;
        H.ColorTable[0] = 0xAB;
        for (int i = 0; i < 3; ++i) {
            TNavButton B;
            B.Left = 100;
            B.Right = 200;
            B.Top = 50 + 60 * i;
            B.Bottom = 90 + 60 * i;
            H.Buttons.push_back(B);
        }
        return H;
    });
    TMemoryStream W;
    Mux.WriteHeader(W, MakeSetup(Dir.str() + "VIDEO_TS.VOB", {}, 1));
    Feed(Mux, F);
    Mux.WriteTrailer();

    EXPECT_EQ(Calls, std::vector<std::int64_t>{UnitPts});
    const std::vector<TNavRead> Navs = ReadNavPacks(W.Data());
    ASSERT_EQ(Navs.size(), 5u);
    for (std::size_t v = 0; v < Navs.size(); ++v) {
        EXPECT_EQ(Navs[v].HliSs, v >= 1 ? 1 : 0) << "VOBU " << v;
        EXPECT_EQ(Navs[v].ButtonCount, v >= 1 ? 3 : 0) << "VOBU " << v;
    }
    // hli_s_ptm in the VOB's time base, like the unit's own time stamp.
    const std::vector<TPack> Packs = ParseProgramStream(W.Data());
    std::int64_t UnitStamp = -1;
    for (const TPack& K : Packs)
        for (const TPes& E : K.Pes)
            if (E.SubId == 0x20 && E.HasPts) UnitStamp = E.Pts;
    const std::uint8_t* Nav1 = W.Data().data() + Navs[1].Sector * 2048 + 45;
    const std::int64_t HliStart = (std::int64_t{Nav1[98]} << 24) | (Nav1[99] << 16) | (Nav1[100] << 8) | Nav1[101];
    EXPECT_EQ(HliStart, UnitStamp);
    EXPECT_EQ(Nav1[118], 0xAB);
    ASSERT_EQ(C.Cells.Count(), 1);
    EXPECT_EQ(C.Cells[0].Page, Page);
    EXPECT_TRUE(CheckVob(W.Data()).empty());
}

// A still: one intra picture and the sequence end code make a VOBU that, as the
// last of its cell, lasts 43200 ticks (PAL) whatever its unit said.
TEST_F(DvdMuxMenu, OnePictureStillLastsHalfASecond) {
    TFeedList F;
    std::vector<TEsPicture> Still = Gops(1, 1);
    TEsPicture End;
    End.Data = {0, 0, 1, 0xB7};
    Still.push_back(End);
    AddVideo(F, Still, TVideoPlan{});
    Finalise(F);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {}, 0), F);
    ASSERT_EQ(R->Collection.Count(), 1);
    EXPECT_EQ(R->Collection[0].EndPts - R->Collection[0].StartPts, 43200);
    const std::vector<TNavRead> Navs = ReadNavPacks(R->Vob);
    ASSERT_FALSE(Navs.empty());
    EXPECT_EQ(Navs[0].EPtm - Navs[0].SPtm, 43200u);
    EXPECT_TRUE(CheckVob(R->Vob).empty());
}

}  // namespace
