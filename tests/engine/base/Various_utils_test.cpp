#include "engine/base/Various_utils.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/support/TempDir.h"

using namespace orv;

TEST(FormatByteSize, UnitsAndDigits) {
    const std::int64_t K = 1024, T = K * K * K * K;
    struct { std::int64_t in; const char* out; } cases[] = {
        {0, "0    b."},       {1023, "1023 b."},          {1024, "1 Kb."},
        {1536, "1.5 Kb."},    {1048064, "1023 Kb."},       {1048576, "1 Mb."},
        {K * K * K * 3 / 2, "1.5 Gb."}, {T * 1500, "1500 Tb."}, {T * 1024 * 5, "5120 Tb."},
        // Three significant digits would give 1E+03 from 999.5 of a unit on.
        {1023500, "1000 Kb."},  {K * K * 999 + K * K / 2, "1000 Mb."}, {K * 1000, "1000 Kb."},
        {K * 999 + 511, "999 Kb."}};
    for (auto c : cases) EXPECT_EQ(FormatByteSize(c.in), c.out) << c.in;
}

TEST(FormatMegaBytes, BelowAndAboveOneMegabyte) {
    EXPECT_EQ(FormatMegaBytes(524288), "0.5 Mb.");
    EXPECT_EQ(FormatMegaBytes(3 * 1048576 + 1000), "3 Mb.");
}

TEST(FormatMinSec, CountsHoursAsMinutes) {
    EXPECT_EQ(FormatMinSec(':', EncodeDate(2020, 5, 6) + EncodeTime(1, 2, 3, 0)), "62:03");
    EXPECT_EQ(FormatMinSec('.', EncodeTime(0, 0, 9, 0)), "00.09");
}

TEST(CompareVersions, DigitGroups) {
    struct { const char* a; const char* b; int sign; } cases[] = {
        {"2.0.0.95", "2.0.0.95", 0}, {"10", "9", 1},     {"", "1", -1},
        {"2.0.0.95", "2.0.1", -1},   {"1.0", "1.0.0", 0}, {"v2.1 beta", "2.1", 0},
        {"2.0.1.0", "2.0.0.999", 1}};
    for (auto c : cases) {
        int r = CompareVersions(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(CompareVersions("10", "9"), 1);
}

TEST(CutLine, BreaksNearTheWantedLength) {
    const TBreakChars blanks = MakeBreakChars(" -");
    {
        std::u32string text = U"0123456789 abcdef ghij", line;
        CutLine(text, blanks, 10, line, 20);
        EXPECT_EQ(line, U"0123456789");
        EXPECT_EQ(text, U"abcdef ghij");
    }
    {
        std::u32string text = U"012345-789abcdefghij", line;  // hyphen stays on the line
        CutLine(text, blanks, 10, line, 20);
        EXPECT_EQ(line, U"012345-");
        EXPECT_EQ(text, U"789abcdefghij");
    }
    {
        std::u32string text = U"0123456789abcdefghij xyz", line;  // nothing up to Max + 1
        CutLine(text, blanks, 10, line, 12);
        EXPECT_EQ(line, U"0123456789-");
        EXPECT_EQ(text, U"abcdefghij xyz");
    }
    {
        std::u32string text = U"  short  ", line;
        CutLine(text, blanks, 10, line, 20);
        EXPECT_EQ(line, U"short");
        EXPECT_TRUE(text.empty());
    }
}

TEST(CutLineBalanced, WholeWhenShortElseLastBreakBeforeMax) {
    const TBreakChars blanks = MakeBreakChars(" ");
    std::u32string text = U"one two three", line;
    CutLineBalanced(text, blanks, 5, line, 20);
    EXPECT_EQ(line, U"one two three");
    EXPECT_TRUE(text.empty());

    text = U"aaaa bbbb cccc dddd";
    CutLineBalanced(text, blanks, 8, line, 12);
    EXPECT_EQ(line, U"aaaa bbbb");
    EXPECT_EQ(text, U"cccc dddd");

    text = U"abcdefghijklmnopqrstuvwxyz";
    CutLineBalanced(text, blanks, 8, line, 12);
    EXPECT_EQ(line, U"abcdefghij-");
}

TEST(Numbers, AlignmentAndByteOrder) {
    EXPECT_EQ(AlignUp(2049, 2048), 4096u);
    EXPECT_EQ(AlignUp(2048, 2048), 2048u);
    EXPECT_EQ(AlignUp64(2048, 0x100000001LL), 0x100000800LL);
    EXPECT_EQ(SwapBytes16(0x12345678), 0x12347856u);
    EXPECT_EQ(SwapBytes32(0x12345678), 0x78563412u);
    EXPECT_EQ(MinInt64({5, -3, 9}), -3);
    EXPECT_EQ(LowerAsciiChar('Q'), 'q');
    EXPECT_EQ(LowerAsciiChar('\xC4'), '\xC4');
}

TEST(Folders, DocumentsFolderFromUserDirs) {
    test::TempDir cfg;
    test::WriteFile(cfg.file("user-dirs.dirs"), "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    const char* oldCfg = getenv("XDG_CONFIG_HOME");
    std::string saved = oldCfg ? oldCfg : "";
    setenv("XDG_CONFIG_HOME", cfg.path().c_str(), 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(GetMyDocumentsFolder(), "/home/someone/Papers");
    if (oldCfg) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

TEST(Folders, FreeSpaceOfAFolderNotYetCreated) {
    test::TempDir dir;
    std::int64_t here = DiskFreeSpace(dir.str());
    EXPECT_GT(here, 0);
    EXPECT_GT(DiskFreeSpace(dir.str() + "not/yet/made/"), 0);
    EXPECT_FALSE(ShellOpen(""));
}

namespace {

// PATH holds only Dir (and the standard folders when Keep is set) while the object lives.
class TPathOverride {
public:
    TPathOverride(const std::string& Dir, bool Keep) {
        const char* Old = getenv("PATH");
        had_ = Old != nullptr;
        saved_ = Old ? Old : "";
        setenv("PATH", (Keep ? Dir + ":/usr/bin:/bin" : Dir).c_str(), 1);
    }
    ~TPathOverride() {
        if (had_) setenv("PATH", saved_.c_str(), 1); else unsetenv("PATH");
    }

private:
    bool had_;
    std::string saved_;
};

}  // namespace

TEST(ShellOpen, ReturnsWhileTheHandlerStillRuns) {
    test::TempDir dir;
    const std::string Fifo = dir.file("release"), Done = dir.file("done"), Arg = dir.file("arg");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    // A handler that stays in the foreground until the test lets it go (or a minute passed).
    test::WriteFile(dir.file("xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > '" + Arg + "'\ntimeout 60 cat '" + Fifo +
                                              "' > /dev/null\ntouch '" + Done + "'\n");
    ASSERT_EQ(chmod(dir.file("xdg-open").c_str(), 0755), 0);
    TPathOverride Path(dir.str(), true);
    ASSERT_TRUE(ShellOpen("http://example.invalid/a b"));
    EXPECT_FALSE(std::filesystem::exists(Done)) << "the call waited for the handler";
    // Opening the FIFO for writing waits until the handler reads it; closing it releases the handler.
    const int W = open(Fifo.c_str(), O_WRONLY);
    ASSERT_GE(W, 0);
    close(W);
    for (int i = 0; i < 6000 && !std::filesystem::exists(Done); ++i) usleep(10000);
    EXPECT_TRUE(std::filesystem::exists(Done));
    EXPECT_EQ(test::ReadFile(Arg), "http://example.invalid/a b");
}

TEST(ShellOpen, AHandlerThatCannotStartIsReported) {
    test::TempDir dir;
    TPathOverride Path(dir.str(), false);  // no xdg-open anywhere on PATH
    EXPECT_FALSE(ShellOpen("/tmp"));
    EXPECT_FALSE(ShellOpen(""));
}

namespace {

struct TOpenerCase {
    int ExitCode;
    bool Opened;
};

void PrintTo(const TOpenerCase& C, std::ostream* Os) { *Os << "exit " << C.ExitCode; }

class ShellOpenStatus : public ::testing::TestWithParam<TOpenerCase> {};

}  // namespace

// The opener's status decides: 0 is success; 1 to 4 (bad arguments, missing file, no handler,
// the handler failed) are failures. The wait is generous, and the call returns as soon as the
// opener has ended, which also means it was collected (no zombie left behind).
TEST_P(ShellOpenStatus, FollowsTheOpenersExitStatus) {
    test::TempDir dir;
    const std::string Pid = dir.file("pid");
    test::WriteFile(dir.file("xdg-open"), "#!/bin/sh\necho $$ > '" + Pid + "'\nexit " +
                                              std::to_string(GetParam().ExitCode) + "\n");
    ASSERT_EQ(chmod(dir.file("xdg-open").c_str(), 0755), 0);
    TPathOverride Path(dir.str(), true);
    EXPECT_EQ(ShellOpen(dir.file("missing.srt"), std::chrono::minutes(2)), GetParam().Opened);
    const std::string Id = test::ReadFile(Pid).substr(0, test::ReadFile(Pid).find('\n'));
    ASSERT_FALSE(Id.empty());
    EXPECT_FALSE(std::filesystem::exists("/proc/" + Id)) << "the finished opener was not collected";
}

INSTANTIATE_TEST_SUITE_P(ExitCodes, ShellOpenStatus,
                         ::testing::Values(TOpenerCase{0, true}, TOpenerCase{1, false}, TOpenerCase{2, false},
                                           TOpenerCase{3, false}, TOpenerCase{4, false}));

TEST(ShellOpen, AnOpenerKilledBySignalIsAFailure) {
    test::TempDir dir;
    test::WriteFile(dir.file("xdg-open"), "#!/bin/sh\nkill -TERM $$\n");
    ASSERT_EQ(chmod(dir.file("xdg-open").c_str(), 0755), 0);
    TPathOverride Path(dir.str(), true);
    EXPECT_FALSE(ShellOpen("/tmp", std::chrono::minutes(2)));
}

// An opener still running when the wait ends has started the viewer: success, without waiting
// for it (it stays blocked until the test releases it).
TEST(ShellOpen, AnOpenerStillRunningAfterTheWaitCountsAsStarted) {
    test::TempDir dir;
    const std::string Fifo = dir.file("release"), Done = dir.file("done");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    test::WriteFile(dir.file("xdg-open"),
                    "#!/bin/sh\ntimeout 60 cat '" + Fifo + "' > /dev/null\ntouch '" + Done + "' 2>/dev/null\nexit 4\n");
    ASSERT_EQ(chmod(dir.file("xdg-open").c_str(), 0755), 0);
    TPathOverride Path(dir.str(), true);
    EXPECT_TRUE(ShellOpen("/tmp", std::chrono::milliseconds(0)));
    EXPECT_FALSE(std::filesystem::exists(Done));
    const int W = open(Fifo.c_str(), O_WRONLY);
    ASSERT_GE(W, 0);
    close(W);
}

namespace orv {
namespace {

// The end ShellOpenAsync tells, taken as it comes.
class TEndCatcher {
public:
    TShellOpenDone Done() {
        return [this](const TShellOpenExit& E) {
            const std::lock_guard<std::mutex> Guard(Lock_);
            Ends_.push_back(E);
            Came_.notify_all();
        };
    }
    // The ends so far.
    std::vector<TShellOpenExit> Ends() {
        const std::lock_guard<std::mutex> Guard(Lock_);
        return Ends_;
    }
    // The first end, waited for (generously: a loaded machine only makes it later).
    std::optional<TShellOpenExit> Wait() {
        std::unique_lock<std::mutex> Guard(Lock_);
        if (!Came_.wait_for(Guard, std::chrono::minutes(2), [this] { return !Ends_.empty(); })) return std::nullopt;
        return Ends_.front();
    }

private:
    std::mutex Lock_;
    std::condition_variable Came_;
    std::vector<TShellOpenExit> Ends_;
};

struct TAsyncCase {
    const char* Script;  // the opener's body
    TShellOpenExit::TKind Kind;
    int Code;
};

void PrintTo(const TAsyncCase& C, std::ostream* Os) { *Os << C.Script; }

class ShellOpenAsyncEnd : public ::testing::TestWithParam<TAsyncCase> {};

}  // namespace

// How the opener ended reaches the callback once: its exit code (xdg-open's 1 to 4 and others)
// or the signal that stopped it.
TEST_P(ShellOpenAsyncEnd, IsToldOnceWithTheStatus) {
    test::TempDir dir;
    test::WriteFile(dir.file("xdg-open"), std::string("#!/bin/sh\n") + GetParam().Script + "\n");
    ASSERT_EQ(chmod(dir.file("xdg-open").c_str(), 0755), 0);
    TPathOverride Path(dir.str(), true);
    TEndCatcher Catcher;
    ShellOpenAsync(dir.file("film.srt"), Catcher.Done());
    const std::optional<TShellOpenExit> E = Catcher.Wait();
    ASSERT_TRUE(E.has_value()) << "no end was told";
    EXPECT_EQ(E->Kind, GetParam().Kind);
    EXPECT_EQ(E->Code, GetParam().Code);
    EXPECT_EQ(E->Failed(), GetParam().Kind != TShellOpenExit::seOpened);
    EXPECT_EQ(Catcher.Ends().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ShellOpenAsyncEnd,
    ::testing::Values(TAsyncCase{"exit 0", TShellOpenExit::seOpened, 0},
                      TAsyncCase{"exit 1", TShellOpenExit::seFailed, 1},
                      TAsyncCase{"exit 2", TShellOpenExit::seFailed, 2},
                      TAsyncCase{"exit 3", TShellOpenExit::seFailed, 3},
                      TAsyncCase{"exit 4", TShellOpenExit::seFailed, 4},
                      TAsyncCase{"exit 77", TShellOpenExit::seFailed, 77},
                      TAsyncCase{"kill -TERM $$", TShellOpenExit::seSignalled, SIGTERM}));

// The call returns while the opener runs; its end is told when it comes, however late (here
// after the test lets it go, long past the wait of ShellOpen): no program could open it (4).
TEST(ShellOpenAsync, ALateEndIsToldWhenItComes) {
    test::TempDir dir;
    const std::string Fifo = dir.file("release");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    test::WriteFile(dir.file("xdg-open"), "#!/bin/sh\ntimeout 60 cat '" + Fifo + "' > /dev/null\nexit 4\n");
    ASSERT_EQ(chmod(dir.file("xdg-open").c_str(), 0755), 0);
    TPathOverride Path(dir.str(), true);
    TEndCatcher Catcher;
    ShellOpenAsync("/tmp/log file.log", Catcher.Done());
    EXPECT_TRUE(Catcher.Ends().empty()) << "told before the opener ended";
    // Opening the FIFO for writing waits until the opener reads it; closing it lets it end.
    const int W = open(Fifo.c_str(), O_WRONLY);
    ASSERT_GE(W, 0);
    close(W);
    const std::optional<TShellOpenExit> E = Catcher.Wait();
    ASSERT_TRUE(E.has_value());
    EXPECT_EQ(E->Kind, TShellOpenExit::seFailed);
    EXPECT_EQ(E->Code, 4);
}

// An opener that cannot be started (none on PATH) or nothing to open is told at once, on the
// caller's thread, before the call returns.
TEST(ShellOpenAsync, AnOpenerThatCannotStartIsToldBeforeTheReturn) {
    test::TempDir dir;
    TPathOverride Path(dir.str(), false);
    for (const std::string Target : {"/tmp", ""}) {
        TEndCatcher Catcher;
        ShellOpenAsync(Target, Catcher.Done());
        const std::vector<TShellOpenExit> Ends = Catcher.Ends();
        ASSERT_EQ(Ends.size(), 1u) << Target;
        EXPECT_EQ(Ends[0].Kind, TShellOpenExit::seNotStarted) << Target;
        EXPECT_TRUE(Ends[0].Failed());
        EXPECT_NE(Ends[0].Code, 0);
    }
}

}  // namespace orv
