// The burn rules: volume and output names, the folder a chosen one stands for, result texts,
// and which burned folders may be deleted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_Burn_Rules.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Each case pairs a folder and a menu title with the expected volume name: a non-empty title is
// used before the folder's name, trailing parts named exactly "VIDEO_TS" are passed over, and the
// result is cut to 32 characters.
TEST(BurnRules, VolumeNames) {
    struct TCase {
        std::string Folder, Title, Volume;
    };
    // Forty is longer than the 32-character limit, so the cut is tested for a folder name and for
    // a title.
    const std::string Forty(40, 'a');
    const TCase Cases[] = {
        {"/work/My film/", "", "My film"},
        {"/work/My film/VIDEO_TS/", "", "My film"},
        {"/work/My film/VIDEO_TS/VIDEO_TS", "", "My film"},
        {"/work/" + Forty + "/", "", std::string(32, 'a')},
        {"/work/x/", "Menu title", "Menu title"},
        {"/work/x/", Forty, std::string(32, 'a')},
        {"/work/video_ts/", "", "video_ts"},  // only the exact name is passed over
        {"/", "", ""},
        {"/VIDEO_TS/", "", ""},
        // 33 two-byte characters: 32 of them, none cut in two.
        {"/w/" + [] { std::string S; for (int i = 0; i < 33; ++i) S += "\xC3\xA9"; return S; }() + "/", "",
         [] { std::string S; for (int i = 0; i < 32; ++i) S += "\xC3\xA9"; return S; }()},
    };
    // The folder is streamed into the failure message so the failing case can be told apart.
    for (const auto& C : Cases) EXPECT_EQ(VolumeNameOf(C.Folder, C.Title), C.Volume) << C.Folder;
}

// A film folder holding VIDEO_TS/VIDEO_TS.IFO counts as DVD video whether the film folder or its
// VIDEO_TS is named, and both give the film folder, with a trailing "/", as the one to burn.
TEST(BurnRules, ChosenFolders) {
    test::TempDir Dir;
    fs::create_directories(Dir.file("Film/VIDEO_TS"));
    test::WriteFile(Dir.file("Film/VIDEO_TS/VIDEO_TS.IFO"), "x");
    fs::create_directories(Dir.file("Empty"));
    EXPECT_TRUE(FolderHoldsDvdVideo(Dir.file("Film")));
    EXPECT_TRUE(FolderHoldsDvdVideo(Dir.file("Film/VIDEO_TS")));
    EXPECT_FALSE(FolderHoldsDvdVideo(Dir.file("Empty")));
    EXPECT_EQ(BurnFolderOf(Dir.file("Film/VIDEO_TS")), Dir.file("Film") + "/");
    EXPECT_EQ(BurnFolderOf(Dir.file("Film")), Dir.file("Film") + "/");
    EXPECT_EQ(BurnOutputNameOf(Dir.file("Film/VIDEO_TS")), "Film");
    // A path that leaves no folder name above VIDEO_TS gets the fallback output name "Orvandel".
    EXPECT_EQ(BurnOutputNameOf("/VIDEO_TS"), "Orvandel");
    EXPECT_EQ(BurnOutputNameOf("/data/disc/"), "disc");
}

// Codes 0, 6, 16 and 17 have texts of their own, while 18 and -1 get the unknown-status text.
TEST(BurnRules, ResultTexts) {
    EXPECT_EQ(WriteResultText(0), "Write init ok - write process has started");
    EXPECT_EQ(WriteResultText(6), "Write Failed - Media is not ready to be written");
    EXPECT_EQ(WriteResultText(16), "Write Failed - write error or aborted by user");
    EXPECT_EQ(WriteResultText(17), "Writing sucessfully completed");
    EXPECT_EQ(WriteResultText(18), "Unknown write completion status");
    EXPECT_EQ(WriteResultText(-1), "Unknown write completion status");
    // A progress value of 65535 is expected to read as 100 percent.
    EXPECT_DOUBLE_EQ(BurnPercent(65535), 100.0);
}

// Root, empty or one-level paths are refused, and so are the home and working folders themselves,
// also when reached through ".." or a link, and any folder holding home; only a folder below the
// working folder may be deleted.
TEST(BurnRules, DeleteAfterBurnRefusesProtectedFolders) {
    test::TempDir Dir;
    const std::string Home = Dir.file("home"), Work = Dir.file("home/work");
    fs::create_directories(Work + "/film/VIDEO_TS");
    fs::create_symlink(Work, Dir.file("link-to-work"));
    struct TCase {
        std::string Folder;
        bool Deletable;
    };
    const TCase Cases[] = {
        {"/", false},
        {"//", false},
        {"/a", false},
        {"", false},
        {Home, false},
        {Home + "/", false},
        {Work, false},
        {Work + "/", false},
        {Work + "/film/..", false},
        {Dir.file("link-to-work"), false},  // the working folder through a link
        {Dir.file("home/.."), false},        // holds the home folder
        {Work + "/film/", true},
        {Work + "/film", true},
    };
    // The working folder and the home folder are passed after the folder being judged.
    for (const auto& C : Cases) EXPECT_EQ(BurnedFolderDeletable(C.Folder, Work, Home), C.Deletable) << C.Folder;
}

}  // namespace
}  // namespace orv
