// The crash file is kept by appending each entry, so a long log costs no more per entry
// than a short one; every entry stays one line; a log that cannot be kept is told on
// stderr once.
#include "components/C_Logger.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "components/C_Logger_Files.h"
#include "tests/support/FolderEvents.h"
#include "tests/support/TempDir.h"

using namespace orv;
using orv::test::ReadFile;
using orv::test::TempDir;
using orv::test::TFolderEvents;
namespace fs = std::filesystem;

namespace {

std::string JournalTextOf(const std::string& Line) {
    size_t t = Line.find('\t', Line.find('\t') + 1);
    return t == std::string::npos ? std::string() : Line.substr(t + 1);
}

// Runs Body with the current folder moved into a temporary one (the log file's retry lands there).
template <class F>
void InOtherFolder(const TempDir& Cwd, F Body) {
    const fs::path Old = fs::current_path();
    fs::current_path(Cwd.path());
    Body();
    fs::current_path(Old);
}

}  // namespace

TEST(LoggerJournal, CrashFileIsStartedOnceAndEveryEntryAppended) {
    TempDir Dir;
    TFolderEvents Events(Dir.str());
    constexpr int Entries = 3000;
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        for (int n = 0; n < Entries; ++n) {
            Log.Warning("entry " + std::to_string(n));
            if (n % 500 == 0) {
                ASSERT_TRUE(Events.Poll());
            }
        }
        Log.Add(&Log, EVT_DEBUG, "not in the crash file");
        const auto Counts = Events.For("orvtest_crash.log");
        EXPECT_LE(Counts.Created + Counts.MovedTo, 1);
        EXPECT_LE(Counts.Opened, 1);
        // Every entry is there, oldest first, at once.
        const auto Lines = SplitLogLines(ReadFile(Dir.file("orvtest_crash.log")));
        ASSERT_EQ(Lines.size(), 1u + Entries);
        EXPECT_EQ(JournalTextOf(Lines[0]), SessionStartedBanner);
        for (int n = 0; n < Entries; ++n) ASSERT_EQ(JournalTextOf(Lines[1 + n]), "entry " + std::to_string(n));
        // A new name starts the file anew, once.
        Log.SetInstanceIndex(1);
        Log.Info("under the new name");
        Log.Info("and one more");
        const auto Second = Events.For("orvtest_crash_1.log");
        EXPECT_EQ(Second.Opened, 1);
        EXPECT_EQ(SplitLogLines(ReadFile(Dir.file("orvtest_crash_1.log"))).size(), 1u + Entries + 2u);
    }
    // The run reached the log file (newest first); the crash file is gone.
    EXPECT_FALSE(fs::exists(Dir.file("orvtest_crash_1.log")));
    const auto Log = SplitLogLines(ReadFile(Dir.file("orvtest.log")));
    ASSERT_EQ(Log.size(), 1u + Entries + 4u);
    EXPECT_EQ(JournalTextOf(Log[0]), SessionClosedBanner);
}

TEST(LoggerJournal, ControlCharactersNeverBreakAnEntryOverLines) {
    struct TCase {
        std::string Text, Line;
    };
    const TCase Cases[] = {
        {"film\nwith a break.mkv", "film\u240Awith a break.mkv"},
        {"cr\r\nlf", "cr\u240D\u240Alf"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"bell\a esc\x1b del\x7f", "bell\\x07 esc\\x1b del\\x7f"},
        {"a lone cr\rwrites over", "a lone cr\\x0dwrites over"},
        {"csi \xc2\x9b" "2J and a lone \x9b", "csi \\xc2\\x9b2J and a lone \\x9b"},
        {"tab\tstays", "tab\tstays"},
        {"accents stay: \u00e9\u00e8", "accents stay: \u00e9\u00e8"},
    };
    TempDir Dir;
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        for (const TCase& C : Cases) Log.Info(C.Text);
        // The entry keeps its line ends; other controls are escaped in it already.
        EXPECT_EQ(Log.LastLogEntry(), Cases[std::size(Cases) - 1].Text);
        EXPECT_EQ(Log.GetEntry(std::size(Cases) - 1).Text(), Cases[0].Text);
        EXPECT_EQ(Log.GetEntry(std::size(Cases) - 3).Text(), "nul\\x00byte");
        const auto Crash = SplitLogLines(ReadFile(Dir.file("orvtest_crash.log")));
        ASSERT_EQ(Crash.size(), 1 + std::size(Cases));
        for (size_t i = 0; i < std::size(Cases); ++i) EXPECT_EQ(JournalTextOf(Crash[1 + i]), Cases[i].Line);
    }
    const auto Lines = SplitLogLines(ReadFile(Dir.file("orvtest.log")));
    ASSERT_EQ(Lines.size(), 2 + std::size(Cases));
    for (size_t i = 0; i < std::size(Cases); ++i)
        EXPECT_EQ(JournalTextOf(Lines[std::size(Cases) - i]), Cases[i].Line);
}

TEST(LoggerJournal, LogThatCannotBeKeptIsToldOnStderrOnce) {
    TempDir Dir, Cwd;
    test::WriteFile(Dir.file("plain"), "a file where the log folder should be");
    const std::string Folder = Dir.file("plain/Kvu");
    std::string Err;
    InOtherFolder(Cwd, [&] {
        testing::internal::CaptureStderr();
        {
            TLog Log(nullptr, Folder, "orvtest");
            for (int n = 0; n < 20; ++n) Log.Info("lost " + std::to_string(n));
        }
        Err = testing::internal::GetCapturedStderr();
    });
    EXPECT_NE(Err.find("orvtest: the log cannot be kept: "), std::string::npos) << Err;
    EXPECT_NE(Err.find(Folder), std::string::npos) << Err;
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    // The run itself went to the retry in the current folder.
    EXPECT_NE(ReadFile(Cwd.file("orvtest.log")).find("lost 19"), std::string::npos);
}

TEST(LoggerJournal, LogFileOverSomethingNotAFileIsLeftAsItIsAndTold) {
    TempDir Dir, Cwd;
    ASSERT_EQ(::mkfifo(Dir.file("orvtest.log").c_str(), 0644), 0);
    fs::create_directories(Cwd.file("orvtest.log"));  // the retry cannot be written either
    std::string Err;
    InOtherFolder(Cwd, [&] {
        testing::internal::CaptureStderr();
        {
            TLog Log(nullptr, Dir.str(), "orvtest");
            Log.Info("kept in the crash file");
        }
        Err = testing::internal::GetCapturedStderr();
    });
    struct stat St;
    ASSERT_EQ(::stat(Dir.file("orvtest.log").c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
    EXPECT_NE(Err.find("the log cannot be kept"), std::string::npos) << Err;
    // Nothing reached the log file, so the crash file stays.
    EXPECT_NE(ReadFile(Dir.file("orvtest_crash.log")).find("kept in the crash file"), std::string::npos);
}

TEST(LoggerJournal, CrashFileOverAFifoIsRefusedNeverWaitedOn) {
    TempDir Dir;
    ASSERT_EQ(::mkfifo(Dir.file("orvtest_crash.log").c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    {
        TLog Log(nullptr, Dir.str(), "orvtest");
        Log.SetCrashLog(false);
        EXPECT_TRUE(Log.GetEntry(0).Text().find("Log file can't be saved on disk.") == 0) << Log.GetEntry(0).Text();
        Log.Autosave = false;
    }
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Err.find("it is a FIFO"), std::string::npos) << Err;
    struct stat St;
    ASSERT_EQ(::stat(Dir.file("orvtest_crash.log").c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
}
