// The output folder of a run: held by one run at a time, cleared of an earlier disc
// (its navigation files, VOB files and temporary files) and of nothing else.
#include "engine/files/U_OutputFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Entries(const std::string& Folder) {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Folder)) Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// A lock taken by someone else: another program holding the folder.
class TForeignLock {
public:
    explicit TForeignLock(const std::string& Folder)
        : Fd_(::open((Folder + OutputFolderLockName).c_str(), O_RDWR | O_CREAT, 0644)) {
        if (Fd_ >= 0) Locked_ = ::flock(Fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~TForeignLock() {
        if (Fd_ >= 0) ::close(Fd_);
    }
    TForeignLock(const TForeignLock&) = delete;
    TForeignLock& operator=(const TForeignLock&) = delete;
    bool Locked() const { return Locked_; }

private:
    int Fd_;
    bool Locked_ = false;
};

class OutputFolder : public ::testing::Test {
protected:
    std::string Folder() const { return Dir.str() + "VIDEO_TS/"; }
    void Put(const std::string& Name, const std::string& Bytes = "old") { test::WriteFile(Folder() + Name, Bytes); }
    test::TempDir Dir;
};

TEST_F(OutputFolder, ClaimRemovesAnEarlierDiscAndNothingElse) {
    // An earlier disc as other programs name it (any case), its temporary files, and
    // the user's own files beside it.
    for (const char* Name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_0.BUP",
                             "VTS_01_0.VOB", "VTS_01_1.VOB", "vts_02_0.ifo", "vts_02_0.bup", "vts_02_1.vob",
                             "VTS_02_9.VOB", "VTS_99_0.IFO", "Muxer.Tmp", "VIDEO_TS.IFO.tmp", "VTS_01_0.BUP.tmp"})
        Put(Name);
    const std::vector<std::string> Own = {"VIDEO_TS.IFO.bak", "VTS_00_0.IFO", "VTS_01_0.IFO.old", "VTS_01_10.VOB",
                                          "VTS_1_1.VOB",      "notes.txt",    "x.tmp"};
    for (const std::string& Name : Own) Put(Name, "mine");
    fs::create_directories(Folder() + "VTS_03_1.VOB");  // a folder is never removed
    // A link with a disc name goes; what it points to stays.
    test::WriteFile(Dir.file("elsewhere.vob"), "outside");
    fs::create_symlink(Dir.file("elsewhere.vob"), Folder() + "VTS_03_2.VOB");

    TOutputFolder F;
    std::string Error;
    ASSERT_TRUE(F.Claim(Folder(), Error)) << Error;
    std::vector<std::string> Expected = Own;
    Expected.push_back(OutputFolderLockName);
    Expected.push_back("VTS_03_1.VOB");
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Entries(Folder()), Expected);
    for (const std::string& Name : Own) EXPECT_EQ(test::ReadFile(Folder() + Name), "mine") << Name;
    EXPECT_EQ(test::ReadFile(Dir.file("elsewhere.vob")), "outside");

    // The lock file goes with the release.
    F.Release();
    EXPECT_FALSE(fs::exists(Folder() + OutputFolderLockName));
}

TEST_F(OutputFolder, SecondClaimIsRefusedUntilTheFirstIsReleased) {
    TOutputFolder First;
    std::string Error;
    ASSERT_TRUE(First.Claim(Folder(), Error)) << Error;
    // A disc the first run has written so far stays while the second is refused.
    Put("VIDEO_TS.IFO", "first");
    TOutputFolder Second;
    EXPECT_FALSE(Second.Claim(Folder(), Error));
    EXPECT_EQ(Error, Folder() + ": output folder in use");
    EXPECT_FALSE(Second.Claimed());
    EXPECT_EQ(test::ReadFile(Folder() + "VIDEO_TS.IFO"), "first");

    First.Release();
    EXPECT_TRUE(Second.Claim(Folder(), Error)) << Error;
    EXPECT_FALSE(fs::exists(Folder() + "VIDEO_TS.IFO"));
}

TEST_F(OutputFolder, LockHeldByAnotherProgramRefusesTheClaim) {
    fs::create_directories(Folder());
    Put("VTS_01_1.VOB", "theirs");
    std::string Error;
    {
        TForeignLock Other(Folder());
        ASSERT_TRUE(Other.Locked());
        TOutputFolder F;
        EXPECT_FALSE(F.Claim(Folder(), Error));
        EXPECT_EQ(Error, Folder() + ": output folder in use");
        EXPECT_EQ(test::ReadFile(Folder() + "VTS_01_1.VOB"), "theirs");
    }
    // A lock file left by a killed run is taken over.
    TOutputFolder F;
    EXPECT_TRUE(F.Claim(Folder(), Error)) << Error;
}

TEST_F(OutputFolder, LinkAtTheLockNameIsNeverFollowed) {
    fs::create_directories(Folder());
    test::WriteFile(Dir.file("outside"), "precious");
    fs::create_symlink(Dir.file("outside"), Folder() + OutputFolderLockName);
    Put("VIDEO_TS.IFO");
    TOutputFolder F;
    std::string Error;
    EXPECT_FALSE(F.Claim(Folder(), Error));
    EXPECT_NE(Error.find("Cannot lock the output folder"), std::string::npos) << Error;
    EXPECT_EQ(test::ReadFile(Dir.file("outside")), "precious");
    EXPECT_TRUE(fs::exists(Folder() + "VIDEO_TS.IFO"));
}

TEST_F(OutputFolder, MissingFolderIsMadeAndAFileInItsPlaceIsReported) {
    TOutputFolder F;
    std::string Error;
    ASSERT_TRUE(F.Claim(Dir.str() + "a/b/VIDEO_TS", Error)) << Error;
    EXPECT_EQ(F.Folder(), Dir.str() + "a/b/VIDEO_TS/");
    EXPECT_TRUE(fs::is_directory(Dir.str() + "a/b/VIDEO_TS"));

    test::WriteFile(Dir.file("file"), "x");
    TOutputFolder G;
    EXPECT_FALSE(G.Claim(Dir.file("file"), Error));
    EXPECT_EQ(Error, "Cannot create the output folder " + Dir.file("file") + "/: Not a directory");
}

// A folder the user may not write into: the message names that reason, not a "No such file or
// directory" of a later look at the name. Root writes anywhere, so the claim then runs in a
// child that has become an unprivileged user.
TEST(OutputFolderReason, AFolderWithoutWriteAccessNamesPermissionDenied) {
    test::TempDir Dir;
    const std::string ReadOnly = Dir.file("ro");
    fs::create_directories(ReadOnly);
    fs::permissions(Dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(ReadOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string Target = ReadOnly + "/film/VIDEO_TS";
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        ::close(Pipe[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        TOutputFolder F;
        std::string Error;
        const bool Claimed = F.Claim(Target, Error);
        if (Claimed) Error = "claimed";
        const ssize_t W = ::write(Pipe[1], Error.data(), Error.size());
        ::_exit(W == static_cast<ssize_t>(Error.size()) ? 0 : 3);
    }
    ::close(Pipe[1]);
    std::string Error;
    char Buf[512];
    for (ssize_t N; (N = ::read(Pipe[0], Buf, sizeof Buf)) > 0;) Error.append(Buf, static_cast<size_t>(N));
    ::close(Pipe[0]);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
    EXPECT_EQ(Error, "Cannot create the output folder " + Target + "/: Permission denied");
    EXPECT_FALSE(fs::exists(ReadOnly + "/film"));
}

TEST_F(OutputFolder, RemovingTheRunsFilesLeavesTheUsersFiles) {
    TOutputFolder F;
    std::string Error;
    ASSERT_TRUE(F.Claim(Folder(), Error)) << Error;
    for (const char* Name : {"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_02_1.VOB", "Muxer.Tmp", "VTS_01_0.IFO",
                             "VTS_01_0.BUP.tmp"})
        Put(Name, "run");
    Put("notes.txt", "mine");
    ASSERT_TRUE(F.RemoveDiscFiles(Error)) << Error;
    EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{OutputFolderLockName, "notes.txt"}));
}

}  // namespace

// A run whose input is a disc file in its own output folder would remove that input
// when it clears the folder: such inputs are found before anything is touched.
TEST(OutputFolderInputs, DiscFilesOfTheFolderItselfAreFound) {
    test::TempDir Dir;
    const std::string Out = Dir.path().string() + "/VIDEO_TS";
    fs::create_directories(Out);
    fs::create_directories(Dir.path().string() + "/other");
    struct TCase {
        std::string File;
        bool Found;
    } Cases[] = {
        {Out + "/VTS_01_1.VOB", true},
        {Out + "/vts_02_0.ifo", true},
        {Out + "/../VIDEO_TS/VIDEO_TS.IFO", true},  // the same folder under another spelling
        {Out + "/film.mkv", false},                 // a user's own file is never removed
        {Dir.path().string() + "/other/VTS_01_1.VOB", false},
    };
    for (const TCase& C : Cases) {
        const std::string Found = InputInOutputFolder(Out + "/", {Dir.path().string() + "/a.mkv", C.File});
        EXPECT_EQ(Found, C.Found ? C.File : std::string()) << C.File;
    }
    EXPECT_EQ(InputInOutputFolder(Dir.path().string() + "/missing/", std::vector<std::string>{Dir.path().string() + "/missing/VTS_01_1.VOB"}), "");
}
