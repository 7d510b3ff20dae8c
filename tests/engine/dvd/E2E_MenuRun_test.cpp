// The menu step of a run through the driver: an abort while the menus are encoded and a
// menu that cannot be written leave no disc and none of the run's files; titles left out
// for want of space get no menu entry.
#include <gtest/gtest.h>

#include <dvdnav/dvdnav.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/dvd/U_Menu_50.h"
#include "tests/engine/dvd/E2E_MenuSupport.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

class MenuRun : public testing::Test {
protected:
    void SetUp() override {
        Conv = std::make_unique<TConversion>();
        Conv->Driver().IfoParameters.MenuPresent = true;
    }
    void AddTitles(int Count) {
        const std::string Clip = OneSecondClip();
        for (int k = 1; k <= Count; ++k) Conv->AddInput(*Conv->AddTitle("Title " + std::to_string(k)), Clip);
    }
    std::unique_ptr<TConversion> Conv;
};

}  // namespace

// An abort while the first page is being encoded: the run ends without a disc and
// takes its title set with it.
TEST_F(MenuRun, AbortDuringTheMenusLeavesNoFiles) {
    AddTitles(1);
    AvConverter& C = Conv->Driver();
    std::atomic<bool> InMenus{false};
    C.OnTitleset = [&](TObject*, int N) { InMenus = N == 0; };
    C.OnVideoFormat = [&](TObject*, int, int, int, int, int) {
        if (InMenus) C.Abort();
    };
    EXPECT_FALSE(Conv->Run());
    EXPECT_TRUE(InMenus);
    EXPECT_EQ(FolderEntries(Conv->VideoTs()), std::vector<std::string>{}) << Conv->Log();
    EXPECT_NE(Conv->Log().find("were removed"), std::string::npos) << Conv->Log();
}

// The menu file cannot be written (a folder has its name): the run fails, says why, and
// removes the title set it had written.
TEST_F(MenuRun, MenuThatCannotBeWrittenFailsTheRun) {
    AddTitles(1);
    fs::create_directories(Conv->VideoTs() + "VIDEO_TS.VOB");
    EXPECT_FALSE(Conv->Run());
    const std::string Log = Conv->Log();
    EXPECT_NE(Log.find("E The menus could not be encoded"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("Exception"), std::string::npos) << Log;
    EXPECT_EQ(FolderEntries(Conv->VideoTs()), std::vector<std::string>{"VIDEO_TS.VOB"}) << Log;
}

// A target too small for more than the first title: the disc and its menu hold that
// title alone. The menus come first, for every title, in the disc's standard and 4:3,
// and again for the one title that fits; every picture of theirs is offered to the
// preview.
TEST_F(MenuRun, TitlesLeftOutGetNoEntry) {
    AddTitles(3);
    AvConverter& C = Conv->Driver();
    C.TargetSize = 200 * 1024;
    std::mutex M;
    std::vector<int> Titlesets;
    std::vector<std::string> MenuFormats;
    int MenuPictures = 0;
    auto InMenus = [&] { return !Titlesets.empty() && Titlesets.back() == 0; };
    C.PreviewEnabled = true;
    C.OnTitleset = [&](TObject*, int N) {
        std::lock_guard<std::mutex> G(M);
        Titlesets.push_back(N);
    };
    C.OnVideoFormat = [&](TObject*, int W, int H, int Num, int Den, int Rate) {
        std::lock_guard<std::mutex> G(M);
        if (InMenus())
            MenuFormats.push_back(std::to_string(W) + "x" + std::to_string(H) + " " + std::to_string(Num) + ":" +
                                  std::to_string(Den) + " " + std::to_string(Rate));
    };
    C.OnPreviewFrame = [&](TObject*, const AVFrame*) {
        std::lock_guard<std::mutex> G(M);
        if (InMenus()) ++MenuPictures;
    };
    ASSERT_TRUE(Conv->Run()) << Conv->Log();
    // The menu encoded again for the one title replaced the first one whole.
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(Conv->VideoTs() + "VIDEO_TS.VOB")), C.MenuVobus->BytesWritten);
    EXPECT_EQ(Titlesets, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(MenuFormats, (std::vector<std::string>{"720x576 4:3 25", "720x576 4:3 25"}));
    EXPECT_EQ(MenuPictures, 500);
    EXPECT_NE(Conv->Log().find("2 title(s) left out"), std::string::npos) << Conv->Log();
    EXPECT_EQ(Conv->Driver().Menus->EntryCount(), 1);
    EXPECT_EQ(DvdreadComplaints(Conv->Root(), 1), "");
    {
        const structtest::TDvdreadView View(Conv->Root(), 0);
        ASSERT_NE(View.Vmg(), nullptr);
        EXPECT_EQ(View.Vmg()->tt_srpt->nr_of_srpts, 1);
        // Title-menu entry, one page, one launcher, the switch and the sequencer.
        EXPECT_EQ(View.Vmg()->pgci_ut->lu[0].pgcit->nr_of_pgci_srp, 5);
    }
    TMenuPlayer Player(Conv->Root());
    ASSERT_EQ(Player.Next(), "T1");
    ASSERT_TRUE(Player.MenuCall(DVD_MENU_Title));
    EXPECT_EQ(Player.Next(), "P1 B1");
    EXPECT_EQ(Player.Buttons(), 1);
    ASSERT_TRUE(Player.Press(1));
    EXPECT_EQ(Player.Play(2), "T1, T1");
    EXPECT_EQ(Player.Log(), "");
}

// The menu counts in the target: two titles of a detailed picture, whose video would
// take more than the target leaves them, and the menu land within the target, measured on
// the folder's files, and libdvdread reads the disc.
TEST_F(MenuRun, MenuCountsInTheTarget) {
    const std::string Detailed = MadeClip(
        "menu_detail_3s.mkv", {"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=3", "-c:v", "ffv1"});
    for (int k = 1; k <= 2; ++k) Conv->AddInput(*Conv->AddTitle("Title " + std::to_string(k)), Detailed);
    AvConverter& C = Conv->Driver();
    // The menu takes about 2.4 MB (ten seconds of its page), which leaves the titles about
    // 1.8 Mbit/s; without it they would take 3.8 MB.
    C.TargetSize = 15 * 256 * 1024;
    ASSERT_TRUE(Conv->Run()) << Conv->Log();
    std::int64_t Bytes = 0, Menu = 0;
    for (const auto& E : fs::directory_iterator(Conv->VideoTs())) {
        Bytes += static_cast<std::int64_t>(E.file_size());
        if (E.path().filename() == "VIDEO_TS.VOB") Menu = static_cast<std::int64_t>(E.file_size());
    }
    EXPECT_GT(Menu, 0);
    EXPECT_LE(Bytes, C.TargetSize) << "menu " << Menu << "\n" << Conv->Log();
    // Most of what the menu leaves goes to the titles.
    EXPECT_GT(Bytes, C.TargetSize * 3 / 4) << "menu " << Menu;
    EXPECT_EQ(Conv->Log().find("more than the target size"), std::string::npos) << Conv->Log();
    EXPECT_EQ(Conv->Log().find("left out"), std::string::npos) << Conv->Log();
    EXPECT_EQ(DvdreadComplaints(Conv->Root(), 2), "");
}
