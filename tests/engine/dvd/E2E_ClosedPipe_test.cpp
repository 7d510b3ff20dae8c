// dvdconvert with its output going into a pipe whose reader quits (`dvdconvert ... | head -n 3`)
// or with an output closed from the start: the words are lost, the run is not. It ends with 0
// and a disc that libdvdread opens, its lock and temporary files gone; a closed standard
// output never lets a file of the run take its number.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace orv::e2e {
namespace {

// What becomes of one of the tool's outputs.
enum class TEnd {
    Kept,       // a pipe read to its end
    AtOnce,     // a pipe whose reader closes before the tool writes
    After3,     // a pipe whose reader takes three lines, then closes
    NotOpen,    // the descriptor is closed when the tool starts
};

struct TCase {
    const char* Name;
    TEnd Out, Err;
};

// Reads three lines from Fd (or less, when it ends first).
void ReadLines(int Fd, int Lines) {
    char C;
    while (Lines > 0 && ::read(Fd, &C, 1) == 1)
        if (C == '\n') --Lines;
}

// Reads Fd to its end.
void Drain(int Fd) {
    char Buf[4096];
    while (::read(Fd, Buf, sizeof Buf) > 0) {
    }
}

// Runs Args with the two outputs ended as the case says; the exit code (128 + the signal for
// a tool ended by a signal).
int RunWithEnds(const std::vector<std::string>& Args, TEnd Out, TEnd Err) {
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    int Pipes[2][2] = {{-1, -1}, {-1, -1}};
    const TEnd Ends[2] = {Out, Err};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    for (int k = 0; k < 2; ++k) {
        const int Fd = k + 1;
        if (Ends[k] == TEnd::NotOpen) {
            posix_spawn_file_actions_addclose(&Actions, Fd);
            continue;
        }
        EXPECT_EQ(::pipe2(Pipes[k], O_CLOEXEC), 0);
        posix_spawn_file_actions_adddup2(&Actions, Pipes[k][1], Fd);
    }
    // The child starts as a shell starts it: SIGPIPE at its default.
    posix_spawnattr_t Attr;
    posix_spawnattr_init(&Attr);
    sigset_t Default;
    sigemptyset(&Default);
    sigaddset(&Default, SIGPIPE);
    posix_spawnattr_setsigdefault(&Attr, &Default);
    posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF);
    pid_t Pid = -1;
    const int Rc = posix_spawn(&Pid, Argv[0], &Actions, &Attr, Argv.data(), environ);
    posix_spawnattr_destroy(&Attr);
    posix_spawn_file_actions_destroy(&Actions);
    for (auto& P : Pipes)
        if (P[1] >= 0) ::close(P[1]);
    if (Rc != 0) return -1;
    for (int k = 0; k < 2; ++k) {
        if (Pipes[k][0] < 0) continue;
        if (Ends[k] == TEnd::AtOnce) ::close(Pipes[k][0]), Pipes[k][0] = -1;
    }
    for (int k = 0; k < 2; ++k) {
        if (Pipes[k][0] < 0) continue;
        if (Ends[k] == TEnd::After3) {
            ReadLines(Pipes[k][0], 3);
            ::close(Pipes[k][0]);
            Pipes[k][0] = -1;
        }
    }
    for (auto& P : Pipes)
        if (P[0] >= 0) {
            Drain(P[0]);
            ::close(P[0]);
        }
    int Status = 0;
    while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(Status)) return WEXITSTATUS(Status);
    if (WIFSIGNALED(Status)) return 128 + WTERMSIG(Status);
    return -1;
}

TEST(ClosedPipeTool, LosesWordsNeverTheDisc) {
    if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    const std::string Film = Clip("pal.mkv");
    const TCase Cases[] = {
        {"stdout closed at once", TEnd::AtOnce, TEnd::Kept},
        {"stdout after three lines", TEnd::After3, TEnd::Kept},
        {"stderr closed at once", TEnd::Kept, TEnd::AtOnce},
        {"both closed at once", TEnd::AtOnce, TEnd::AtOnce},
        {"stdout not open", TEnd::NotOpen, TEnd::Kept},
        {"both not open", TEnd::NotOpen, TEnd::NotOpen},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const test::TempDir Dir;
        const std::string Root = Dir.file("disc");
        EXPECT_EQ(RunWithEnds({DvdconvertPath(), "-o", Root, Film}, C.Out, C.Err), 0);
        bool AllOpen = false;
        EXPECT_EQ(DvdreadComplaints(Root, 1, &AllOpen), "");
        EXPECT_TRUE(AllOpen);
        // Nothing of the run is left beside the disc; no file took the output's place.
        for (const std::string& Name : FolderEntries(Root + "/VIDEO_TS/")) {
            EXPECT_TRUE(Name.rfind("VIDEO_TS.", 0) == 0 || Name.rfind("VTS_01_", 0) == 0) << Name;
            EXPECT_EQ(Name.find(".tmp"), std::string::npos) << Name;
        }
        for (const std::string& Name : FolderEntries(Root + "/")) EXPECT_NE(Name, ".Orvandel.lock");
    }
}

}  // namespace
}  // namespace orv::e2e
