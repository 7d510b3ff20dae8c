// Image files as media: one that holds data is written only with the user's consent and then
// through a new file (other hard links keep their content, no stale tail), a file of the job
// itself is never written, a medium too small for the image is refused before the image is
// built, and an abort while genisoimage builds the image stops it and leaves nothing behind.
// genisoimage runs behind a recording stand-in put first in PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hwe/Hwe_Api.h"
#include "tests/hwe/HweTestEngine.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

using namespace orv::test;
namespace fs = std::filesystem;

namespace {

// The engine over Image, without the eject at the end.
struct TImageFileEngine : TEngine {
    explicit TImageFileEngine(const std::string& Image) : TEngine(Image) { Hwe_SetDontAutoEject(Handle, -1); }
    std::string ImageFile() {
        char Buffer[4096];
        return std::string(Buffer, static_cast<size_t>(Hwe_GetWriterImageFile(Handle, Buffer, sizeof Buffer)));
    }
};

std::string RealProgram(const std::string& Name) {
    std::stringstream Path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string Folder;
    while (std::getline(Path, Folder, ':'))
        if (!Folder.empty() && ::access((Folder + "/" + Name).c_str(), X_OK) == 0) return Folder + "/" + Name;
    return {};
}

// genisoimage behind a stand-in first in PATH: each call is added to Log; with the variable
// HWE_TEST_BLOCK naming a FIFO, the image pass writes a little of its image, sends its process
// id through the FIFO and waits until it is killed.
class TRecordedGenisoimage {
public:
    explicit TRecordedGenisoimage(const TempDir& Dir) : Log(Dir.file("genisoimage.calls")) {
        const std::string Bin = Dir.file("bin");
        fs::create_directories(Bin);
        WriteFile(Bin + "/genisoimage",
                  "#!/bin/sh\n"
                  "echo \"$*\" >> '" + Log + "'\n"
                  "for a; do [ \"$a\" = -print-size ] && exec '" + RealProgram("genisoimage") + "' \"$@\"; done\n"
                  "if [ -n \"$HWE_TEST_BLOCK\" ]; then\n"
                  "  prev=; for a; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
                  "  head -c 65536 /dev/zero > \"$out\"\n"
                  "  echo $$ > \"$HWE_TEST_BLOCK\"\n"
                  "  exec sleep 600\n"
                  "fi\n"
                  "exec '" + RealProgram("genisoimage") + "' \"$@\"\n");
        fs::permissions(Bin + "/genisoimage", fs::perms::owner_all);
        const char* Old = std::getenv("PATH");
        OldPath_ = Old ? Old : "";
        setenv("PATH", (Bin + ":" + OldPath_).c_str(), 1);
    }
    ~TRecordedGenisoimage() {
        setenv("PATH", OldPath_.c_str(), 1);
        unsetenv("HWE_TEST_BLOCK");
    }
    std::vector<std::string> Calls() const {
        std::vector<std::string> Lines;
        std::ifstream In(Log);
        for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
        return Lines;
    }
    const std::string Log;

private:
    std::string OldPath_;
};

class HweImageFile : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* Tool : {"genisoimage", "isoinfo"}) ORV_REQUIRE_TOOL(Tool);
        WriteFile(Dir.file("data/notes.txt"), std::string(20000, 'n'));
    }
    // Files left in Folder whose names end in ".part" (a write's new file).
    static std::vector<std::string> PartFiles(const std::string& Folder) {
        std::vector<std::string> Left;
        for (const auto& E : fs::directory_iterator(Folder))
            if (E.path().extension() == ".part") Left.push_back(E.path().string());
        return Left;
    }
    TempDir Dir;
};

// An image file that holds data (a film of the user, with a second hard link) is a full medium:
// refused without consent, replaced with it, and then by a new file: the other link keeps the
// film, and the replaced name holds the image alone, read back by isoinfo.
TEST_F(HweImageFile, AFileThatHoldsDataIsReplacedOnlyWithConsentAndThroughANewFile) {
    const std::string Film(3 << 20, 'f');
    for (const bool IsoJob : {false, true}) {
        SCOPED_TRACE(IsoJob ? "image job" : "data job");
        const std::string Target = Dir.file(IsoJob ? "good2.mkv" : "good.mkv");
        const std::string Link = Target + ".link";
        WriteFile(Target, Film);
        ASSERT_EQ(::link(Target.c_str(), Link.c_str()), 0);
        const std::string Source = Dir.file("source.iso");
        if (IsoJob) {
            ASSERT_EQ(RunProgram({"genisoimage", "-quiet", "-J", "-R", "-V", "SRC", "-o", Source, Dir.file("data")})
                          .ExitCode,
                      0);
        }
        TImageFileEngine E(Target);
        EXPECT_EQ(E.ImageFile(), Target);
        EXPECT_EQ(Hwe_GetMediaStatus(E.Handle), 2);  // full: it holds data
        auto Start = [&] {
            E.Events.Reset();
            if (IsoJob)
                Hwe_StartIsoWriting(E.Handle, Source.c_str());
            else
                Hwe_StartDataWriting(E.Handle, Dir.file("data").c_str(), "DATA");
            return E.Events.WaitFinished();
        };
        EXPECT_EQ(Start(), HweResNotReady);
        EXPECT_NE(E.Events.AllMessages().find("Error: the image file " + Target + " holds data"), std::string::npos)
            << E.Events.AllMessages();
        EXPECT_FALSE(E.Events.Saw(HweWriting));
        EXPECT_EQ(ReadFile(Target), Film);

        Hwe_SetReplaceImage(E.Handle, -1);
        ASSERT_EQ(Start(), HweResOk) << E.Events.AllMessages();
        EXPECT_EQ(ReadFile(Link), Film);  // the other link still holds the film
        struct stat St {};
        ASSERT_EQ(::stat(Target.c_str(), &St), 0);
        EXPECT_EQ(St.st_nlink, 1u);
        EXPECT_LT(St.st_size, static_cast<off_t>(Film.size()));  // no tail of the film left
        const TToolRun Listing = RunProgram({"isoinfo", "-J", "-l", "-i", Target});
        EXPECT_NE(Listing.Out.find("notes.txt"), std::string::npos) << Listing.Out << Listing.Err;
        EXPECT_TRUE(PartFiles(Dir.path().string()).empty());

        // The consent went with the job: the image written now holds data and is refused.
        EXPECT_EQ(Start(), HweResNotReady);
    }
}

// The file of an image job's own source, and a file inside the folder being burned, are never
// written, even with consent.
TEST_F(HweImageFile, AFileOfTheJobItselfIsNeverWritten) {
    const std::string Source = Dir.file("source.iso");
    ASSERT_EQ(RunProgram({"genisoimage", "-quiet", "-o", Source, Dir.file("data")}).ExitCode, 0);
    const std::string SourceBytes = ReadFile(Source);
    const std::string SourceLink = Dir.file("same.iso");
    ASSERT_EQ(::link(Source.c_str(), SourceLink.c_str()), 0);
    struct TCase {
        const char* What;
        std::string Target;
        bool IsoJob;
        const char* Reason;
    };
    const TCase Cases[] = {
        {"the source image", Source, true, " is the image being burned"},
        {"the source image through another link", SourceLink, true, " is the image being burned"},
        {"a new file in the folder being burned", Dir.file("data/disc.iso"), false,
         " lies inside the folder being burned"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TImageFileEngine E(C.Target);
        Hwe_SetReplaceImage(E.Handle, -1);
        if (C.IsoJob)
            Hwe_StartIsoWriting(E.Handle, Source.c_str());
        else
            Hwe_StartDataWriting(E.Handle, Dir.file("data").c_str(), "DATA");
        EXPECT_EQ(E.Events.WaitFinished(), HweResNotReady);
        EXPECT_NE(E.Events.AllMessages().find("Error: the image file " + C.Target + C.Reason), std::string::npos)
            << E.Events.AllMessages();
    }
    EXPECT_EQ(ReadFile(Source), SourceBytes);
    EXPECT_FALSE(fs::exists(Dir.file("data/disc.iso")));
    EXPECT_TRUE(PartFiles(Dir.file("data")).empty());
}

// A medium too small for the image (a 1 MB file system in a mount namespace of a child
// process) is refused once genisoimage has told the size, before the image is built, saying by
// how much it is too small.
TEST_F(HweImageFile, AMediumTooSmallIsRefusedBeforeTheImageIsBuilt) {
    WriteFile(Dir.file("data/big.bin"), std::string(3 << 20, 'b'));
    fs::create_directories(Dir.file("small"));
    TRecordedGenisoimage Genisoimage(Dir);
    const std::string Report = Dir.file("report.txt");
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        const uid_t Uid = geteuid();
        const gid_t Gid = getegid();
        if (unshare(Uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        if (Uid != 0) {
            WriteFile("/proc/self/setgroups", "deny");
            WriteFile("/proc/self/uid_map", std::to_string(Uid) + " " + std::to_string(Uid) + " 1");
            WriteFile("/proc/self/gid_map", std::to_string(Gid) + " " + std::to_string(Gid) + " 1");
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", Dir.file("small").c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(77);
        int32_t Result = -1;
        std::string Messages;
        bool Wrote = false;
        {
            TImageFileEngine E(Dir.file("small/disc.iso"));
            Hwe_StartDataWriting(E.Handle, Dir.file("data").c_str(), "DATA");
            Result = E.Events.WaitFinished();
            Messages = E.Events.AllMessages();
            Wrote = E.Events.Saw(HweWriting);
        }
        WriteFile(Report, std::to_string(Result) + " " + (Wrote ? "wrote" : "-") + "\n" + Messages);
        _exit(0);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    if (WEXITSTATUS(Status) == 77) ORV_MISSING("no mount namespace for a small file system");
    ASSERT_EQ(WEXITSTATUS(Status), 0);
    const std::string Text = ReadFile(Report);
    EXPECT_EQ(Text.substr(0, Text.find('\n')), std::to_string(HweResTooBig) + " -") << Text;
    EXPECT_NE(Text.find("Error: the medium is too small for the image: 4 MB needed, 1 MB free, 3 MB missing"),
              std::string::npos)
        << Text;
    // genisoimage only told the size: no image was built.
    const std::vector<std::string> Calls = Genisoimage.Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_NE(Calls[0].find("-print-size"), std::string::npos) << Calls[0];
}

// An abort while genisoimage builds the image stops it: the job ends as failed, genisoimage is
// gone, its temporary folder is removed and the target is not touched.
// Sets a variable of the environment for the life of the object, then puts back what was there
// (so that a test ended early by a failed assertion leaves no setting to the tests after it).
class TEnvSetting {
public:
    TEnvSetting(const char* Name, const std::string& Value) : name_(Name) {
        const char* Old = std::getenv(Name);
        had_ = Old != nullptr;
        if (had_) old_ = Old;
        setenv(Name, Value.c_str(), 1);
    }
    ~TEnvSetting() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST_F(HweImageFile, AnAbortWhileTheImageIsBuiltStopsGenisoimageAndLeavesNothing) {
    fs::create_directories(Dir.file("tmp"));
    std::optional<TEnvSetting> Tmp(std::in_place, "TMPDIR", Dir.file("tmp"));
    TRecordedGenisoimage Genisoimage(Dir);
    const std::string Fifo = Dir.file("started.fifo");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    setenv("HWE_TEST_BLOCK", Fifo.c_str(), 1);
    const std::string Target = Dir.file("out.iso");
    TImageFileEngine E(Target);
    Hwe_StartDataWriting(E.Handle, Dir.file("data").c_str(), "DATA");
    // The stand-in says it runs (waited for with a generous bound).
    const int Fd = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    std::string Pid;
    for (int Polls = 0; Polls < 120 && Pid.find('\n') == std::string::npos; ++Polls) {
        pollfd P{Fd, POLLIN, 0};
        if (::poll(&P, 1, 1000) <= 0) continue;
        char Buffer[64];
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N > 0) Pid.append(Buffer, static_cast<size_t>(N));
    }
    ::close(Fd);
    ASSERT_NE(Pid.find('\n'), std::string::npos) << "genisoimage did not start";
    Hwe_AbortWrite(E.Handle);
    EXPECT_EQ(E.Events.WaitFinished(), HweResFailed);
    Tmp.reset();
    EXPECT_FALSE(E.Events.Saw(HweWriting));
    // Waited for by the engine before the end was reported: no such process any more.
    EXPECT_NE(::kill(static_cast<pid_t>(std::stol(Pid)), 0), 0);
    EXPECT_TRUE(fs::is_empty(Dir.file("tmp")));
    EXPECT_FALSE(fs::exists(Target));
    EXPECT_TRUE(PartFiles(Dir.path().string()).empty());
}

}  // namespace
