// A burn killed outright leaves its part file beside the target; the next burn of that target
// removes it, says so, and writes the image. Only part files of that target's name go: not one
// of another target, not a link named like one (nor what it points to), not one whose name this
// program never gives, not one another user owns, and not the part file of a burn that still
// runs in another process.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hwe/Hwe_Api.h"
#include "hwe/Hwe_PartFile.h"
#include "tests/hwe/HweTestEngine.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"

extern char** environ;

using namespace orv::test;
namespace fs = std::filesystem;

namespace {

// hwe_burn_helper burning Source to Target in a process of its own.
class TBurnProcess {
public:
    TBurnProcess(const std::string& Target, const std::string& Source) {
        int Pipe[2];
        if (::pipe2(Pipe, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
        std::vector<std::string> Args = {ORV_HWE_BURN_HELPER, Target, Source};
        std::vector<char*> Argv;
        for (auto& A : Args) Argv.push_back(A.data());
        Argv.push_back(nullptr);
        if (posix_spawn(&pid_, Argv[0], &Actions, nullptr, Argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&Actions);
        ::close(Pipe[1]);
        out_ = Pipe[0];
    }
    ~TBurnProcess() {
        Kill();
        if (out_ >= 0) ::close(out_);
    }
    // True once the helper said it writes (false when it ended or said nothing for two minutes).
    bool WaitWriting() {
        std::string Got;
        for (int Polls = 0; Polls < 120 && pid_ > 0; ++Polls) {
            pollfd P{out_, POLLIN, 0};
            if (::poll(&P, 1, 1000) <= 0) continue;
            char Buffer[256];
            const ssize_t N = ::read(out_, Buffer, sizeof Buffer);
            if (N <= 0) return false;
            Got.append(Buffer, static_cast<size_t>(N));
            if (Got.find("writing\n") != std::string::npos) return true;
        }
        return false;
    }
    // SIGKILL, and the process reaped: it held no lock any more once this returns.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int Status = 0;
        ::waitpid(pid_, &Status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

std::set<std::string> Names(const std::string& Folder) {
    std::set<std::string> Out;
    for (const auto& E : fs::directory_iterator(Folder)) Out.insert(E.path().filename().string());
    return Out;
}

std::vector<std::string> PartsOf(const std::string& Folder, const std::string& Target) {
    std::vector<std::string> Out;
    for (const auto& Name : Names(Folder))
        if (hwe::IsPartFileOf(Name, Target)) Out.push_back(Name);
    return Out;
}

TEST(HwePartFile, TheNamesOfATargetsPartFiles) {
    struct TCase {
        const char* Name;
        bool Part;
    };
    const TCase Cases[] = {
        {".disc.iso.0123abcd.part", true},   {".disc.iso.0123ABCD.part", false}, {".disc.iso.0123abc.part", false},
        {".disc.iso.0123abcde.part", false}, {"disc.iso.0123abcd.part", false},  {".disc.iso.0123abcd.parts", false},
        {".disc.iso2.0123abcd.part", false}, {".disc.0123abcd.part", false},     {".disc.iso.0123abcg.part", false},
    };
    for (const TCase& C : Cases) EXPECT_EQ(hwe::IsPartFileOf(C.Name, "disc.iso"), C.Part) << C.Name;
}

// A burn killed with SIGKILL while it writes, then its neighbours, then a burn of the same target.
TEST(HwePartFile, TheNextBurnRemovesThePartFilesAKilledBurnLeftAndOnlyThose) {
    TempDir Dir;
    const std::string Folder = Dir.file("out");
    fs::create_directories(Folder);
    const std::string Target = Folder + "/disc.iso";
    const std::string Source = MakeFilledImage(Dir.file("first.iso"), 16, 'a');
    const std::string Second = MakeFilledImage(Dir.file("second.iso"), 2, 'b');

    // A burn of the same target that still runs in another process: its part file is locked.
    TBurnProcess Live(Target, Source);
    ASSERT_TRUE(Live.WaitWriting());
    const std::vector<std::string> LiveParts = PartsOf(Folder, "disc.iso");
    ASSERT_EQ(LiveParts.size(), 1u);
    const std::string LivePart = LiveParts[0];

    // The killed burn (it started beside the live one and left its part file alone): its own
    // part file stays.
    std::string KilledPart;
    {
        TBurnProcess Killed(Target, Source);
        ASSERT_TRUE(Killed.WaitWriting());
        Killed.Kill();
        for (const auto& Name : PartsOf(Folder, "disc.iso"))
            if (Name != LivePart) KilledPart = Name;
    }
    ASSERT_FALSE(KilledPart.empty());
    ASSERT_EQ(PartsOf(Folder, "disc.iso").size(), 2u);
    EXPECT_GT(fs::file_size(Folder + "/" + KilledPart), 0u);

    // The neighbours.
    struct TNeighbour {
        const char* What;
        std::string Name;
        bool Removed;
    };
    std::vector<TNeighbour> Neighbours = {
        {"the killed burn's part file", KilledPart, true},
        {"a second stale part file", ".disc.iso.0badf00d.part", true},
        {"the part file of the burn still running", LivePart, false},
        {"a part file of another target", ".other.iso.12345678.part", false},
        {"a name this program never gives", ".disc.iso.0BADF00D.part", false},
        {"a link named like a part file", ".disc.iso.feedf00d.part", false},
    };
    WriteFile(Folder + "/.disc.iso.0badf00d.part", std::string(5000, 's'));
    WriteFile(Folder + "/.other.iso.12345678.part", "other");
    WriteFile(Folder + "/.disc.iso.0BADF00D.part", "upper");
    WriteFile(Dir.file("victim.bin"), "keep me");
    fs::create_symlink(Dir.file("victim.bin"), Folder + "/.disc.iso.feedf00d.part");
    // A stale part file that another user owns (not locked, named exactly so): its owner's, not
    // ours to remove. Giving a file away needs root (or CAP_CHOWN); without it the row is left
    // out, the other rows still run, and the test is skipped at its end (failed under CI=true).
    const std::string Foreign = ".disc.iso.0000beef.part";
    WriteFile(Folder + "/" + Foreign, "another user's");
    const bool GivenAway = ::chown((Folder + "/" + Foreign).c_str(), 65534, 65534) == 0 && ::geteuid() != 65534;
    if (GivenAway)
        Neighbours.push_back({"a stale part file another user owns", Foreign, false});
    else
        fs::remove(Folder + "/" + Foreign);

    int32_t Result = -1;
    std::string Messages;
    {
        TEngine E(Target);
        Hwe_SetDontAutoEject(E.Handle, -1);
        Hwe_StartIsoWriting(E.Handle, Second.c_str());
        Result = E.Events.WaitFinished();
        Messages = E.Events.AllMessages();
    }
    ASSERT_EQ(Result, HweResOk) << Messages;
    EXPECT_EQ(ReadFile(Target).substr(0, 2 << 20), ReadFile(Second));
    const std::set<std::string> After = Names(Folder);
    for (const TNeighbour& N : Neighbours) {
        SCOPED_TRACE(N.What);
        EXPECT_EQ(After.count(N.Name) == 0, N.Removed);
        const std::string Said = "Info: Removed the part file " + Folder + "/" + N.Name +
                                 " that an earlier burn of " + Target + " left behind";
        EXPECT_EQ(Messages.find(Said) != std::string::npos, N.Removed) << Messages;
    }
    EXPECT_TRUE(fs::is_symlink(Folder + "/.disc.iso.feedf00d.part"));
    EXPECT_EQ(ReadFile(Dir.file("victim.bin")), "keep me");
    if (GivenAway) {
        EXPECT_EQ(ReadFile(Folder + "/" + Foreign), "another user's");
    }

    // Once that burn is killed too, the next burn removes its part file as well.
    Live.Kill();
    {
        TEngine E(Target);
        Hwe_SetDontAutoEject(E.Handle, -1);
        Hwe_SetReplaceImage(E.Handle, -1);
        Hwe_StartIsoWriting(E.Handle, Second.c_str());
        ASSERT_EQ(E.Events.WaitFinished(), HweResOk) << E.Events.AllMessages();
        EXPECT_NE(E.Events.AllMessages().find("Info: Removed the part file " + Folder + "/" + LivePart),
                  std::string::npos)
            << E.Events.AllMessages();
    }
    // Only the link (and the other user's file) is left of what is named like a part file of
    // the target.
    std::vector<std::string> Left = {".disc.iso.feedf00d.part"};
    if (GivenAway) Left.insert(Left.begin(), Foreign);
    EXPECT_EQ(PartsOf(Folder, "disc.iso"), Left);
    ORV_REQUIRE(GivenAway, "the part file of another user could not be made: chown needs root or CAP_CHOWN");
}

}  // namespace
