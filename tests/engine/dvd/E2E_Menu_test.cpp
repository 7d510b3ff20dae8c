// A disc with a menu, made by the driver from nine one-second titles at four entries a
// page, played as a viewer plays it: libdvdnav from first play with the remote's buttons,
// libdvdread for the navigation files, ffprobe and ffmpeg for each page's pictures and
// highlight, mpv for playing it. The other authoring options are judged on copies of the
// disc whose navigation files are built again with them. The discs are made once for all
// the tests of a build.
#include <gtest/gtest.h>

#include <dvdnav/dvdnav.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_Menu_50.h"
#include "tests/engine/dvd/E2E_MenuSupport.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

constexpr int kTitles = 9;
constexpr int kPerPage = 4;
constexpr int kPages = 3;

// The page (from 1) and button of entry E (from 0).
int PageOf(int E) { return E / kPerPage + 1; }
int ButtonOf(int E) { return E % kPerPage + 1; }
// The arrows follow the entries of a page: previous, then next.
int EntriesOn(int Page) { return Page < kPages ? kPerPage : kTitles - kPerPage * (kPages - 1); }
int PreviousArrow(int Page) { return EntriesOn(Page) + 1; }
int NextArrow(int Page) { return EntriesOn(Page) + 2; }

// How a disc's navigation files are built: the default, or other authoring options.
struct TOptions {
    const char* Name;
    bool AutoPlay, Sequential, Loop;
};
constexpr TOptions kOptions[] = {{"default", true, true, true},   {"auto-seq", true, true, false},
                                 {"auto", true, false, true},      {"menu-seq-loop", false, true, true},
                                 {"menu-seq", false, true, false}, {"menu", false, false, false}};

// The disc the driver makes of nine one-second titles at four entries a page, with the
// default options; the others are copies of its VOB files with navigation files built
// again. Made once per build of the test program and shared by its processes.
void MakeDiscs(const std::string& Folder) {
    const std::string Clip = OneSecondClip();
    TConversion Conv;
    AvConverter& C = Conv.Driver();
    C.IfoParameters.MenuPresent = true;
    C.Menus->SetEntriesPerPage(kPerPage);
    C.Menus->Title = "Menu test";
    C.Menus->Background = ORV_MENU_BACKGROUND;
    for (int k = 1; k <= kTitles; ++k) Conv.AddInput(*Conv.AddTitle(Format("Title %d", {k})), Clip);
    if (!Conv.Run()) throw std::runtime_error("the conversion failed:\n" + Conv.Log());
    if (("\n" + Conv.Log()).find("\nE ") != std::string::npos) throw std::runtime_error("errors:\n" + Conv.Log());

    std::vector<const TVobuCollection*> Sets;
    for (int i = 0; i < C.Titlesets.Count(); ++i) Sets.push_back(C.Titlesets[i].VobuCollection.get());
    const std::vector<const TVobuCollection*> Menus{C.MenuVobus.get()};
    for (const TOptions& O : kOptions) {
        const bool Made = O.Name == std::string("default");
        const std::string VideoTs = Folder + "/" + O.Name + "/VIDEO_TS/";
        fs::create_directories(VideoTs);
        for (const auto& E : fs::directory_iterator(Conv.VideoTs()))
            if (E.is_regular_file() && (Made || E.path().extension() == ".VOB"))
                fs::copy_file(E.path(), VideoTs + E.path().filename().string());
        if (Made) continue;
        TIfoParametersContext P;
        P.AutoPlay = O.AutoPlay;
        P.Sequential = O.Sequential;
        P.Loop = O.Loop;
        P.MenuCollection = C.Menus.get();
        std::string Error;
        if (!BuildDvdStructure(VideoTs, Sets, Menus, &P, &Error))
            throw std::runtime_error(std::string(O.Name) + ": " + Error);
    }
}

class MenuDisc : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Root_.empty() || !Error_.empty()) return;
        try {
            Root_ = SharedFolder("menu-discs", MakeDiscs);
        } catch (const std::exception& E) {
            Error_ = E.what();
        }
    }
    void SetUp() override { ASSERT_EQ(Error_, ""); }

    // The disc built with the options of that name.
    static std::string Disc(const std::string& Name = "default") { return Root_ + "/" + Name; }

    test::TempDir Dir;
    static std::string Root_, Error_;
};

std::string MenuDisc::Root_;
std::string MenuDisc::Error_;

// The first entry's glyph on every page: 16 pixels ending 10 pixels left of x 0.15 of the
// 720-pixel highlight canvas, centred on y 0.26 of its 572 lines (which lie 2 lines down
// on the coded picture).
constexpr int kGlyphLeft = 108 - 16 - 10, kGlyphTop = 148 - 8;

}  // namespace

// Nine entries at four a page: three pages, their program chains and cells, and
// navigation files libdvdread reads without a complaint.
TEST_F(MenuDisc, NineTitlesMakeThreePages) {
    for (const TOptions& O : kOptions) {
        bool AllOpen = false;
        EXPECT_EQ(DvdreadComplaints(Disc(O.Name), kTitles, &AllOpen), "") << O.Name;
        EXPECT_TRUE(AllOpen) << O.Name;
    }
    const structtest::TDvdreadView View(Disc(), 0);
    const ifo_handle_t* Vmg = View.Vmg();
    ASSERT_NE(Vmg, nullptr);
    ASSERT_NE(Vmg->pgci_ut, nullptr);
    // Title-menu entry, 3 pages, 9 launchers, the switch and the sequencer.
    EXPECT_EQ(Vmg->pgci_ut->lu[0].pgcit->nr_of_pgci_srp, 1 + kPages + kTitles + 2);
    EXPECT_EQ(Vmg->vmgi_mat->nr_of_vmgm_subp_streams, 1);
    EXPECT_EQ(Vmg->vmgi_mat->nr_of_vmgm_audio_streams, 0);
    EXPECT_EQ(Vmg->vmgi_mat->vmgm_video_attr.display_aspect_ratio, 0u);
    // Three pages and the closing still.
    EXPECT_EQ(MenuCells(Disc()).size(), static_cast<std::size_t>(kPages + 1));
}

// Every page is ten seconds of MPEG-2 (250 pictures at 25 a second) with a sub-picture
// stream whose unit shows the buttons' glyphs; the still closing the file is one picture.
TEST_F(MenuDisc, EachPageIsTenSecondsOfVideoWithItsHighlight) {
    const std::vector<TMenuCell> Cells = MenuCells(Disc());
    ASSERT_EQ(Cells.size(), static_cast<std::size_t>(kPages + 1));
    for (int j = 0; j <= kPages; ++j) {
        SCOPED_TRACE(Format("cell %d", {j + 1}));
        const std::string Piece = Dir.file(Format("cell%d.vob", {j + 1}));
        ASSERT_TRUE(CutMenuCell(Disc(), Cells[static_cast<std::size_t>(j)], Piece));
        const TPageProbe P = ProbePage(Piece);
        EXPECT_EQ(P.VideoCodec, "mpeg2video");
        EXPECT_EQ(P.FrameRate, "25/1");
        if (j == kPages) {
            EXPECT_EQ(P.Pictures, 1);
            continue;
        }
        EXPECT_EQ(P.Pictures, 250);
        EXPECT_NE(P.Codecs.find("dvd_subtitle"), std::string::npos) << P.Codecs;

        // The first button's glyph, 2 lines down in the coded picture, in the highlight's
        // pattern colour (page colour 4) where the unit starts; the background elsewhere.
        const int X = kGlyphLeft + 7, Y = kGlyphTop + 2 + 8;
        const std::vector<TPixel> Start = OverlaidPixels(Piece, 0, 8, X, Y, 576);
        ASSERT_EQ(Start.size(), 8u);
        EXPECT_TRUE(std::any_of(Start.begin(), Start.end(), [](const TPixel& P) { return Near(P, 255, 255, 155); }))
            << "no glyph at " << X << ", " << Y;
        const std::vector<TPixel> Later = OverlaidPixels(Piece, 100, 1, X, Y, 576);
        ASSERT_EQ(Later.size(), 1u);
        EXPECT_FALSE(Near(Later[0], 255, 255, 155));
    }
}

// Activating the button of entry e starts title e + 1; the menu key in that title
// (the title menu, or the title set's root menu that leads to it) comes back to the
// page of that title with its button highlighted.
TEST_F(MenuDisc, EachEntryStartsItsTitleAndTheMenuKeyComesBack) {
    TMenuPlayer Player(Disc());
    ASSERT_EQ(Player.Next(), "T1");
    ASSERT_TRUE(Player.MenuCall(DVD_MENU_Title));
    ASSERT_EQ(Player.Next(), "P1 B1");
    int Page = 1;
    for (int E = 0; E < kTitles; ++E) {
        SCOPED_TRACE(Format("entry %d", {E}));
        if (PageOf(E) != Page) {
            ASSERT_TRUE(Player.Press(NextArrow(Page)));
            const std::string Shown = Player.Next();
            ASSERT_EQ(Shown.substr(0, 3), Format("P%d ", {PageOf(E)})) << Shown;
            Page = PageOf(E);
        }
        ASSERT_TRUE(Player.Press(ButtonOf(E))) << Player.LastError();
        ASSERT_EQ(Player.Next(), Format("T%d", {E + 1}));
        const int Menu = E % 2 == 0 ? DVD_MENU_Title : DVD_MENU_Root;
        ASSERT_TRUE(Player.MenuCall(Menu)) << Player.LastError();
        EXPECT_EQ(Player.Next(), Format("P%d B%d", {PageOf(E), ButtonOf(E)}));
    }
    EXPECT_EQ(Player.Log(), "");
}

// The arrow keys move between entries and to the page arrows; the arrows turn the
// pages, the first page's previous arrow to the last page and the last page's next
// arrow to the first.
TEST_F(MenuDisc, ArrowsTurnThePages) {
    TMenuPlayer Player(Disc());
    ASSERT_EQ(Player.Next(), "T1");
    ASSERT_TRUE(Player.MenuCall(DVD_MENU_Title));
    ASSERT_EQ(Player.Next(), "P1 B1");
    EXPECT_EQ(Player.Buttons(), EntriesOn(1) + 2);
    EXPECT_EQ(Player.Move(TMenuPlayer::TArrow::Down), 2);
    EXPECT_EQ(Player.Move(TMenuPlayer::TArrow::Up), 1);
    EXPECT_EQ(Player.Move(TMenuPlayer::TArrow::Up), kPerPage);  // round to the last entry
    EXPECT_EQ(Player.Move(TMenuPlayer::TArrow::Left), PreviousArrow(1));
    EXPECT_EQ(Player.Move(TMenuPlayer::TArrow::Right), NextArrow(1));
    EXPECT_EQ(Player.Move(TMenuPlayer::TArrow::Down), 1);
    EXPECT_EQ(Player.Move(TMenuPlayer::TArrow::Right), NextArrow(1));
    ASSERT_TRUE(Player.Activate());
    EXPECT_EQ(Player.Next().substr(0, 3), "P2 ");
    EXPECT_EQ(Player.Buttons(), EntriesOn(2) + 2);

    ASSERT_TRUE(Player.Press(NextArrow(2)));
    EXPECT_EQ(Player.Next().substr(0, 3), "P3 ");
    EXPECT_EQ(Player.Buttons(), EntriesOn(3) + 2);
    ASSERT_TRUE(Player.Press(NextArrow(3)));
    EXPECT_EQ(Player.Next().substr(0, 3), "P1 ");
    ASSERT_TRUE(Player.Press(PreviousArrow(1)));
    EXPECT_EQ(Player.Next().substr(0, 3), "P3 ");
    ASSERT_TRUE(Player.Press(PreviousArrow(3)));
    EXPECT_EQ(Player.Next().substr(0, 3), "P2 ");
    ASSERT_TRUE(Player.Press(1));
    EXPECT_EQ(Player.Next(), "T5");
    EXPECT_EQ(Player.Log(), "");
}

namespace {

struct TFirstPlayCase {
    const char* Name;
    const char* Disc;          // the options the disc was built with
    std::vector<int> Presses;  // buttons pressed, one at each menu page shown
    std::string Expected;      // what the player meets
};

void PrintTo(const TFirstPlayCase& C, std::ostream* Os) { *Os << C.Name; }

class MenuFirstPlay : public MenuDisc, public testing::WithParamInterface<TFirstPlayCase> {};

std::string Titles(int From, int To) {
    std::string S;
    for (int k = From; k <= To; ++k) S += (S.empty() ? "" : ", ") + Format("T%d", {k});
    return S;
}

}  // namespace

// What first play and the end of each title lead to, for each combination of the
// options that changes the navigation.
TEST_P(MenuFirstPlay, FollowsTheOptions) {
    const TFirstPlayCase& Case = GetParam();
    TMenuPlayer Player(Disc(Case.Disc));
    std::string Trace;
    std::size_t Press = 0;
    for (int Step = 0; Step < 14; ++Step) {
        const std::string E = Player.Next();
        Trace += (Trace.empty() ? "" : ", ") + E;
        if (E == "STILL" || E == "STOP" || E.rfind("ERROR", 0) == 0) break;
        if (E[0] == 'P') {
            if (Press == Case.Presses.size()) {
                Trace += ", " + Player.Next();
                break;
            }
            ASSERT_TRUE(Player.Press(Case.Presses[Press++])) << Trace;
        }
    }
    EXPECT_EQ(Trace, Case.Expected);
    EXPECT_EQ(Player.Log(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, MenuFirstPlay,
    testing::Values(
        // The titles one after another, then title 1 again.
        TFirstPlayCase{"AutoPlaySequentialLoop", "default", {}, Titles(1, 9) + ", T1, T2, T3, T4, T5"},
        // After the last title, page 1 waits.
        TFirstPlayCase{"AutoPlaySequential", "auto-seq", {}, Titles(1, 9) + ", P1 B1, STILL"},
        // After each title, the menu shows the next title's button; after the last, page 1.
        TFirstPlayCase{"AutoPlayNotSequential",
                       "auto",
                       {2, 4, 1, 5, 1},
                       "T1, P1 B2, T2, P1 B3, T4, P2 B1, T5, P2 B2, P1 B5, T1, P1 B2, STILL"},
        // The disc opens on page 1; a title then goes on as sequential play says.
        TFirstPlayCase{"MenuFirstSequentialLoop", "menu-seq-loop", {3}, "P1 B1, T3, T4, T5, T6, T7, T8, T9, T1, T2, T3, T4, T5, T6"},
        TFirstPlayCase{"MenuFirstSequential", "menu-seq", {1, 4}, "P1 B1, T1, T2, T3, T4, T5, T6, T7, T8, T9, P1 B1, T4, T5, T6"},
        TFirstPlayCase{"MenuFirstNotSequential", "menu", {4}, "P1 B1, T4, P2 B1, STILL"}),
    [](const testing::TestParamInfo<TFirstPlayCase>& I) { return std::string(I.param.Name); });

// mpv plays the disc from first play: straight into the first title, or into the menu.
TEST_F(MenuDisc, MpvPlaysTheDisc) {
    if (!test::ProgramOnPath("mpv")) ORV_MISSING((::testing::Message() << "mpv is not installed").GetString());
    for (const bool AutoPlay : {true, false}) {
        SCOPED_TRACE(AutoPlay ? "auto play" : "menu first");
        const std::string Root = Disc(AutoPlay ? "default" : "menu-seq-loop");
        // Into title 2, or the first pictures of the first menu page.
        const test::TToolResult R =
            test::RunTool({"timeout", "120", "mpv", "--no-config", "--dvd-device=" + Root, "dvd://", "--vo=null",
                           "--ao=null", "--untimed", AutoPlay ? "--frames=40" : "--frames=30"});
        EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
        EXPECT_NE((R.Out + R.Err).find("mpeg2video 720x576"), std::string::npos) << R.Out << R.Err;
    }
}
