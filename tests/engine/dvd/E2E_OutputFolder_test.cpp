// The output folder over a run's whole life: a second run into it is refused while the
// first holds it, an earlier disc in it is gone before anything is written (so a run
// that fails leaves no disc behind, only the user's own files), and links planted in it
// under the names of the run's temporary files are never written through.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/U_OutputFolder.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/DamagedMedia.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

// True when libdvdread opens the folder's video manager: the folder is taken for a disc.
bool TakenForADisc(const std::string& Root) {
    bool Open = false;
    DvdreadComplaints(Root, 0, &Open);
    return Open;
}

// A disc of two titles in its own folder, with a file of the user's beside it.
class OldDisc {
public:
    OldDisc() {
        Conv.AddInput(*Conv.AddTitle("one"), Clip("pal.mkv"));
        Conv.AddInput(*Conv.AddTitle("two"), Clip("pal.mkv"));
        Made = Conv.Run();
        test::WriteFile(Conv.VideoTs() + "notes.txt", "mine");
    }
    TConversion Conv;
    bool Made = false;
};

TEST(OutputFolderOfARun, SecondRunIsRefusedWhileTheFirstHoldsTheFolder) {
    TConversion First;
    First.AddInput(*First.AddTitle("long"), Clip("long.mkv"));
    First.Start(20);
    First.WaitHeld();
    ASSERT_EQ(First.Frames(), 20) << First.Log();

    TConversion Second;
    Second.Driver().OutputFiles.SetPath(First.VideoTs());
    Second.AddInput(*Second.AddTitle("pal"), Clip("pal.mkv"));
    EXPECT_FALSE(Second.Run());
    EXPECT_NE(Second.Log().find("E " + First.VideoTs() + ": output folder in use"), std::string::npos)
        << Second.Log();
    EXPECT_EQ(Second.Frames(), 0);
    EXPECT_EQ(Second.Finishes(), 1);

    First.Release();
    First.WaitFinished();
    ASSERT_TRUE(First.Driver().Succeeded.load()) << First.Log();
    // The folder holds the first run's disc, every sector of its VOB where its IFO says.
    bool AllOpen = false;
    EXPECT_EQ(DvdreadComplaints(First.Root(), 1, &AllOpen), "");
    EXPECT_TRUE(AllOpen);
    TNavPlay Play = PlayFromFirstPlay(First.Root());
    EXPECT_EQ(Play.Error, "");
    EXPECT_EQ(Play.TitleSectors[1], VobSectors(First.VideoTs(), 1));
    EXPECT_EQ(FolderEntries(First.VideoTs()), (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.BUP",
                                                                   "VTS_01_0.IFO", "VTS_01_1.VOB"}));
}

TEST(OutputFolderOfARun, DvdconvertIsRefusedWhileAnotherProgramHoldsTheFolder) {
    if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    OldDisc Old;
    ASSERT_TRUE(Old.Made) << Old.Conv.Log();
    const std::vector<std::string> Before = FolderEntries(Old.Conv.VideoTs());
    {
        const int Fd = ::open((Old.Conv.VideoTs() + OutputFolderLockName).c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(Fd, 0);
        ASSERT_EQ(::flock(Fd, LOCK_EX | LOCK_NB), 0);
        const test::TToolResult R = test::RunTool({DvdconvertPath(), "--no-menu", "-o", Old.Conv.Root(), Clip("pal.mkv")});
        ::close(Fd);
        EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
        // The reason is an error: on the standard error, not among the progress lines.
        EXPECT_NE(R.Err.find("error: "), std::string::npos) << R.Out << R.Err;
        EXPECT_NE(R.Err.find("output folder in use"), std::string::npos) << R.Out << R.Err;
        EXPECT_NE(R.Err.find("Conversion failed"), std::string::npos) << R.Err;
        EXPECT_EQ(R.Out.find("output folder in use"), std::string::npos) << R.Out;
        EXPECT_EQ(R.Out.find("Encoding frame"), std::string::npos) << R.Out;
    }
    // The old disc was left as it was.
    std::vector<std::string> Expected = Before;
    Expected.insert(Expected.begin(), OutputFolderLockName);
    EXPECT_EQ(FolderEntries(Old.Conv.VideoTs()), Expected);
    std::string Error;
    EXPECT_EQ(LsdvdTitles(Old.Conv.Root(), &Error).size(), 2u) << Error;

    // Once the folder is free the tool writes its disc, and gives the folder back.
    const test::TToolResult R = test::RunTool({DvdconvertPath(), "--no-menu", "-o", Old.Conv.Root(), Clip("pal.mkv")});
    EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_FALSE(fs::exists(Old.Conv.VideoTs() + OutputFolderLockName));
}

// A run that makes no DVD over an earlier disc: aborted in its first title, or after
// its first title set was complete.
class FailedRunOverAnOldDisc : public ::testing::TestWithParam<int> {};

TEST_P(FailedRunOverAnOldDisc, LeavesNoDiscButTheUsersFiles) {
    const int AbortInTitle = GetParam();
    OldDisc Old;
    ASSERT_TRUE(Old.Made) << Old.Conv.Log();
    ASSERT_TRUE(TakenForADisc(Old.Conv.Root()));

    TConversion New;
    AvConverter& C = New.Driver();
    C.OutputFiles.SetPath(Old.Conv.VideoTs());
    New.AddInput(*New.AddTitle("first"), Clip("long.mkv"));
    New.AddInput(*New.AddTitle("second"), Clip("pal.mkv"));
    if (AbortInTitle == 1) {
        // Aborted while writing: its title was partly written over the old one's VOB.
        New.Start(20);
        New.WaitHeld();
        C.Abort();
        New.Release();
        New.WaitFinished();
    } else {
        C.OnTitleset = [&C](TObject*, int N) {
            if (N == 2) C.Abort();
        };
        New.Run();
    }
    EXPECT_FALSE(C.Succeeded.load()) << New.Log();

    std::string Error;
    EXPECT_TRUE(LsdvdTitles(Old.Conv.Root(), &Error).empty());
    EXPECT_NE(Error, "");
    EXPECT_FALSE(TakenForADisc(Old.Conv.Root()));
    EXPECT_EQ(FolderEntries(Old.Conv.VideoTs()), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(test::ReadFile(Old.Conv.VideoTs() + "notes.txt"), "mine");
}

INSTANTIATE_TEST_SUITE_P(Aborts, FailedRunOverAnOldDisc, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& I) {
                             return I.param == 1 ? std::string("InTheFirstTitle") : std::string("AtTheSecondTitle");
                         });

TEST(OutputFolderOfARun, ShorterDiscReplacesAnOldOneWhole) {
    OldDisc Old;
    ASSERT_TRUE(Old.Made) << Old.Conv.Log();
    TConversion New;
    New.Driver().OutputFiles.SetPath(Old.Conv.VideoTs());
    New.AddInput(*New.AddTitle("only"), Clip("ntsc.mkv"));
    ASSERT_TRUE(New.Run()) << New.Log();
    EXPECT_EQ(FolderEntries(Old.Conv.VideoTs()), (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.BUP",
                                                                       "VTS_01_0.IFO", "VTS_01_1.VOB", "notes.txt"}));
    std::string Error;
    const auto Titles = LsdvdTitles(Old.Conv.Root(), &Error);
    ASSERT_EQ(Titles.size(), 1u) << Error;
    EXPECT_EQ(LsdvdValue(Titles[0], "format"), "NTSC");
    EXPECT_EQ(DvdreadComplaints(Old.Conv.Root(), 1), "");
}

TEST(OutputFolderOfARun, LinksPlantedUnderTemporaryNamesAreNeverWrittenThrough) {
    TConversion Conv;
    Conv.AddInput(*Conv.AddTitle("pal"), Clip("pal.mkv"));
    const test::TempDir Elsewhere;
    const std::vector<std::string> Names = {"Muxer.Tmp", "VTS_01_0.IFO.tmp", "VTS_01_0.BUP.tmp", "VIDEO_TS.IFO.tmp",
                                            "VIDEO_TS.BUP.tmp"};
    for (const std::string& N : Names) test::WriteFile(Elsewhere.file(N), "precious " + N);
    // Planted once the run holds the folder, before any of these files is made.
    Conv.Driver().OnTitleset = [&](TObject*, int) {
        for (const std::string& N : Names) fs::create_symlink(Elsewhere.file(N), Conv.VideoTs() + N);
    };
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    for (const std::string& N : Names) {
        EXPECT_TRUE(test::ReadFile(Elsewhere.file(N)) == "precious " + N) << N << " was written through";
        EXPECT_FALSE(fs::exists(fs::symlink_status(Conv.VideoTs() + N))) << N;
    }
    EXPECT_EQ(DvdreadComplaints(Conv.Root(), 1), "");
}

// A disc folder or a VIDEO_TS folder that is a symbolic link is refused with the reason, as
// linked output files are: nothing is written or removed where it points.
TEST(OutputFolderOfARun, LinkedFoldersAreRefused) {
    for (const bool DiscFolderLinked : {true, false}) {
        SCOPED_TRACE(DiscFolderLinked ? "disc folder" : "VIDEO_TS");
        TConversion Conv;
        Conv.AddInput(*Conv.AddTitle("pal"), Clip("pal.mkv"));
        const test::TempDir Elsewhere;
        fs::create_directories(Elsewhere.file("VIDEO_TS"));
        test::WriteFile(Elsewhere.file("VIDEO_TS/VIDEO_TS.IFO"), "precious");
        const std::string Disc = Conv.Root() + "/disc";
        if (DiscFolderLinked) {
            fs::create_directory_symlink(Elsewhere.path(), Disc);
        } else {
            fs::create_directories(Disc);
            fs::create_directory_symlink(Elsewhere.file("VIDEO_TS"), Disc + "/VIDEO_TS");
        }
        Conv.Driver().OutputFiles.SetPath(Disc + "/VIDEO_TS/");
        EXPECT_FALSE(Conv.Run());
        EXPECT_NE(Conv.Log().find("it is a symbolic link"), std::string::npos) << Conv.Log();
        EXPECT_EQ(test::ReadFile(Elsewhere.file("VIDEO_TS/VIDEO_TS.IFO")), "precious");
        std::vector<std::string> Left;
        for (const auto& E : fs::directory_iterator(Elsewhere.file("VIDEO_TS"))) Left.push_back(E.path().filename());
        EXPECT_EQ(Left, std::vector<std::string>{"VIDEO_TS.IFO"});
    }
}

// A dvdconvert run that fails (an input of which not one picture decodes, or a folder another
// program holds) removes the folders it made, its new folders above the disc folder too, and
// never one that was there before the run. The disc folder lies deep (near the longest path):
// the run opens its folder once and works inside it.
TEST(OutputFolderOfARun, AFailedDvdconvertRunRemovesTheFoldersItMadeAndNoOther) {
    if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    const test::TempDir Dir;
    std::string Long = Dir.file("long");
    while (Long.size() < 4080 - 201) Long += "/" + std::string(200, 'd');
    Long += "/" + std::string(4080 - Long.size() - 1, 'e');
    const std::string Held = Dir.file("held");
    std::string Broken;
    try {
        Broken = test::NoPicturesTs(Dir.str());
    } catch (const std::exception& E) {
        ORV_MISSING(E.what());
    }
    const struct {
        const char* What;
        std::string Disc;
        std::vector<std::string> Before;  // folders there before the run, below Dir
        std::vector<std::string> Left;    // what is left of Disc and its folders
    } Cases[] = {
        {"new folders", Long, {}, {}},
        {"an existing disc folder", Long, {Long.substr(Dir.path().string().size() + 1)}, {""}},
        {"an existing disc folder with AUDIO_TS",
         Long,
         {Long.substr(Dir.path().string().size() + 1) + "/AUDIO_TS"},
         {"", "/AUDIO_TS"}},
        {"a folder another program holds", Held, {"held/VIDEO_TS"}, {"", "/VIDEO_TS"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        fs::remove_all(Dir.file("long"));
        fs::remove_all(Held);
        for (const std::string& F : C.Before) fs::create_directories(Dir.file(F));
        const int Fd = ::open((Held + "/VIDEO_TS/" + OutputFolderLockName).c_str(), O_RDWR | O_CREAT, 0644);
        if (Fd >= 0) {
            ASSERT_EQ(::flock(Fd, LOCK_EX | LOCK_NB), 0);
        }
        const test::TToolResult R =
            test::RunTool({DvdconvertPath(), "--no-menu", "-o", C.Disc, C.Disc == Held ? Clip("pal.mkv") : Broken});
        if (Fd >= 0) ::close(Fd);
        EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
        EXPECT_NE(R.Err.find("Conversion failed"), std::string::npos) << R.Err;
        std::vector<std::string> Left;
        for (const char* Name : {"", "/VIDEO_TS", "/AUDIO_TS"})
            if (fs::exists(C.Disc + Name)) Left.push_back(Name);
        EXPECT_EQ(Left, C.Left);
        // Nothing of the new folders above the disc folder is left either.
        if (C.Before.empty()) {
            EXPECT_FALSE(fs::exists(Dir.file("long")));
        }
    }
}

}  // namespace
