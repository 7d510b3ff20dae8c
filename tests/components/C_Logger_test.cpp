/*
 * Tests the TLog logger: how entries posted from other threads reach the owner's list, the
 * tab-separated line form of its files, and how the crash file follows the run oldest first and
 * goes only once the newest-first log file holds the run. They also cover what happens when no
 * file can be written, the report a fatal signal leaves, and the system-info lines. Most tests
 * build a logger in a TempDir inside an inner scope, because the closing banner and the log-file
 * write happen when the logger is destroyed. Files are then read back with SplitLogLines; forked
 * children and a changed current folder are used where a test needs separate processes or a place
 * for the logger's retry.
 */
#include "components/C_Logger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

#include "components/C_Logger_Files.h"
#include "components/C_VersionInfo.h"
#include "tests/support/TempDir.h"

using namespace orv;
using orv::test::ReadFile;
using orv::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Splits with the logger's own splitter, so line counts match what the logger wrote, including the
// blank separator lines between runs.
std::vector<std::string> FileLines(const std::string& Path) { return SplitLogLines(ReadFile(Path)); }

// Returns everything after the second tab, dropping the date and the severity word; a line with
// fewer than two tabs, such as a blank separator line, gives an empty string. Example: "2026-01-01
// 10:00:00\tinfo\tone" gives "one".
std::string TextOf(const std::string& Line) {
    size_t t = Line.find('\t', Line.find('\t') + 1);
    return t == std::string::npos ? std::string() : Line.substr(t + 1);
}

}  // namespace

// Four workers and the owner log at once; the workers' entries are posted rather than listed on
// their own threads, so DeliverPosted must run before counting. Walking oldest first, each
// thread's n must come as 0, 1, 2… and the owner's entries as owner 0 to owner 49: sources may
// interleave, but each keeps its own order.
TEST(Logger, EntriesPostedFromSeveralThreadsKeepTheirOrderAndAllArrive) {
    TempDir Dir;
    TLog Log(nullptr, Dir.str(), "orvtest");
    // The crash file is off, so only the in-memory list is under test.
    Log.SetCrashLog(false);
    constexpr int Threads = 4, PerThread = 300;
    std::vector<std::thread> Workers;
    for (int t = 0; t < Threads; ++t)
        Workers.emplace_back([&Log, t] {
            for (int n = 0; n < PerThread; ++n) Log.InfoFmt("t%d n%d", TFmtArgs{TFmtArg(t), TFmtArg(n)});
        });
    for (int n = 0; n < 50; ++n) Log.Warning("owner " + std::to_string(n));
    for (auto& w : Workers) w.join();
    // Moves the entries the workers posted into the list on this thread; without it EntryCount
    // would miss them.
    Log.DeliverPosted();

    // The 1 is the entry the logger already holds after construction (see the next test); 1 + 50 +
    // 4 * 300 = 1251.
    ASSERT_EQ(Log.EntryCount(), 1 + 50 + Threads * PerThread);
    std::vector<int> Next(Threads, 0);
    int Owner = 0;
    // GetEntry(0) is the newest entry, so counting down from the last index reads the list oldest
    // first.
    for (int i = Log.EntryCount() - 1; i >= 0; --i) {  // oldest first
        const std::string& T = Log.GetEntry(i).Text();
        int t = -1, n = -1;
        if (std::sscanf(T.c_str(), "t%d n%d", &t, &n) == 2) {
            ASSERT_EQ(n, Next[t]) << "thread " << t;
            ++Next[t];
        } else if (T.rfind("owner ", 0) == 0) {
            ASSERT_EQ(T, "owner " + std::to_string(Owner++));
        }
    }
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(Next[t], PerThread);
    EXPECT_EQ(Owner, 50);
}

// With a QCoreApplication present, a worker's entries reach the list through the owner's event
// loop: after the worker ends, the count is still the construction entry alone, and one
// processEvents call delivers all ten warnings in order.
TEST(Logger, OwnerEventLoopTakesPostedEntries) {
    int Argc = 1;
    char Name[] = "components_tests";
    char* Argv[] = {Name, nullptr};
    QCoreApplication App(Argc, Argv);
    TempDir Dir;
    TLog Log(nullptr, Dir.str(), "orvtest");
    std::thread([&Log] {
        for (int n = 0; n < 10; ++n) Log.Warning("from a worker " + std::to_string(n));
    }).join();
    EXPECT_EQ(Log.EntryCount(), 1);  // nothing touched the list on the worker
    QCoreApplication::processEvents();
    ASSERT_EQ(Log.EntryCount(), 11);
    // The last delivered entry becomes LastLogEntry, and it keeps its warning severity.
    EXPECT_EQ(Log.LastLogEntry(), "from a worker 9");
    EXPECT_EQ(Log.LastLogSeverity(), EVT_WARNING);
}

// Entries a worker posted that no event loop delivered are still written at destruction: 102
// lines, made of the closing banner, late 99 down to late 0, then the opening banner.
TEST(Logger, EntriesStillPostedAtTheEndReachTheLogFile) {
    TempDir Dir;
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        std::thread([&Log] {
            for (int n = 0; n < 100; ++n) Log.Error("late " + std::to_string(n));
        }).join();
    }
    auto Lines = FileLines(Dir.file("orvtest.log"));
    ASSERT_EQ(Lines.size(), 102u);
    EXPECT_EQ(TextOf(Lines.front()), SessionClosedBanner);
    EXPECT_EQ(TextOf(Lines[1]), "late 99");
    EXPECT_EQ(TextOf(Lines[100]), "late 0");
    EXPECT_EQ(TextOf(Lines.back()), SessionStartedBanner);
}

// Each severity maps to the word in the line's second field; every severity except info, warning,
// error and critical prints as misc. 11 lines are the nine entries plus both banners.
TEST(Logger, LineIsDateTabSeverityWordTabText) {
    const std::pair<TSeverity, const char*> Cases[] = {
        {EVT_INFO, "info"},  {EVT_WARNING, "warning"}, {EVT_ERROR, "error"},     {EVT_CRITICAL, "critical"},
        {EVT_FILE, "misc"},  {EVT_READ, "misc"},       {EVT_WRITE, "misc"},      {EVT_UNKNOWN, "misc"},
        {EVT_DEBUG, "misc"},
    };
    TempDir Dir;
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        for (auto [S, Word] : Cases) Log.Add(&Log, S, std::string("text of ") + Word);
    }
    auto Lines = FileLines(Dir.file("orvtest.log"));
    ASSERT_EQ(Lines.size(), 11u);
    // The date may come with or without a time; group 2 is the severity word and group 3 the text.
    const std::regex Form(R"(\d{4}-\d\d-\d\d( \d\d:\d\d:\d\d)?\t([a-z]+)\t(.*))");
    for (size_t i = 0; i < std::size(Cases); ++i) {
        const std::string& L = Lines[std::size(Cases) - i];  // newest first, closing banner on top
        std::smatch m;
        ASSERT_TRUE(std::regex_match(L, m, Form)) << L;
        EXPECT_EQ(m[2], Cases[i].second);
        EXPECT_EQ(m[3], std::string("text of ") + Cases[i].second);
    }
    // Lines in the log file end with CRLF.
    EXPECT_NE(ReadFile(Dir.file("orvtest.log")).find("\r\n"), std::string::npos);
}

// Text passed to Info or AddCheck is stored as it stands, percent signs and all. Only the Fmt
// variants format, and a string argument's own percent signs are not expanded again. When the
// arguments do not fit the format (two %d, one argument), the format itself is logged unchanged,
// with the requested severity.
TEST(Logger, FinishedTextIsNeverTakenAsAFormat) {
    TempDir Dir;
    TLog Log(nullptr, Dir.str(), "orvtest");
    Log.Info("100% done %s %d %n");
    EXPECT_EQ(Log.LastLogEntry(), "100% done %s %d %n");
    Log.InfoFmt("%d files in %s", TFmtArgs{TFmtArg(3), TFmtArg(std::string("a%sb"))});
    EXPECT_EQ(Log.LastLogEntry(), "3 files in a%sb");
    Log.ErrorFmt("%d and %d", TFmtArgs{TFmtArg(1)});  // does not match: kept as it stands
    EXPECT_EQ(Log.LastLogEntry(), "%d and %d");
    EXPECT_EQ(Log.LastLogSeverity(), EVT_ERROR);
    // A true check gets the prefix "[X] "; the text after it is still not formatted.
    Log.AddCheck("Use %s", true);
    EXPECT_EQ(Log.LastLogEntry(), "[X] Use %s");
}

// The crash file mirrors the list oldest first, but an EVT_DEBUG entry is left out, so it holds
// only the opening banner and "one". At destruction the log file is written first, and only then
// is the crash file removed.
TEST(Logger, CrashFileFollowsEveryEntryAndGoesOnlyAfterTheLogFileIsWritten) {
    TempDir Dir;
    std::string Crash = Dir.file("orvtest_crash.log");
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        Log.Info("one");
        Log.Add(&Log, EVT_DEBUG, "not in the crash file");
        auto Lines = FileLines(Crash);
        ASSERT_EQ(Lines.size(), 2u);  // oldest first
        EXPECT_EQ(TextOf(Lines[0]), SessionStartedBanner);
        EXPECT_EQ(TextOf(Lines[1]), "one");
    }
    EXPECT_FALSE(fs::exists(Crash));
    EXPECT_TRUE(fs::exists(Dir.file("orvtest.log")));

    // Neither the log file nor its retry in the current folder can be written: the crash
    // file stays as the only record of the run.
    TempDir Cwd;
    // The current folder is switched because a failed log-file write is retried there; a directory
    // named x.log in both places makes both writes fail.
    fs::path Old = fs::current_path();
    fs::current_path(Cwd.path());
    fs::create_directories(Dir.path() / "orvtest.log.d" / "x.log");
    fs::create_directories(Cwd.path() / "x.log");
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        // A directory stands at the log file's path, so the normal write fails as well.
        Log.LogFileName = (Dir.path() / "orvtest.log.d" / "x.log").string();
        Log.Info("kept");
    }
    // The old folder is restored before the assertions, so a failing check cannot leave the
    // process in the temp folder.
    fs::current_path(Old);
    ASSERT_TRUE(fs::exists(Crash));
    EXPECT_NE(ReadFile(Crash).find("\tkept"), std::string::npos);
}

// A folder already holds the crash file name for index 3. SetInstanceIndex moves the crash file
// there, and after two entries exactly one EVT_ERROR entry must name that path: the first failure
// is reported, and then saving stops instead of failing on every entry.
TEST(Logger, CrashFileFailureIsReportedOnceAndSavingStops) {
    TempDir Dir;
    fs::create_directories(Dir.path() / "orvtest_crash_3.log");  // a folder where the file should go
    TLog Log(nullptr, Dir.str(), "orvtest");
    Log.SetInstanceIndex(3);
    EXPECT_EQ(Log.CrashFileName(), Dir.file("orvtest_crash_3.log"));
    Log.Info("a");
    Log.Info("b");
    int Errors = 0;
    for (int i = 0; i < Log.EntryCount(); ++i)
        if (Log.GetEntry(i).Severity() == EVT_ERROR) {
            ++Errors;
            EXPECT_EQ(Log.GetEntry(i).Text(), "Log file can't be saved on disk. Please select a different location - "
                                              "Current \"" + Dir.file("orvtest_crash_3.log") + "\"");
        }
    EXPECT_EQ(Errors, 1);
}

// In incremental mode each run is put above the runs before it. The second run's three lines
// (closing banner, "second", opening banner) and two blank lines come first, then the same for the
// first run: 10 lines, with "second" at 1 and "first" at 6.
TEST(Logger, IncrementalFileHoldsNewestRunFirst) {
    TempDir Dir;
    for (const char* Run : {"first", "second"}) {
        TLog Log(nullptr, Dir.str(), "orvtest");
        Log.LogFileMode = LFM_INCREMENTAL;
        Log.Info(Run);
    }
    auto Lines = FileLines(Dir.file("orvtest.log"));
    ASSERT_EQ(Lines.size(), 3u + 2u + 3u + 2u);
    EXPECT_EQ(TextOf(Lines[1]), "second");
    EXPECT_EQ(Lines[3], "");
    EXPECT_EQ(Lines[4], "");
    EXPECT_EQ(TextOf(Lines[6]), "first");
}

// The log file written during a run (the window's "Open Log file") and again at its end holds
// the run once, whole and newest first, above the runs before it; a run another instance wrote
// in between stays whole. A stamped file keeps its name for the run.
TEST(Logger, SavedDuringTheRunTheRunIsInTheFileOnce) {
    TempDir Dir;
    std::string CrashFile;
    {
        // This earlier run leaves 5 lines: closing banner, "earlier run", opening banner and two
        // blanks.
        TLog Earlier(nullptr, Dir.str(), "orvtest");
        Earlier.LogFileMode = LFM_INCREMENTAL;
        Earlier.Info("earlier run");
    }
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        CrashFile = Log.CrashFileName();
        Log.LogFileMode = LFM_INCREMENTAL;
        Log.Info("before the first save");
        // A save during the run returns the path it wrote. The file then holds the run so far
        // without a closing banner (2 lines), two blanks, then the earlier run's 5 lines: 9 in
        // all, with "earlier run" at 5.
        EXPECT_EQ(Log.SaveToFile(Log.LogFileName), Dir.file("orvtest.log"));
        auto Lines = FileLines(Dir.file("orvtest.log"));
        ASSERT_EQ(Lines.size(), 2u + 2u + 3u + 2u);
        EXPECT_EQ(TextOf(Lines[0]), "before the first save");
        EXPECT_EQ(TextOf(Lines[1]), SessionStartedBanner);
        EXPECT_EQ(TextOf(Lines[5]), "earlier run");
        // The run goes on: so does its crash file.
        EXPECT_NE(ReadFile(Log.CrashFileName()).find("\tbefore the first save"), std::string::npos);
        {
            // Another instance ends meanwhile: its run goes on top.
            TLog Other(nullptr, Dir.str(), "orvtest");
            // Index 1 gives this logger a crash file of its own, so it does not take over the
            // crash file Log is still using.
            Other.SetInstanceIndex(1);
            Other.LogFileMode = LFM_INCREMENTAL;
            Other.Info("other instance");
        }
        Log.Info("after the first save");
        // The second save replaces the block the first save wrote instead of adding a second copy,
        // and the other instance's run, which went on top meanwhile, stays whole beneath it. The
        // write at destruction does the same.
        EXPECT_EQ(Log.SaveToFile(Log.LogFileName), Dir.file("orvtest.log"));
        Log.Info("at the end");
        EXPECT_NE(ReadFile(Log.CrashFileName()).find("\tat the end"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(CrashFile)) << "the run ended and is in the log file";
    const auto Lines = FileLines(Dir.file("orvtest.log"));
    std::vector<std::string> Texts;
    for (const std::string& L : Lines) Texts.push_back(L.empty() ? "" : TextOf(L));
    const std::string Closed(SessionClosedBanner), Started(SessionStartedBanner);
    // Three runs, each made of its closing banner, its entries newest first, its opening banner
    // and two blanks; blank lines are kept as "" rather than passed to TextOf.
    EXPECT_EQ(Texts, (std::vector<std::string>{Closed, "at the end", "after the first save", "before the first save",
                                               Started, "", "", Closed, "other instance", Started, "", "", Closed,
                                               "earlier run", Started, "", ""}));

    TempDir Stamped;
    std::string First;
    {
        TLog Log(nullptr, Stamped.str(), "orvtest");
        // In stamped mode the save picks a name with a time stamp. The write at destruction reuses
        // that name, so the one file left holds the closing banner too.
        Log.LogFileMode = LFM_DECORELOGFILE;
        Log.Info("stamped");
        First = Log.SaveToFile(Log.LogFileName);
        ASSERT_FALSE(First.empty());
        EXPECT_NE(ReadFile(First).find("\tstamped"), std::string::npos);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Stamped.path()), fs::directory_iterator()), 1)
        << "one file for the run";
    EXPECT_NE(ReadFile(First).find(SessionClosedBanner), std::string::npos);
}

// A log file that cannot be written, nor its retry in the current folder: no path, and why.
TEST(Logger, SaveThatCannotWriteSaysWhy) {
    // Both the target and its retry in the current folder are directories, so SaveToFile returns
    // an empty path and fills Why. Crash log and Autosave are off, so destruction does not try
    // again.
    TempDir Dir, Cwd;
    const fs::path Old = fs::current_path();
    fs::current_path(Cwd.path());
    fs::create_directories(Dir.path() / "x.log");
    fs::create_directories(Cwd.path() / "x.log");
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        Log.SetCrashLog(false);
        Log.Autosave = false;
        Log.Info("kept");
        std::string Why;
        EXPECT_EQ(Log.SaveToFile(Dir.file("x.log"), &Why), "");
        EXPECT_FALSE(Why.empty());
    }
    fs::current_path(Old);
}

// Six forked processes each write a 200-entry incremental run and end at about the same time. The
// file must hold 6 * (200 + 4) lines, with every run in one contiguous block: closing banner,
// entries newest first, opening banner and two blanks.
TEST(Logger, InstancesClosingTogetherKeepEveryRunWhole) {
    TempDir Dir;
    constexpr int Children = 6, PerChild = 200;
    std::vector<pid_t> Pids;
    for (int c = 0; c < Children; ++c) {
        pid_t p = fork();
        ASSERT_GE(p, 0);
        if (p == 0) {
            {
                TLog Log(nullptr, Dir.str(), "orvtest");
                Log.SetCrashLog(false);
                Log.LogFileMode = LFM_INCREMENTAL;
                for (int n = 0; n < PerChild; ++n) Log.Info("c" + std::to_string(c) + " " + std::to_string(n));
            }
            // _exit ends the child without running the parent's test teardown or atexit handlers;
            // the logger has already written its run when its scope closed.
            _exit(0);
        }
        Pids.push_back(p);
    }
    for (pid_t p : Pids) {
        int St = 0;
        waitpid(p, &St, 0);
        EXPECT_TRUE(WIFEXITED(St) && WEXITSTATUS(St) == 0);
    }
    auto Lines = FileLines(Dir.file("orvtest.log"));
    EXPECT_EQ(Lines.size(), static_cast<size_t>(Children * (PerChild + 2 + 2)));
    // Each run is one block: its closing banner, its entries newest first, its opening banner.
    for (size_t i = 0; i < Lines.size(); i += PerChild + 4) {
        ASSERT_EQ(TextOf(Lines[i]), SessionClosedBanner) << i;
        int c = -1, n = -1;
        ASSERT_EQ(std::sscanf(TextOf(Lines[i + 1]).c_str(), "c%d %d", &c, &n), 2);
        for (int k = 0; k < PerChild; ++k)
            ASSERT_EQ(TextOf(Lines[i + 1 + k]), "c" + std::to_string(c) + " " + std::to_string(PerChild - 1 - k));
        EXPECT_EQ(TextOf(Lines[i + PerChild + 1]), SessionStartedBanner);
    }
}

class LoggerFault : public ::testing::TestWithParam<int> {};

// The child takes index 2, logs one entry, then dies either by writing to address 0x10 or by
// abort(). The parent checks that it was killed by that signal and that the crash file holds the
// banner, the entry and a report of the fault.
TEST_P(LoggerFault, ChildThatCrashesLeavesCrashFileNamingTheFault) {
    const int Sig = GetParam();
    TempDir Dir;
    pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        // A zero core limit keeps the deliberate crash from writing a core file.
        struct rlimit NoCore {0, 0};
        setrlimit(RLIMIT_CORE, &NoCore);
        TLog Log(nullptr, Dir.str(), "orvtest");
        Log.SetInstanceIndex(2);
        Log.Info("before the fault");
        if (Sig == SIGSEGV) {
            // The volatile pointer keeps the store in place, so the write to 0x10 really happens
            // and ends in SIGSEGV with SEGV_MAPERR.
            int* volatile Nowhere = reinterpret_cast<int*>(std::uintptr_t{0x10});
            *Nowhere = 1;
        }
        // For SIGABRT the child reaches this line directly.
        std::abort();
    }
    int St = 0;
    waitpid(p, &St, 0);
    ASSERT_TRUE(WIFSIGNALED(St));
    EXPECT_EQ(WTERMSIG(St), Sig);
    auto Lines = FileLines(Dir.file("orvtest_crash_2.log"));
    ASSERT_FALSE(Lines.empty());
    EXPECT_EQ(TextOf(Lines[0]), SessionStartedBanner);
    // The report: the signal as code and name at the interrupted instruction, then the
    // parameters: for the bad write its kind (address not mapped) and the address written to;
    // for abort() the kind (sent by the thread itself), the process and the user.
    auto Hex8 = [](unsigned long V) {
        char B[32];
        std::snprintf(B, sizeof B, "0x%.8lx", V);
        return std::string(B);
    };
    const std::vector<std::string> Expected =
        Sig == SIGSEGV
            ? std::vector<std::string>{"Number of parameters 2", " 0 - " + Hex8(SEGV_MAPERR), " 1 - 0x00000010"}
            : std::vector<std::string>{"Number of parameters 3", " 0 - 0xfffffffa",
                                       " 1 - " + Hex8(static_cast<unsigned long>(p)), " 2 - " + Hex8(getuid())};
    // The entries (oldest first, from the opening banner), then the report.
    ASSERT_EQ(Lines.size(), 3 + Expected.size()) << ReadFile(Dir.file("orvtest_crash_2.log"));
    EXPECT_EQ(TextOf(Lines[1]), "before the fault");
    const std::string Head = std::string("Non Continuable Exception ") + (Sig == SIGSEGV ? "0x0000000b [SIGSEGV]"
                                                                                        : "0x00000006 [SIGABRT]");
    // Lines[2] must have a full date and time, severity error, the head, and a faulting address of
    // at least eight hex digits; regex_replace puts a backslash before each [ or ] in Head so they
    // match literally.
    EXPECT_TRUE(std::regex_match(Lines[2], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\terror\t)" +
                                                      std::regex_replace(Head, std::regex(R"([\[\]])"), R"(\$&)") +
                                                      " raised at address 0x[0-9a-f]{8,}")))
        << Lines[2];
    // The faulting address must not be zero.
    EXPECT_EQ(Lines[2].find("raised at address 0x00000000"), std::string::npos) << Lines[2];
    for (size_t i = 0; i < Expected.size(); ++i) {
        EXPECT_EQ(TextOf(Lines[3 + i]), Expected[i]);
        // Every parameter line is written with the severity word error.
        EXPECT_EQ(Lines[3 + i].substr(Lines[3 + i].find('\t'), 7), "\terror\t");
    }
    // The run never ended normally, so no log file was written.
    EXPECT_FALSE(fs::exists(Dir.file("orvtest.log")));
}

INSTANTIATE_TEST_SUITE_P(Signals, LoggerFault, ::testing::Values(SIGSEGV, SIGABRT));

// In stamped mode the name carries a date and time. The warnings-only filter keeps w1 and w2 out
// of the three entries, and they are written newest first.
TEST(Logger, StampedLogFileAndLineLimit) {
    TempDir Dir;
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        Log.LogFileMode = LFM_DECORELOGFILE;
        Log.LogFileFilter = TSeveritySet{EVT_WARNING};
        // A limit of 1 line, below the two entries kept.
        Log.LogFileSize = 1;
        Log.Warning("w1");
        Log.Info("i1");
        Log.Warning("w2");
    }
    std::vector<fs::path> Logs;
    for (const auto& e : fs::directory_iterator(Dir.path())) Logs.push_back(e.path());
    ASSERT_EQ(Logs.size(), 1u);  // no crash file left, no plain log file
    EXPECT_TRUE(std::regex_match(Logs[0].filename().string(),
                                 std::regex(R"(orvtest_\d\d-\d\d-\d\d_\d\d-\d\d-\d\d\.log)")))
        << Logs[0];
    auto Lines = FileLines(Logs[0].string());
    // The limit never drops below the number of entries; the filter keeps the warnings.
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(TextOf(Lines[0]), "w2");
    EXPECT_EQ(TextOf(Lines[1]), "w1");
}

// LogException logs "Exception ", the type name, " - " and what() as an error, with the percent
// sign left as it is. A false check gets the prefix "[ ] ". OnLogEntryAdded receives the sender,
// severity and text of each Add.
TEST(Logger, ExceptionReportAndChecks) {
    TempDir Dir;
    TLog Log(nullptr, Dir.str(), "orvtest");
    Log.LogException(std::runtime_error("disk 100% full"));
    EXPECT_EQ(Log.LastLogEntry(), "Exception std::runtime_error - disk 100% full");
    EXPECT_EQ(Log.LastLogSeverity(), EVT_ERROR);
    Log.AddCheck("Pulldown", false);
    EXPECT_EQ(Log.LastLogEntry(), "[ ] Pulldown");
    int Seen = 0;
    Log.OnLogEntryAdded = [&](TObject* S, TSeverity V, const std::string& T) {
        EXPECT_EQ(S, &Log);
        EXPECT_EQ(V, EVT_CRITICAL);
        EXPECT_EQ(T, "c");
        ++Seen;
    };
    Log.Add(&Log, EVT_CRITICAL, "c");
    EXPECT_EQ(Seen, 1);
    // The handler is cleared before the logger goes: Seen is declared after Log, so it is
    // destroyed first, and the closing banner would otherwise reach a handler that uses it.
    Log.OnLogEntryAdded = nullptr;
}

namespace {

// Sets (or, with nullptr, removes) an environment variable while the object lives.
class TEnvSetting {
public:
    // Records whether the variable existed and its old value, then sets it, or unsets it when
    // Value is nullptr.
    TEnvSetting(const char* Name, const char* Value) : Name_(Name) {
        const char* Old = std::getenv(Name);
        Had_ = Old != nullptr;
        Saved_ = Old ? Old : "";
        if (Value) setenv(Name, Value, 1); else unsetenv(Name);
    }
    // Puts back the old value, or unsets a variable that did not exist before.
    ~TEnvSetting() {
        if (Had_) setenv(Name_, Saved_.c_str(), 1); else unsetenv(Name_);
    }

private:
    const char* Name_;
    bool Had_;
    std::string Saved_;
};

}  // namespace

// The system lines, in order: the operating system, the program, its version, then the
// system's default language (LANG) and the user's (the locale of messages).
TEST(Logger, SystemInfoNamesTheProgramAndBothDefaultLanguages) {
    // LC_ALL is removed so it cannot override the two others. LANG supplies the system language
    // and LC_MESSAGES the user's.
    const TEnvSetting All("LC_ALL", nullptr), Messages("LC_MESSAGES", "de_AT.UTF-8"), Lang("LANG", "fr_CA.UTF-8");
    TempDir Dir;
    TLog Log(nullptr, Dir.str(), "orvtest");
    Log.SetCrashLog(false);
    // The logger already holds entries, so only the five that LogSystemInfo adds are checked;
    // indexes 4 down to 0 read them oldest first.
    const int Before = Log.EntryCount();
    Log.LogSystemInfo();
    ASSERT_EQ(Log.EntryCount(), Before + 5);
    std::vector<std::string> Lines;
    for (int I = 4; I >= 0; --I) {
        EXPECT_EQ(Log.GetEntry(I).Severity(), EVT_INFO);
        Lines.push_back(Log.GetEntry(I).Text());
    }
    EXPECT_EQ(Lines[0], "OS : " + Log.OSDescription());
    // The program is named by the target of /proc/self/exe, in quotes.
    EXPECT_EQ(Lines[1], "ExeName : \"" + fs::read_symlink("/proc/self/exe").string() + "\"");
    EXPECT_EQ(Lines[2], "Version " + TCustomversion_Info().FileVersion());
    EXPECT_EQ(Lines[3], "System default language : 3084 (0x0C0Ch) - French (Canadian)");
    EXPECT_EQ(Lines[4], "User default language : 3079 (0x0C07h) - German (Austria)");
}
