// The title's default subtitle through the window onto the disc: two films, each with an SRT
// file of the same name, the second's default switched off in the tree; libdvdnav, playing the
// converted folder from first play, starts the first title with sub-picture stream 0 shown and
// the second with none.
#include <QAction>
#include <QMenu>

#include <dvdnav/dvdnav.h>

#include <map>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/project_tree/U_ProjectTree.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"

namespace orv {
namespace {

// libdvdnav's active sub-picture stream as each title's first cell is entered (after its
// pre-commands ran): the stream number, 0x80 set when hidden.
std::map<int, int> StartSubpictures(const std::string& Root) {
    std::map<int, int> Start;
    dvdnav_t* Nav = nullptr;
    if (dvdnav_open(&Nav, Root.c_str()) != DVDNAV_STATUS_OK || !Nav) {
        ADD_FAILURE() << "libdvdnav cannot open " << Root;
        if (Nav) dvdnav_close(Nav);
        return Start;
    }
    std::vector<std::uint8_t> Block(DVD_VIDEO_LB_LEN);
    for (int Guard = 0; Guard < 1000000; ++Guard) {
        int32_t Event = 0, Len = 0;
        if (dvdnav_get_next_block(Nav, Block.data(), &Event, &Len) != DVDNAV_STATUS_OK) {
            ADD_FAILURE() << dvdnav_err_to_string(Nav);
            break;
        }
        if (Event == DVDNAV_CELL_CHANGE && dvdnav_is_domain_vts(Nav)) {
            int32_t Title = 0, Part = 0;
            dvdnav_current_title_info(Nav, &Title, &Part);
            if (Start.count(Title)) break;  // played round once
            Start[Title] = static_cast<std::uint8_t>(dvdnav_get_active_spu_stream(Nav));
        } else if (Event == DVDNAV_STILL_FRAME) {
            dvdnav_still_skip(Nav);
        } else if (Event == DVDNAV_WAIT) {
            dvdnav_wait_skip(Nav);
        } else if (Event == DVDNAV_STOP) {
            break;
        }
    }
    dvdnav_close(Nav);
    return Start;
}

TEST(MainWindowDefaultSubtitle, TheTreesDefaultChoiceDecidesWhatEachTitleStartsWith) {
    ORV_REQUIRE_TOOL("ffmpeg");
    test::TWindowFixture F;
    F.ConversionSettings();
    std::vector<std::string> Films;
    for (const char* Name : {"Garden", "Holiday"}) {
        Films.push_back(F.Dir.file(std::string(Name) + ".avi"));
        ASSERT_TRUE(test::MakeClip(Films.back(), 2));
        test::WriteFile(F.Dir.file(std::string(Name) + ".srt"), "1\n00:00:00,200 --> 00:00:01,500\nHello, DVD\n");
    }
    auto W = F.Make({"-overwrite", "TRUE"});
    W->show();
    ASSERT_TRUE(W->Startup());
    W->AddFiles(Films);
    ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 2 && !W->Pieces().AddBusy(); }));
    // "Auto-select default subtitle" (on by default) chose each film's SRT stream.
    for (int t = 0; t < 2; ++t) EXPECT_TRUE(W->Project()[t].IsDefaultSubtitle(0, 0)) << t;

    // The second title's default switched off from its subtitle stream's context menu.
    auto* Tree = test::TreeOf(*W);
    ASSERT_NE(Tree, nullptr);
    ASSERT_EQ(W->Project()[1].friendly_name, "Holiday");
    const QModelIndex Group = Tree->Model()->GroupIndex(1, TG_SUBTITLES);
    const QModelIndex Stream = Tree->model()->index(0, 0, Tree->model()->index(1, 0, Group));
    std::unique_ptr<QMenu> Menu = Tree->BuildContextMenu(Stream);
    ASSERT_TRUE(Menu);
    QAction* Default = nullptr;
    for (QAction* A : Menu->actions())
        if (A->text() == "DVD Default subtitle") Default = A;
    ASSERT_TRUE(Default && Default->isChecked());
    Default->trigger();
    EXPECT_TRUE(W->Project()[1].NoDefaultSubtitle());
    EXPECT_TRUE(W->Project()[0].IsDefaultSubtitle(0, 0));

    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return !W->Converting() && !F.Prompts.Boxes.empty(); }, 120000));
    ASSERT_EQ(F.Prompts.Boxes.back().Text.rfind("Operation complete.", 0), 0u) << F.Prompts.Boxes.back().Text;
    const std::map<int, int> Start = StartSubpictures(F.WorkingFolder() + "/Garden");
    ASSERT_EQ(Start.size(), 2u);
    EXPECT_EQ(Start.at(1), 0);
    EXPECT_NE(Start.at(2) & 0x80, 0) << Start.at(2);
}

}  // namespace
}  // namespace orv
