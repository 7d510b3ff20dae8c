// VIDEO_TS renamed away and replaced by a symbolic link to another folder while a run writes:
// every later file of the run (VOB parts, menu VOB, "Muxer.Tmp", IFO and BUP files with their
// temporaries, the lock file) is made and removed in the folder the run opened, and the
// clean-up of a run that fails removes nothing where the link points. Judged by the file
// system (what the other folder holds afterwards) and by libdvdread (the moved folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/files/U_OutputFolder.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

// When the link is put in: at the start of the menus, at the start of the first title set,
// or in the middle of the first title set's pictures; and whether the run then succeeds.
enum class TWhen { Menus, FirstTitle, MidTitle };
struct TSwapCase {
    const char* Name;
    TWhen When;
    bool Menu;
    bool Abort;  // aborted at the second title set: the clean-up of a failed run
};

class SwappedOutputFolder : public ::testing::TestWithParam<TSwapCase> {};

// The names a run writes or removes, as precious files of the user's in the other folder.
const std::vector<std::string> Precious = {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO",
                                           "VTS_01_0.BUP", "VTS_01_1.VOB", "VTS_01_0.IFO.tmp", "VIDEO_TS.IFO.tmp",
                                           "Muxer.Tmp", OutputFolderLockName};

std::map<std::string, std::string> Contents(const std::string& Folder) {
    std::map<std::string, std::string> Out;
    for (const auto& E : fs::directory_iterator(Folder))
        Out[E.path().filename().string()] = fs::is_symlink(E.symlink_status()) ? "(link)" : test::ReadFile(E.path());
    return Out;
}

TEST_P(SwappedOutputFolder, NoWriteAndNoRemovalLeavesTheFolderTheRunOpened) {
    const TSwapCase& Case = GetParam();
    TConversion Conv;
    AvConverter& C = Conv.Driver();
    C.IfoParameters.MenuPresent = Case.Menu;
    const std::string Clip1 = Case.When == TWhen::MidTitle ? Clip("long.mkv") : Clip("pal.mkv");
    Conv.AddInput(*Conv.AddTitle("first"), Clip1);
    if (Case.Abort) Conv.AddInput(*Conv.AddTitle("second"), Clip("pal.mkv"));

    const test::TempDir Other;
    fs::create_directories(Other.file("VIDEO_TS"));
    std::map<std::string, std::string> Before;
    for (const std::string& N : Precious) {
        test::WriteFile(Other.file("VIDEO_TS/" + N), "precious " + N);
        Before[N] = "precious " + N;
    }
    const std::string Own = Conv.Root() + "/VIDEO_TS";
    const std::string Moved = Conv.Root() + "/moved";
    bool Swapped = false;
    auto Swap = [&] {
        if (Swapped) return;
        Swapped = true;
        fs::create_directory(Moved);
        fs::rename(Own, Moved + "/VIDEO_TS");
        fs::create_directory_symlink(Other.file("VIDEO_TS"), Own);
    };
    C.OnTitleset = [&](TObject*, int N) {
        if ((N == 0 && Case.When == TWhen::Menus) || (N == 1 && Case.When == TWhen::FirstTitle)) Swap();
        if (N == 2 && Case.Abort) C.Abort();
    };
    if (Case.When == TWhen::MidTitle) {
        Conv.Start(20);
        Conv.WaitHeld();
        Swap();
        Conv.Release();
        Conv.WaitFinished();
    } else {
        Conv.Run();
    }
    ASSERT_TRUE(Swapped) << Conv.Log();
    EXPECT_EQ(C.Succeeded.load(), !Case.Abort) << Conv.Log();

    // Nothing written, made or removed where the link points.
    EXPECT_EQ(Contents(Other.file("VIDEO_TS")), Before);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Own)));

    // The run's files are in the folder it opened, now under its new name; the lock is gone.
    const std::string Held = Moved + "/VIDEO_TS/";
    std::vector<std::string> Expected;
    if (!Case.Abort) {
        Expected = {"VIDEO_TS.BUP", "VIDEO_TS.IFO"};
        if (Case.Menu) Expected.push_back("VIDEO_TS.VOB");
        for (const char* N : {"VTS_01_0.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB"}) Expected.push_back(N);
    }
    EXPECT_EQ(FolderEntries(Held), Expected);
    if (!Case.Abort) {
        EXPECT_EQ(DvdreadComplaints(Moved, 1), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SwappedOutputFolder,
    ::testing::Values(TSwapCase{"AtTheMenus", TWhen::Menus, true, false},
                      TSwapCase{"AtTheMenusThenAborted", TWhen::Menus, true, true},
                      TSwapCase{"AtTheFirstTitle", TWhen::FirstTitle, false, false},
                      TSwapCase{"AtTheFirstTitleThenAborted", TWhen::FirstTitle, false, true},
                      TSwapCase{"MidTitle", TWhen::MidTitle, false, false},
                      TSwapCase{"MidTitleWithMenuThenAborted", TWhen::MidTitle, true, true}),
    [](const ::testing::TestParamInfo<TSwapCase>& I) { return std::string(I.param.Name); });

}  // namespace
