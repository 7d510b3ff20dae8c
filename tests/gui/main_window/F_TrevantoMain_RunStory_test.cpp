// Every run of the program tells one story: its exit code, the job status in its settings store
// and its standard error agree. The real program runs offscreen with a settings store of its
// own (and its own home, so that a default working folder would be seen), without a session
// bus. Each row of a table is one way a user meets it: a damaged store, a store that cannot
// take the status, files of the command line, a copy that cannot start, a signal during a burn
// or while the program ends.
#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/gui/ProgramRunSupport.h"
#include "tests/support/LsdvdReport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::WaitFor;

constexpr std::size_t RunStoryStoreLimit = 16 * 1024 * 1024;  // what the store's reader takes

class RunStory : public ::testing::Test {
public:
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffmpeg");
        fs::create_directories(Dir.file("run"));
        fs::permissions(Dir.file("run"), fs::perms::owner_all);
        fs::create_directories(Dir.file("work"));
        fs::create_directories(Dir.file("config/KVU"));
        ASSERT_TRUE(test::MakeClip(Film, 1));
    }
    void TearDown() override {
        if (P && P->state() != QProcess::NotRunning) {
            P->kill();
            P->waitForFinished(5000);
        }
    }

    // A store of the working folder here and no update check, with these further lines.
    std::string Store(const std::string& More = "\"Burn_On_Dvd\"=\"FALSE\"\n") const {
        return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
               "\"Gen_Workingfolder\"=\"" + Dir.file("work") + "\"\n\"Gen_CheckForUpdate\"=\"FALSE\"\n" + More + "\n";
    }
    std::string StorePath() const { return Dir.file("config/KVU/registry.reg"); }
    void PutStore(const std::string& Text) {
        fs::remove(StorePath());
        test::WriteFile(StorePath(), Text);
    }

    QProcessEnvironment Env() const {
        QProcessEnvironment E = test::HeadlessProgramEnvironment(Dir, Dir.file("data"));
        E.insert(QStringLiteral("HOME"), QString::fromStdString(Dir.file("home")));
        for (const auto& [Name, Value] : ExtraEnv) E.insert(QString::fromStdString(Name), QString::fromStdString(Value));
        return E;
    }
    void Start(const QStringList& Args) {
        P = std::make_unique<QProcess>();
        P->setProcessEnvironment(Env());
        P->start(QString::fromLatin1(ORV_PROGRAM), Args);
        ASSERT_TRUE(P->waitForStarted(10000));
    }
    // Waits for the end; the standard error read so far is kept in Err.
    void WaitEnd(int TimeoutMs = 120000) {
        ASSERT_TRUE(WaitFor([&] {
            Err += P->readAllStandardError().toStdString();
            return P->state() == QProcess::NotRunning;
        }, TimeoutMs));
        Err += P->readAllStandardError().toStdString();
    }
    bool ErrSays(const std::string& Text) {
        Err += P->readAllStandardError().toStdString();
        return Err.find(Text) != std::string::npos;
    }
    void ExpectExit(int Code) {
        EXPECT_EQ(P->exitStatus(), QProcess::NormalExit) << "ended by a signal\n" << Err;
        EXPECT_EQ(P->exitCode(), Code) << Err;
    }
    void Signal(int S) { ::kill(static_cast<pid_t>(P->processId()), S); }

    // The job status the program's key holds ("" when none).
    std::string Status() const {
        std::error_code Ec;
        if (!fs::is_regular_file(StorePath(), Ec) || fs::file_size(StorePath(), Ec) > RunStoryStoreLimit) return "";
        const std::string Text = test::ReadFile(StorePath());
        const std::string Header = "[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel]\n";
        const std::size_t Section = Text.find(Header);
        if (Section == std::string::npos) return "";
        const std::string Name = "\"Completion_Status\"=\"";
        const std::size_t At = Text.find(Name, Section);
        if (At == std::string::npos || Text.find("\n[", Section + 1) < At) return "";
        const std::size_t B = At + Name.size();
        return Text.substr(B, Text.find('"', B) - B);
    }
    // Nothing was converted, neither in the store's working folder nor in a default one.
    void ExpectNothingConverted() {
        EXPECT_TRUE(fs::is_empty(Dir.file("work"))) << "converted into the working folder";
        EXPECT_FALSE(fs::exists(Dir.file("home/Documents/Orvandel"))) << "converted into the default folder";
    }

    test::TempDir Dir;
    const std::string Film = Dir.file("film.avi");
    std::vector<std::pair<std::string, std::string>> ExtraEnv;
    std::unique_ptr<QProcess> P;
    std::string Err;
};

// A store that is damaged is never read as defaults without a word: an automatic job, with or
// without "close", is refused with the reason on the standard error (ended by SIGTERM once it
// was refused, where the window stays), its status says "failed" where the store can take it,
// and nothing is converted anywhere.
TEST_F(RunStory, ADamagedStoreRefusesTheAutomaticJob) {
    const std::string Good = Store();
    std::string Binary(3000, '\0');
    for (std::size_t I = 0; I < Binary.size(); ++I) Binary[I] = static_cast<char>((I * 7919 + 13) % 251);
    std::string Utf16 = "\xFF\xFE";
    for (char C : Good) Utf16 += std::string{C, '\0'};
    std::string Oversized = Good;
    while (Oversized.size() <= RunStoryStoreLimit) Oversized += "; " + std::string(1000, 'x') + "\n";
    test::WriteFile(Dir.file("list.txt"), Film + "\n");
    enum TStore { Written, DanglingLink };
    const struct {
        const char* Name;
        TStore Kind;
        std::string Text;
        bool Close;
        std::vector<std::string> Says;
    } Cases[] = {
        {"binary", Written, Binary, true, {"The settings store is damaged", "REGEDIT4"}},
        {"cut in a value", Written, Good.substr(0, Good.find("\"Gen_CheckForUpdate\"") + 9), true,
         {"The settings store is damaged"}},
        {"cut after a key line", Written, Good.substr(0, Good.find("settings]") + 9), true,
         {"The settings store is damaged", "cut short"}},
        {"UTF-16", Written, Utf16, true, {"The settings store is damaged"}},
        {"dangling link", DanglingLink, "", true,
         {"The settings cannot be read", "symbolic link to a file that does not exist",
          "The job status \"failed\" cannot be written"}},
        {"relative working folder", Written,
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n\"Gen_Workingfolder\"=\"dvds\"\n"
         "\"Burn_On_Dvd\"=\"FALSE\"\n\n",
         true,
         {"The settings store is damaged", "\"dvds\" is no absolute folder"}},
        {"working folder of another type", Written,
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n\"Gen_Workingfolder\"=dword:00000005\n"
         "\"Burn_On_Dvd\"=\"FALSE\"\n\n",
         true, {"The settings store is damaged", "Gen_Workingfolder", "a number where a text belongs"}},
        {"garbage burn value", Written, Store("\"Burn_On_Dvd\"=\"sometimes\"\n"), true,
         {"The settings store is damaged", "Burn_On_Dvd"}},
        {"damaged, -fl without -close", Written, Binary, false, {"The settings store is damaged"}},
        {"oversized, -fl without -close", Written, Oversized, false,
         {"The settings cannot be read", "larger than", "The job status \"failed\" cannot be written"}},
        // The reason quotes the store: a control sequence in it is shown, never sent to the terminal.
        {"working folder with a control sequence, -fl without -close", Written,
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
         "\"Gen_Workingfolder\"=\"\x1b]0;owned\x07" "dvds\"\n\"Burn_On_Dvd\"=\"FALSE\"\n\n",
         false, {"The settings store is damaged", "\"\\x1b]0;owned\\x07dvds\" is no absolute folder"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Err.clear();
        fs::remove(StorePath());
        if (C.Kind == DanglingLink)
            fs::create_symlink(Dir.file("config/KVU/gone.reg"), StorePath());
        else
            test::WriteFile(StorePath(), C.Text);
        if (C.Close) {
            Start({"-auto", "TRUE", "-overwrite", "TRUE", "-close", QString::fromStdString(Film)});
            WaitEnd();
        } else {
            Start({"-fl", QString::fromStdString(Dir.file("list.txt")), "-auto", "TRUE"});
            ASSERT_TRUE(WaitFor([&] { return ErrSays("the unattended job is refused"); }, 60000)) << Err;
            Signal(SIGTERM);
            WaitEnd();
            EXPECT_TRUE(ErrSays("came after the job had ended (failed): nothing was cancelled")) << Err;
        }
        ExpectExit(1);
        for (const std::string& Said : C.Says) EXPECT_NE(Err.find(Said), std::string::npos) << Said << "\n" << Err;
        EXPECT_EQ(Err.find('\x1b'), std::string::npos) << Err;
        ExpectNothingConverted();
        if (C.Kind == DanglingLink) {
            EXPECT_TRUE(fs::is_symlink(StorePath()));
            EXPECT_FALSE(fs::exists(Dir.file("config/KVU/gone.reg")));
        } else if (C.Text.size() <= RunStoryStoreLimit) {
            EXPECT_EQ(Status(), "failed");
        } else {
            EXPECT_TRUE(test::ReadFile(StorePath()) == C.Text) << "the store was changed";
        }
    }
}

// What of a damaged store decides an unattended job, met by the program as a user starts it
// (-file clip.mp4 -auto TRUE -close). A store that cannot be trusted, or a working folder or
// burning value that cannot be read, refuses the job: exit 1, the reason on the standard error,
// nothing converted. Any other value that cannot be read falls back to its default alone, and
// lines under keys that are not the program's are named at most: the job runs (exit 0, a disc
// that lsdvd reads) and the warning that names the value is on the standard error and in the log.
TEST_F(RunStory, EachDamagedStoreRefusesOrRunsTheUnattendedJobAsItDeserves) {
    ORV_REQUIRE_TOOL("lsdvd");
    const std::string Clip = Dir.file("clip.mp4");
    ASSERT_TRUE(test::MakeClip(Clip, 1));
    std::string Junk = Store();
    for (int K = 1; K <= 20000; ++K)
        Junk += "[HKEY_CURRENT_USER\\\\Software\\\\Junk\\\\K" + std::to_string(K) + "]\n\"V\"=dword:00000001\n\n";
    // Store() ends with the line end of its last line and a blank line.
    const auto WithoutLastLineEnd = [](std::string Text) { return Text.substr(0, Text.size() - 2); };
    const std::string NoBurn = "\"Burn_On_Dvd\"=\"FALSE\"\n";
    const struct {
        const char* Name;
        std::string Text;
        int Code;
        std::vector<std::string> Says;  // on the standard error (and in the log, for a job that runs)
    } Cases[] = {
        {"a name that is none of the choices", Store(NoBurn + "\"TvFmt_Video_Standard\"=\"SECAM\"\n"), 0,
         {"Setting \"TvFmt_Video_Standard\" cannot be read; its default is used"}},
        {"20,000 lines not understood under another key", Junk, 0,
         {"a key path has an empty name in it", "Settings store: 19990 more lines are not understood"}},
        {"the last line without its line end", WithoutLastLineEnd(Store(NoBurn)), 0, {}},
        {"the last value cut in its middle", WithoutLastLineEnd(Store("\"Burn_On_Dvd\"=\"FAL\n")), 1,
         {"The settings store is damaged", "cut short"}},
        {"zeros after the last line", Store() + std::string(64, '\0'), 1,
         {"The settings store is damaged", "cut short"}},
        {"the writer", Store(NoBurn + "\"Burn_Writer\"=hex:45\n"), 1,
         {"The settings store is damaged", "setting \"Burn_Writer\" cannot be read"}},
        {"deleting after the burn", Store(NoBurn + "\"Burn_delete_files\"=\"later\"\n"), 1,
         {"The settings store is damaged", "setting \"Burn_delete_files\" cannot be read"}},
        {"the originals", Store(NoBurn + "\"Burn_AddOriginalFilesToDvd\"=\"perhaps\"\n"), 1,
         {"The settings store is damaged", "setting \"Burn_AddOriginalFilesToDvd\" cannot be read"}},
        {"burning written without quotes", Store("Burn_On_Dvd=FALSE\n"), 1,
         {"The settings store is damaged", "setting \"Burn_On_Dvd\" cannot be read"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Err.clear();
        fs::remove_all(Dir.file("data"));
        for (const auto& E : fs::directory_iterator(Dir.file("work"))) fs::remove_all(E.path());
        PutStore(C.Text);
        Start({"-file", QString::fromStdString(Clip), "-auto", "TRUE", "-close"});
        WaitEnd();
        ExpectExit(C.Code);
        for (const std::string& Said : C.Says) EXPECT_NE(Err.find(Said), std::string::npos) << Said << "\n" << Err;
        if (C.Code != 0) {
            EXPECT_NE(Err.find("the unattended job is refused"), std::string::npos) << Err;
            ExpectNothingConverted();
            EXPECT_EQ(Status(), "failed");
            continue;
        }
        std::string Error;
        EXPECT_EQ(test::LsdvdTitlesOf(Dir.file("work/clip"), &Error).size(), 1u) << Error;
        EXPECT_EQ(Status(), "ok");
        const std::string Log = test::ReadFile(Dir.file("data/Kvu/orvandel.log"));
        for (const std::string& Said : C.Says) EXPECT_NE(Log.find(Said), std::string::npos) << Said << "\n" << Log;
        // The program's own lines are warnings only: a store read whole says nothing, the junk
        // no more than its first ten lines and a count (Qt's lines of the offscreen platform aside).
        std::istringstream Said(Err);
        std::size_t Own = 0;
        for (std::string Line; std::getline(Said, Line);) {
            if (Line.rfind("Orvandel: ", 0) != 0) continue;
            ++Own;
            EXPECT_EQ(Line.rfind("Orvandel: warning: ", 0), 0u) << Line;
        }
        EXPECT_LE(Own, C.Says.empty() ? 0u : 11u) << Err;
    }
}

// A store that cannot take the job's status (read-only, or one that would grow past what can
// be read again) is left as it was, and the run says so: the disc is made, but an automatic
// run whose status could not be recorded does not end with 0.
TEST_F(RunStory, AStoreThatCannotTakeTheStatusSaysSo) {
    ORV_REQUIRE_TOOL("lsdvd");
    std::string Full = Store();
    while (Full.size() + 1002 <= RunStoryStoreLimit) Full += "; " + std::string(999, 'x') + "\n";
    Full += "; " + std::string(RunStoryStoreLimit - Full.size() - 3, 'y') + "\n";
    ASSERT_EQ(Full.size(), RunStoryStoreLimit);
    const struct {
        const char* Name;
        std::string Text;
        mode_t Mode;
        const char* Why;
    } Cases[] = {{"exactly 16 MiB", Full, 0600, "larger than the 16777216 bytes it can be read at"},
                 {"read-only", Store(), 0444, "the file is read-only"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Err.clear();
        fs::remove_all(Dir.file("work/film"));
        PutStore(C.Text);
        ASSERT_EQ(::chmod(StorePath().c_str(), C.Mode), 0);
        Start({"-auto", "TRUE", "-overwrite", "TRUE", "-close", QString::fromStdString(Film)});
        WaitEnd();
        ExpectExit(1);
        EXPECT_NE(Err.find("The job status \"ok\" cannot be written to the settings store"), std::string::npos) << Err;
        EXPECT_NE(Err.find(C.Why), std::string::npos) << Err;
        std::string Error;
        EXPECT_EQ(test::LsdvdTitlesOf(Dir.file("work/film"), &Error).size(), 1u) << Error;
        EXPECT_TRUE(test::ReadFile(StorePath()) == C.Text) << "the store was changed";
        EXPECT_LE(fs::file_size(StorePath()), RunStoryStoreLimit);
        ASSERT_EQ(::chmod(StorePath().c_str(), 0600), 0);
    }
}

// The job of an automatic run: every file named is converted, a copy of the originals that
// cannot start fails the job, and a signal during the burn or its media check cancels it; the
// exit code, the status and the standard error say the same.
TEST_F(RunStory, TheExitCodeTheStatusAndTheWordsAgree) {
    const std::string Second = Dir.file("second.avi");
    ASSERT_TRUE(test::MakeClip(Second, 1));
    // The film that goes away while it is converted: long enough that the test sees the
    // conversion under way and removes it well before the copy would start, even on a busy machine.
    const std::string Gone = Dir.file("gone.avi"), GoneFilm = Dir.file("gone-film.avi");
    ASSERT_TRUE(test::MakeClip(GoneFilm, 8));
    // A burn whose image build waits until it is stopped: the burn is under way while it runs.
    const std::string Bin = Dir.file("bin"), Started = Dir.file("genisoimage.pid"), Image = Dir.file("disc.iso");
    const std::string Real = test::FindOnPath("genisoimage");
    const bool CanBurn = !Real.empty();
    if (CanBurn) test::WriteWaitingImageBuilder(Bin, Real, Started);
    const std::string BurnStore = Store("\"Burn_On_Dvd\"=\"TRUE\"\n\"Burn_delete_files\"=\"FALSE\"\n");
    const std::string CrashFile = Dir.file("data/Kvu/orvandel_crash.log");
    const QString F = QString::fromStdString(Film);
    const struct {
        const char* Name;
        std::string StoreText;
        QStringList Args;
        bool Burns;
        std::function<void(RunStory&)> During;  // what happens while the program runs
        int Code;
        const char* Status;
        std::vector<std::string> Says;
        std::function<void(RunStory&)> Check;
    } Cases[] = {
        {"-file and a plain path",
         Store(),
         {"-auto", "TRUE", "-overwrite", "TRUE", "-close", "-file", F, QString::fromStdString(Second)},
         false,
         {},
         0,
         "ok",
         {},
         [](RunStory& T) {
             std::string Error;
             EXPECT_EQ(test::LsdvdTitlesOf(T.Dir.file("work/film"), &Error).size(), 2u) << Error;
         }},
        {"copy of the originals cannot start",
         Store("\"Burn_On_Dvd\"=\"FALSE\"\n\"Burn_AddOriginalFilesToDvd\"=\"TRUE\"\n"),
         {"-auto", "TRUE", "-overwrite", "TRUE", "-close", QString::fromStdString(Gone)},
         false,
         // The source goes while it is converted (the conversion holds it open).
         [&Gone](RunStory& T) {
             ASSERT_TRUE(WaitFor([&] { return T.Status() == "converting"; }, 60000));
             fs::remove(Gone);
         },
         1,
         "failed",
         {"The copy of the original files could not start"},
         [](RunStory& T) { EXPECT_FALSE(fs::exists(T.Dir.file("work/gone/ORIGINAL"))); }},
        {"SIGHUP while burning",
         BurnStore,
         {"-auto", "TRUE", "-overwrite", "TRUE", "-close", F},
         true,
         [&Started](RunStory& T) {
             ASSERT_TRUE(WaitFor([&] { return fs::exists(Started); }, 120000)) << "the burn did not start";
             T.Signal(SIGHUP);
         },
         128 + SIGHUP,
         "failed",
         {"Ended by signal 1 (Hangup): the work under way is cancelled"},
         {}},
        {"SIGHUP during the media check of a run with a window",
         BurnStore,
         {"-auto", "TRUE", "-overwrite", "TRUE", F},
         true,
         // The check follows the conversion's end at once, and waits for a click.
         [&CrashFile](RunStory& T) {
             ASSERT_TRUE(WaitFor([&] {
                 std::error_code Ec;
                 return fs::exists(CrashFile, Ec) &&
                        test::ReadFile(CrashFile).find("Conversion completed in") != std::string::npos;
             }, 120000));
             EXPECT_NE(T.Status(), "ok");
             T.Signal(SIGHUP);
         },
         128 + SIGHUP,
         "failed",
         {"Ended by signal 1 (Hangup): the work under way is cancelled"},
         {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.Burns && !CanBurn) {
            ORV_REQUIRE(false, "genisoimage is not installed");
            continue;
        }
        Err.clear();
        fs::remove_all(Dir.file("data"));
        fs::remove(Started);
        fs::remove(Image);
        for (const auto& E : fs::directory_iterator(Dir.file("work"))) fs::remove_all(E.path());
        if (C.Args.contains(QString::fromStdString(Gone))) fs::copy_file(GoneFilm, Gone, fs::copy_options::overwrite_existing);
        PutStore(C.StoreText);
        ExtraEnv.clear();
        if (C.Burns) {
            ExtraEnv = {{"PATH", Bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")},
                        {"KVU_HWE_STDIO_DRIVES", Image}};
        }
        Start(C.Args);
        if (C.During) C.During(*this);
        WaitEnd();
        ExpectExit(C.Code);
        EXPECT_EQ(Status(), C.Status);
        for (const std::string& Said : C.Says) EXPECT_NE(Err.find(Said), std::string::npos) << Said << "\n" << Err;
        if (C.Code == 0) {
            EXPECT_EQ(Err.find("Orvandel: "), std::string::npos) << Err;
        }
        if (C.Check) C.Check(*this);
        if (C.Burns) {
            // The burn's end stopped the image build; no image is left.
            if (fs::exists(Started)) {
                EXPECT_NE(::kill(static_cast<pid_t>(std::stol(test::ReadFile(Started))), 0), 0);
            }
            EXPECT_FALSE(fs::exists(Image));
        }
    }
}

}  // namespace
}  // namespace orv
