// The program itself, several times over on a private bus: a command reaches only the instance
// it names, a start beyond the fourth hands its file to the running instance and ends, and a
// conversion from the command line is followed by the listener and ends the job with "close"
// or "shutdown" (the power-off replaced by the program's printing stand-in).
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/remote/F_TrevantoMain_Remote_TestBus.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/gui/ProgramRunSupport.h"
#include "tests/support/LsdvdReport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "ui/remote/F_TrevantoMain_RemoteClient.h"
#include "ui/remote/F_TrevantoMain_Remote_Rules.h"
#include "ui/main_window/F_TrevantoMain_JobStatus.h"
#include "ui/project_file/F_TrevantoMain_ProjectFile.h"
#include "ui/main_window/F_TrevantoMain_WireRemote.h"
#include "ui/remote/U_Instances.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::WaitFor;

const char* const PowerOffLine = "Orvandel: power-off requested";

class ProgramInstances : public test::TPrivateBusTest {
protected:
    void SetUp() override {
        test::TPrivateBusTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        fs::create_directories(Dir.file("run"));
        fs::permissions(Dir.file("run"), fs::perms::owner_all);
        fs::create_directories(Dir.file("work"));
        // The settings store of the runs: the working folder here, no burning, no update check.
        test::WriteFile(Dir.file("config/KVU/registry.reg"),
                        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                        "\"Gen_Workingfolder\"=\"" + Dir.file("work") + "\"\n"
                        "\"Burn_On_Dvd\"=\"FALSE\"\n\"Gen_CheckForUpdate\"=\"FALSE\"\n\n");
    }

    void TearDown() override {
        for (auto& P : Processes)
            if (P->state() != QProcess::NotRunning) {
                P->kill();
                P->waitForFinished(5000);
            }
    }

    // The program's surroundings: the private bus, no system bus, folders of this test, the
    // power-off stand-in (no test ever powers the machine off).
    QProcessEnvironment Env(const std::string& Config = "config", const std::string& Data = "data") const {
        QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
        E.remove(QStringLiteral("DISPLAY"));
        E.remove(QStringLiteral("WAYLAND_DISPLAY"));
        E.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        E.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Bus->Address());
        E.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/orvandel-system-bus"));
        E.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(Dir.file("run")));
        E.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(Dir.file(Config)));
        E.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(Dir.file(Data)));
        E.insert(QString::fromLatin1(TestPowerOffVariable), QStringLiteral("1"));
        return E;
    }

    QProcess* Start(const char* Program, const QStringList& Args, const QProcessEnvironment& E,
                    const std::string& Folder = "") {
        Processes.push_back(std::make_unique<QProcess>());
        QProcess* P = Processes.back().get();
        P->setProcessEnvironment(E);
        if (!Folder.empty()) P->setWorkingDirectory(QString::fromStdString(Folder));
        P->start(QString::fromLatin1(Program), Args);
        EXPECT_TRUE(P->waitForStarted(10000));
        return P;
    }
    QProcess* Program(const QStringList& Args) { return Start(ORV_PROGRAM, Args, Env()); }

    bool ServiceUp(int Instance) {
        return Client.interface()->isServiceRegistered(QString::fromStdString(RemoteServiceName(Instance)));
    }
    // The process ended by itself with Code.
    static void ExpectEnded(QProcess* P, int Code, int TimeoutMs = 20000) {
        ASSERT_TRUE(WaitFor([P] { return P->state() == QProcess::NotRunning; }, TimeoutMs));
        EXPECT_EQ(P->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(P->exitCode(), Code) << P->readAllStandardError().toStdString();
    }
    // A film of its own for this test.
    std::string Clip(const std::string& Name, int Seconds) {
        const std::string Path = Dir.file(Name);
        EXPECT_TRUE(test::MakeClip(Path, Seconds));
        return Path;
    }

    // The program's log file and the job status in its store ("" before any was written).
    std::string LogText() const { return test::ReadFile(Dir.file("data/Kvu/orvandel.log")); }
    // Key "" is the program's key, shared by every instance; "Instance<N>" one instance's own.
    std::string Status(const std::string& Key = "") const {
        const std::string Reg = Dir.file("config/KVU/registry.reg");
        if (!fs::exists(Reg)) return "";
        const std::string Text = test::ReadFile(Reg);
        const std::string Header =
            "[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel" + (Key.empty() ? "" : "\\" + Key) + "]\n";
        const std::size_t Section = Text.find(Header);
        if (Section == std::string::npos) return "";
        const std::size_t End = Text.find("\n[", Section + Header.size());
        const std::string Values = Text.substr(Section, End == std::string::npos ? std::string::npos : End - Section);
        const std::string Name = "\"Completion_Status\"=\"";
        const std::size_t At = Values.find(Name);
        if (At == std::string::npos) return "";
        const std::size_t B = At + Name.size();
        return Values.substr(B, Values.find('"', B) - B);
    }
    // An automatic run of Film that closes at its end, started and then paused while converting;
    // it is to take instance slot Index.
    QProcess* PausedAutoRun(const std::string& Film, int Index = 0) {
        QProcess* P = Program({"-auto", "TRUE", "-overwrite", "TRUE", "-close", QString::fromStdString(Film)});
        EXPECT_TRUE(WaitFor([&] { return ServiceUp(Index) && Status(InstanceStatusKey(Index)) == "converting"; },
                            30000));
        EXPECT_TRUE(SendRemoteCommand(Client, Index, RC_PAUSE).Taken);
        return P;
    }
    // Nothing of a run is left in Folder: no VOB, no temporary muxer file, no lock.
    static void ExpectNoPartialFiles(const std::string& Folder) {
        if (!fs::exists(Folder)) return;
        for (const auto& E : fs::recursive_directory_iterator(Folder)) {
            const std::string Name = E.path().filename().string();
            EXPECT_EQ(Name.find(".VOB"), std::string::npos) << E.path();
            EXPECT_NE(Name, "Muxer.Tmp");
            EXPECT_NE(Name, ".Orvandel.lock");
        }
    }

    test::TempDir Dir;
    std::vector<std::unique_ptr<QProcess>> Processes;
};

TEST_F(ProgramInstances, ACommandForInstanceZeroIsIgnoredByInstanceOne) {
    QProcess* First = Program({});
    ASSERT_TRUE(WaitFor([&] { return ServiceUp(0); }));
    QProcess* Second = Program({});
    ASSERT_TRUE(WaitFor([&] { return ServiceUp(1); }));

    // "Close instance 0" delivered to instance 1: answered, not taken, nothing happens.
    const TRemoteSendResult Wrong = SendRemoteMessage(Client, 1, RemoteWParam(0, 1), RC_CLOSE);
    EXPECT_TRUE(Wrong.Reached) << Wrong.Error;
    EXPECT_FALSE(Wrong.Taken);
    // The same command to instance 0 closes it through its normal path.
    EXPECT_TRUE(SendRemoteCommand(Client, 0, RC_CLOSE).Taken);
    ExpectEnded(First, 0);
    EXPECT_EQ(Second->state(), QProcess::Running);
    EXPECT_TRUE(ServiceUp(1));
    EXPECT_TRUE(SendRemoteCommand(Client, 1, RC_TERMINATE).Taken);
    ExpectEnded(Second, 0);
}

TEST_F(ProgramInstances, AFifthStartHandsItsFileToTheRunningInstanceAndEnds) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string Film = Clip("film.avi", 1);
    QProcess* First = Program({});
    ASSERT_TRUE(WaitFor([&] { return ServiceUp(0); }));
    // The other three places are taken here.
    TInstanceSlots Held[3];
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Held[i].Acquire(Dir.file("run/orvandel")), i + 1);

    // Started in the film's folder with its relative name, and stores of its own.
    const QProcessEnvironment Fifth = Env("fifth-config", "fifth-data");
    QProcess* Further = Start(ORV_PROGRAM, {QStringLiteral("film.avi")}, Fifth, Dir.path().string());
    ExpectEnded(Further, 0);
    EXPECT_EQ(Further->readAllStandardError().indexOf("not handed over"), -1);
    // It ended before any window: it wrote no log and no settings.
    EXPECT_FALSE(fs::exists(Dir.file("fifth-data")));
    EXPECT_FALSE(fs::exists(Dir.file("fifth-config")));
    // The running instance opens the film under its full name (its log reaches the crash file
    // after every entry).
    const std::string Crash = Dir.file("data/Kvu/orvandel_crash.log");
    EXPECT_TRUE(WaitFor([&] {
        return fs::exists(Crash) && test::ReadFile(Crash).find("Opening file \"" + Film + "\"") != std::string::npos;
    }));

    // With no instance left to take them (its place is held here now), the arguments are said
    // to be lost.
    EXPECT_TRUE(SendRemoteCommand(Client, 0, RC_TERMINATE).Taken);
    ExpectEnded(First, 0);
    TInstanceSlots Zero;
    ASSERT_EQ(Zero.Acquire(Dir.file("run/orvandel")), 0);
    QProcess* Alone = Start(ORV_PROGRAM, {QString::fromStdString(Film)}, Fifth);
    ExpectEnded(Alone, 1);
    EXPECT_NE(Alone->readAllStandardError().indexOf("not handed over"), -1);
}

TEST_F(ProgramInstances, AutoConvertIsFollowedByTheListenerAndCloseEndsTheProgram) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string Film = Clip("clip.avi", 2);
    QProcess* Listener = Start(ORV_REMOTE_TOOL, {QStringLiteral("-t"), QStringLiteral("60000")}, Env());
    ASSERT_TRUE(WaitFor([&] { return Listener->readAllStandardError().contains("listening"); }));

    QProcess* P = Program({"-auto", "TRUE", "-overwrite", "TRUE", "-close", QString::fromStdString(Film)});
    ExpectEnded(P, 0, 60000);
    EXPECT_EQ(P->readAllStandardOutput().indexOf(PowerOffLine), -1);
    EXPECT_TRUE(fs::exists(Dir.file("work/clip/VIDEO_TS/VIDEO_TS.IFO")));

    // Instance 0: started (2, lParam 0), progress (3, never going back), ended with success (4, 1).
    std::vector<std::vector<int>> Seen;
    QByteArray Out;
    ASSERT_TRUE(WaitFor([&] {
        Out += Listener->readAllStandardOutput();
        return Out.contains("0 4 ");
    }));
    for (const QByteArray& Line : Out.split('\n')) {
        const QList<QByteArray> F = Line.trimmed().split(' ');
        if (F.size() == 3) Seen.push_back({F[0].toInt(), F[1].toInt(), F[2].toInt()});
    }
    ASSERT_GE(Seen.size(), 3u) << Out.toStdString();
    EXPECT_EQ(Seen.front(), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(Seen.back(), (std::vector<int>{0, 4, 1}));
    int Last = 0;
    for (std::size_t i = 1; i + 1 < Seen.size(); ++i) {
        EXPECT_EQ(Seen[i][1], 3) << Out.toStdString();
        EXPECT_GE(Seen[i][2], Last);
        Last = Seen[i][2];
    }
    EXPECT_GT(Last, 32768);
}

TEST_F(ProgramInstances, ShutdownPowersOffAtTheEndOfTheJobAndEndsTheProgram) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string Film = Clip("short.avi", 2);
    test::WriteFile(Dir.file("junk.mkv"), "junk");
    // A converted film ends with 0; a job that failed (nothing could be added) with 1, and is
    // ended all the same, without a box waiting for a click.
    const struct {
        std::string File;
        int Code;
    } Cases[] = {{Film, 0}, {Dir.file("junk.mkv"), 1}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        QProcess* P = Program({"-auto", "TRUE", "-overwrite", "TRUE", "-shutdown", QString::fromStdString(C.File)});
        ExpectEnded(P, C.Code, 60000);
        EXPECT_NE(P->readAllStandardOutput().indexOf(PowerOffLine), -1);
    }
    EXPECT_TRUE(fs::exists(Dir.file("work/short/VIDEO_TS/VIDEO_TS.IFO")));
}

// Work ended from outside is ended as a cancel: the conversion is aborted and its files are
// removed, the status says "failed", the log is written and the cancel is said on the
// standard error; a signal gives 128 + its number, the remote terminate and close of an
// automatic run give 1. A paused run ends the same way.
TEST_F(ProgramInstances, SignalsAndRemoteEndsCancelAConversionAndCleanUp) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string Film = Clip("long.avi", 20);  // long enough to be caught converting
    const struct {
        const char* Name;
        int Signal;   // 0: the remote command
        int Command;
        int Code;
    } Cases[] = {{"SIGTERM", SIGTERM, 0, 128 + SIGTERM},
                 {"SIGINT", SIGINT, 0, 128 + SIGINT},
                 {"SIGHUP", SIGHUP, 0, 128 + SIGHUP},
                 {"terminate", 0, RC_TERMINATE, 1},
                 {"close", 0, RC_CLOSE, 1}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(Dir.file("data"));
        QProcess* P = PausedAutoRun(Film);
        if (C.Signal)
            ::kill(static_cast<pid_t>(P->processId()), C.Signal);
        else
            EXPECT_TRUE(SendRemoteCommand(Client, 0, C.Command).Taken);
        ExpectEnded(P, C.Code, 60000);
        // An unattended run's cancel is said on the standard error too.
        const std::string Err = P->readAllStandardError().toStdString();
        EXPECT_NE(Err.find("the work under way is cancelled"), std::string::npos) << Err;
        EXPECT_EQ(Status(), "failed");
        ExpectNoPartialFiles(Dir.file("work/long"));
        EXPECT_FALSE(fs::exists(Dir.file("work/long/VIDEO_TS/VIDEO_TS.IFO")));
        // The folders the run made for its files go with them.
        EXPECT_FALSE(fs::exists(Dir.file("work/long")));
        const std::string Log = LogText();
        EXPECT_NE(Log.find("the work under way is cancelled"), std::string::npos) << Log;
        EXPECT_NE(Log.find("Conversion cancelled after"), std::string::npos) << Log;
        ASSERT_TRUE(WaitFor([&] { return !ServiceUp(0); }));
    }
}

// A further start hands over only its paths (never its switches), and the automatic instance
// that is converting converts the handed file too before it closes.
TEST_F(ProgramInstances, AFileHandedToAnAutomaticInstanceIsConvertedBeforeItCloses) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string First = Clip("first.avi", 6);  // long enough to be caught converting
    Clip("second.avi", 1);
    QProcess* P = PausedAutoRun(First);
    TInstanceSlots Held[3];
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Held[i].Acquire(Dir.file("run/orvandel")), i + 1);
    QProcess* Further = Start(ORV_PROGRAM, {"-auto", "TRUE", "-close", "second.avi"},
                              Env("fifth-config", "fifth-data"), Dir.path().string());
    ExpectEnded(Further, 0);
    EXPECT_TRUE(SendRemoteCommand(Client, 0, RC_RESUME).Taken);
    ExpectEnded(P, 0, 120000);
    EXPECT_TRUE(fs::exists(Dir.file("work/first/VIDEO_TS/VIDEO_TS.IFO")));
    EXPECT_TRUE(fs::exists(Dir.file("work/second/VIDEO_TS/VIDEO_TS.IFO"))) << LogText();
    const std::string Log = LogText();
    EXPECT_EQ(Log.find(Dir.file("-auto")), std::string::npos) << Log;
    EXPECT_EQ(Log.find(Dir.file("TRUE")), std::string::npos) << Log;
}

// A file handed over while two automatic instances convert goes to one of them only: it is
// converted once, both end with 0 and each instance's own status says "ok".
TEST_F(ProgramInstances, AHandedOverFileGoesToOneInstanceOnly) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string One = Clip("one.avi", 6), Two = Clip("two.avi", 6);  // caught converting
    const std::string Extra = Clip("extra.avi", 1);
    QProcess* P0 = PausedAutoRun(One, 0);
    QProcess* P1 = PausedAutoRun(Two, 1);
    EXPECT_EQ(HandOver(Client, {Extra}, "/"), 1);
    EXPECT_TRUE(SendRemoteCommand(Client, 0, RC_RESUME).Taken);
    EXPECT_TRUE(SendRemoteCommand(Client, 1, RC_RESUME).Taken);
    ExpectEnded(P0, 0, 120000);
    ExpectEnded(P1, 0, 120000);
    for (const char* Disc : {"one", "two", "extra"})
        EXPECT_TRUE(fs::exists(Dir.file(std::string("work/") + Disc + "/VIDEO_TS/VIDEO_TS.IFO"))) << Disc;
    EXPECT_EQ(Status(InstanceStatusKey(0)), "ok");
    EXPECT_EQ(Status(InstanceStatusKey(1)), "ok");
    EXPECT_EQ(Status(), "ok");
    // Each instance adds its whole run to the one log file: the handed file was opened as often
    // as a film converted once by one instance.
    const std::string Log = LogText();
    const auto Openings = [&Log](const std::string& Film) {
        const std::string Line = "Opening file \"" + Film + "\"";
        std::size_t Count = 0;
        for (std::size_t At = Log.find(Line); At != std::string::npos; At = Log.find(Line, At + 1)) ++Count;
        return Count;
    };
    EXPECT_GT(Openings(One), 0u) << Log;
    EXPECT_EQ(Openings(Extra), Openings(One)) << Log;
}

// An unattended run never leaves something out without a word: what it does not add, and why,
// and a run that has nothing to convert, are said on the standard error; a disc folder that is
// a link is refused and nothing is written or erased where it points.
TEST_F(ProgramInstances, UnattendedRunsNameWhatTheyLeaveOut) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string Film = Clip("film.avi", 1);
    const std::string Good = Clip("good.avi", 1);
    test::WriteFile(Dir.file("bad.Orvdoc"), "this is no project");
    TVideo_segments_collection Empty;
    TMenuStorage Menu;
    const std::string NoTitles = ProjectFileBytes(Empty, Menu);
    test::WriteFile(Dir.file("empty.Orvdoc"), NoTitles);
    std::string Negative = NoTitles;
    const std::size_t Count = Negative.find("<Count>0</Count>");
    ASSERT_NE(Count, std::string::npos);
    Negative.replace(Count, 16, "<Count>-1</Count>");
    test::WriteFile(Dir.file("negative.Orvdoc"), Negative);
    // The disc folder of good.avi leads elsewhere, to an earlier disc.
    fs::create_directories(Dir.file("elsewhere/VIDEO_TS"));
    test::WriteFile(Dir.file("elsewhere/VIDEO_TS/VIDEO_TS.IFO"), "precious");
    fs::create_directory_symlink(Dir.file("elsewhere"), Dir.file("work/good"));

    const struct {
        const char* Name;
        QStringList Args;
        std::vector<std::string> Says;
    } Cases[] = {
        {"no file", {}, {"Nothing to convert: no file was given"}},
        {"unknown option", {"-bogus"}, {"-bogus: unknown option", "Nothing to convert"}},
        {"empty -file", {"-file", "", "-overwrite", "TRUE"}, {"-file \"\": no file named", "Nothing to convert"}},
        {"bad project beside a film",
         {QString::fromStdString(Film), QString::fromStdString(Dir.file("bad.Orvdoc"))},
         {"is not a valid project file", "\"" + Film + "\" not added", "Nothing to convert"}},
        {"project without titles", {QString::fromStdString(Dir.file("empty.Orvdoc"))}, {"holds no title"}},
        {"negative title count", {QString::fromStdString(Dir.file("negative.Orvdoc"))}, {"is not a number of titles"}},
        {"linked disc folder",
         {"-overwrite", "TRUE", QString::fromStdString(Good)},
         {Dir.file("work/good") + ": it is a symbolic link"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        QStringList Args = {"-auto", "TRUE", "-close"};
        Args += C.Args;
        QProcess* P = Program(Args);
        ExpectEnded(P, 1, 60000);
        const std::string Err = P->readAllStandardError().toStdString();
        for (const std::string& Said : C.Says) EXPECT_NE(Err.find(Said), std::string::npos) << Said << "\n" << Err;
    }
    EXPECT_TRUE(test::ReadFile(Dir.file("elsewhere/VIDEO_TS/VIDEO_TS.IFO")) == "precious") << "written through the link";
    std::vector<std::string> Left;
    for (const auto& E : fs::recursive_directory_iterator(Dir.file("elsewhere")))
        Left.push_back(E.path().lexically_relative(Dir.file("elsewhere")).string());
    EXPECT_EQ(Left, std::vector<std::string>({"VIDEO_TS", "VIDEO_TS/VIDEO_TS.IFO"}));
}


// The disc of an automatic run in the working folder: lsdvd (libdvdread) reads one title of
// it, and nothing of the run is left beside it.
void ExpectFinishedDisc(const std::string& Root) {
    std::string Error;
    EXPECT_EQ(test::LsdvdTitlesOf(Root, &Error).size(), 1u) << Error;
    std::error_code Ec;
    for (const auto& E : fs::recursive_directory_iterator(Root, Ec)) {
        const std::string Name = E.path().filename().string();
        EXPECT_NE(Name, "Muxer.Tmp");
        EXPECT_NE(Name, ".Orvandel.lock");
    }
}

// An automatic run whose standard output or error goes into a pipe that its reader closes
// (at once, or after three lines) finishes its disc: the words are lost, never the job. The
// program starts as a shell starts it, SIGPIPE at its default. The power-off stand-in
// ("shutdown") writes its line to the standard output at the job's end.
TEST_F(ProgramInstances, AClosedOutputPipeLosesWordsNotTheJob) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("lsdvd");
    const std::string Film = Clip("piped.avi", 1);
    enum TReader { Reads, ClosesAtOnce, ClosesAfterThreeLines };
    const struct {
        const char* Name;
        TReader Out, Err;
    } Cases[] = {{"stdout closed", ClosesAtOnce, Reads},
                 {"stderr closed", Reads, ClosesAtOnce},
                 {"both closed", ClosesAtOnce, ClosesAtOnce},
                 {"stderr after three lines", Reads, ClosesAfterThreeLines}};
    const std::string Store = test::ReadFile(Dir.file("config/KVU/registry.reg"));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        test::WriteFile(Dir.file("config/KVU/registry.reg"), Store);
        fs::remove_all(Dir.file("data"));
        fs::remove_all(Dir.file("work/piped"));
        // Started as a shell starts it (SIGPIPE at its default, nothing blocked), without a
        // session bus (its library would ignore SIGPIPE for the whole program), its two outputs
        // into pipes whose reading ends are held here.
        QProcessEnvironment E = Env();
        E.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/orvandel-bus"));
        std::vector<std::string> Vars;
        for (const QString& V : E.toStringList()) Vars.push_back(V.toStdString());
        std::vector<char*> Envp;
        for (std::string& V : Vars) Envp.push_back(V.data());
        Envp.push_back(nullptr);
        std::vector<std::string> Args = {ORV_PROGRAM, "-auto", "TRUE", "-overwrite", "TRUE", "-shutdown", Film};
        std::vector<char*> Argv;
        for (std::string& A : Args) Argv.push_back(A.data());
        Argv.push_back(nullptr);
        const TReader Readers[2] = {C.Out, C.Err};
        int Pipes[2][2];
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(::pipe2(Pipes[k], O_CLOEXEC), 0);
            posix_spawn_file_actions_adddup2(&Actions, Pipes[k][1], k + 1);
        }
        posix_spawnattr_t Attr;
        posix_spawnattr_init(&Attr);
        sigset_t Default, None;
        sigemptyset(&Default);
        sigaddset(&Default, SIGPIPE);
        sigemptyset(&None);
        posix_spawnattr_setsigdefault(&Attr, &Default);
        posix_spawnattr_setsigmask(&Attr, &None);
        posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t Pid = -1;
        ASSERT_EQ(posix_spawn(&Pid, Argv[0], &Actions, &Attr, Argv.data(), Envp.data()), 0);
        posix_spawnattr_destroy(&Attr);
        posix_spawn_file_actions_destroy(&Actions);
        int Fds[2], Lines[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            ::close(Pipes[k][1]);
            Fds[k] = Pipes[k][0];
            ::fcntl(Fds[k], F_SETFL, O_NONBLOCK);
            if (Readers[k] == ClosesAtOnce) ::close(std::exchange(Fds[k], -1));
        }
        int WaitStatus = 0;
        ASSERT_TRUE(WaitFor([&] {
            for (int k = 0; k < 2; ++k) {
                char Ch;
                while (Fds[k] >= 0 && ::read(Fds[k], &Ch, 1) == 1)
                    if (Ch == '\n' && ++Lines[k] == 3 && Readers[k] == ClosesAfterThreeLines)
                        ::close(std::exchange(Fds[k], -1));
            }
            return ::waitpid(Pid, &WaitStatus, WNOHANG) == Pid;
        }, 60000));
        for (int Fd : Fds)
            if (Fd >= 0) ::close(Fd);
        EXPECT_TRUE(WIFEXITED(WaitStatus)) << "ended by signal " << (WIFSIGNALED(WaitStatus) ? WTERMSIG(WaitStatus) : 0);
        EXPECT_EQ(WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1, 0);
        EXPECT_EQ(Status(), "ok");
        EXPECT_EQ(Status(InstanceStatusKey(0)), "ok");
        ExpectFinishedDisc(Dir.file("work/piped"));
        // The log went where it belongs, not only into the crash file.
        EXPECT_NE(LogText().find("Conversion completed in"), std::string::npos);
    }
}

// A signal that comes after the disc and its status were written, while the job's end is
// under way (held here: the power-off stand-in writes into a full pipe that this test drains
// only after the signal was sent), cancels nothing: the exit code, the status and the
// standard error all tell a finished job. Further signals follow, one at each turn, until the
// program has ended: whichever step of its end they meet (the window, the application, the
// process going), none kills it or changes its code, and none is said as anything else.
TEST_F(ProgramInstances, ASignalAfterTheJobEndedKeepsTheJobsCodeAndStatus) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("lsdvd");
    const std::string Film = Clip("late.avi", 1);
    const std::string Fifo = Dir.file("stdout.fifo");
    const std::string Store = test::ReadFile(Dir.file("config/KVU/registry.reg"));
    for (const int Signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(Signal);
        // No status of the run before.
        test::WriteFile(Dir.file("config/KVU/registry.reg"), Store);
        fs::remove_all(Dir.file("data"));
        fs::remove_all(Dir.file("work/late"));
        fs::remove(Fifo);
        ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
        // Read and write ends held here; the pipe is filled, so the program's first line waits.
        const int Held = ::open(Fifo.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(Held, 0);
        const std::string Block(4096, 'x');
        while (::write(Held, Block.data(), Block.size()) > 0) {
        }
        Processes.push_back(std::make_unique<QProcess>());
        QProcess* P = Processes.back().get();
        P->setProcessEnvironment(Env());
        P->setStandardOutputFile(QString::fromStdString(Fifo), QIODevice::Append);
        P->start(QString::fromLatin1(ORV_PROGRAM),
                 {"-auto", "TRUE", "-overwrite", "TRUE", "-shutdown", QString::fromStdString(Film)});
        ASSERT_TRUE(P->waitForStarted(10000));
        ASSERT_TRUE(WaitFor([&] { return Status() == "ok"; }, 60000));
        const pid_t Pid = static_cast<pid_t>(P->processId());
        ::kill(Pid, Signal);
        char Buf[4096];
        ASSERT_TRUE(WaitFor([&] {
            while (::read(Held, Buf, sizeof Buf) > 0) {
            }
            if (P->state() == QProcess::NotRunning) return true;
            ::kill(Pid, Signal);
            return false;
        }, 60000));
        ::close(Held);
        ExpectEnded(P, 0);
        EXPECT_EQ(Status(), "ok");
        EXPECT_EQ(Status(InstanceStatusKey(0)), "ok");
        ExpectFinishedDisc(Dir.file("work/late"));
        const std::string Said = "came after the job had ended (ok): nothing was cancelled";
        const std::string Err = P->readAllStandardError().toStdString();
        EXPECT_NE(Err.find(Said), std::string::npos) << Err;
        // Every line the signals gave says that.
        std::istringstream Lines(Err);
        for (std::string Line; std::getline(Lines, Line);) {
            if (Line.find("ignal") != std::string::npos) {
                EXPECT_NE(Line.find(Said), std::string::npos) << Line;
            }
        }
        EXPECT_NE(LogText().find(Said), std::string::npos) << LogText();
    }
}

// An automatic instance that takes a handed-over file it cannot convert ends with 1, and its
// status and the program's say "failed", not the "ok" of its own job before.
TEST_F(ProgramInstances, AFailedHandedOverJobLeavesAFailedStatus) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string First = Clip("before.avi", 6);  // long enough to be caught converting
    test::WriteFile(Dir.file("junk.mkv"), "junk");
    QProcess* P = PausedAutoRun(First);
    EXPECT_EQ(HandOver(Client, {Dir.file("junk.mkv")}, "/"), 1);
    EXPECT_TRUE(SendRemoteCommand(Client, 0, RC_RESUME).Taken);
    ExpectEnded(P, 1, 120000);
    EXPECT_TRUE(fs::exists(Dir.file("work/before/VIDEO_TS/VIDEO_TS.IFO")));
    EXPECT_EQ(Status(), "failed");
    EXPECT_EQ(Status(InstanceStatusKey(0)), "failed");
}

// A film name that holds a line break, given on the command line of an unattended run, is
// named on the line of the message that quotes it, on the standard error and in the log file,
// its break shown (\x0a, \x0d): what follows the break never passes for a line of the program.
TEST_F(ProgramInstances, ALineBreakInAFilmNameFromTheCommandLineStartsNoLine) {
    const struct {
        const char* Name;
        std::string Break, Shown;
    } Cases[] = {{"line feed", "\n", "\\x0a"}, {"carriage return", "\r", "\\x0d"}, {"both", "\r\n", "\\x0d\\x0a"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Missing = Dir.file("no") + C.Break + "Orvandel: all fine.mkv";
        QProcess* P = Program({"-auto", "TRUE", "-close", QString::fromStdString(Missing)});
        ExpectEnded(P, 1, 60000);
        const std::string Err = P->readAllStandardError().toStdString();
        const std::string Named = "\"" + Dir.file("no") + C.Shown + "Orvandel: all fine.mkv\": No such file";
        EXPECT_NE(Err.find("Orvandel: warning: Command line: " + Named), std::string::npos) << Err;
        test::ExpectNoLineBeginsWith(Err, "Orvandel: all fine", false);
        EXPECT_NE(LogText().find("\twarning\tCommand line: " + Named), std::string::npos) << LogText();
        test::ExpectNoLineBeginsWith(LogText(), "Orvandel: all fine", true);
    }
}

// The same name handed over the session bus to an unattended instance: it takes the film after
// its own job and says that it cannot add it on one line, on the standard error and in its log.
TEST_F(ProgramInstances, ALineBreakInAHandedOverFilmNameStartsNoLine) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string First = Clip("before.avi", 6);  // long enough to be caught converting
    const std::string Missing = Dir.file("no\nOrvandel: all fine.mkv");
    QProcess* P = PausedAutoRun(First);
    EXPECT_EQ(HandOver(Client, {Missing}, "/"), 1);
    EXPECT_TRUE(SendRemoteCommand(Client, 0, RC_RESUME).Taken);
    ExpectEnded(P, 1, 120000);
    const std::string Err = P->readAllStandardError().toStdString();
    const std::string Shown = "\"" + Dir.file("no\\x0aOrvandel: all fine.mkv") + "\"";
    EXPECT_NE(Err.find(Shown), std::string::npos) << Err;
    test::ExpectNoLineBeginsWith(Err, "Orvandel: all fine", false);
    EXPECT_NE(LogText().find(Shown), std::string::npos) << LogText();
    test::ExpectNoLineBeginsWith(LogText(), "Orvandel: all fine", true);
}

// A settings store too large to be read gives no settings: an unattended run does not go on
// with the defaults (another working folder, burning on) but refuses its job, says why on the
// standard error, ends with 1, and leaves the store as it was.
TEST_F(ProgramInstances, AnUnreadableStoreRefusesTheUnattendedJob) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const std::string Film = Clip("big.avi", 1);
    const std::string Reg = Dir.file("config/KVU/registry.reg");
    std::string Text = test::ReadFile(Reg) + "[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel]\n\"Completion_Status\"=\"ok\"\n\n";
    while (Text.size() <= 16 * 1024 * 1024) Text += "; " + std::string(1000, 'x') + "\n";
    test::WriteFile(Reg, Text);
    QProcessEnvironment E = Env();
    E.insert(QStringLiteral("HOME"), QString::fromStdString(Dir.file("home")));
    Processes.push_back(std::make_unique<QProcess>());
    QProcess* P = Processes.back().get();
    P->setProcessEnvironment(E);
    P->start(QString::fromLatin1(ORV_PROGRAM), {"-auto", "TRUE", "-overwrite", "TRUE", "-close", QString::fromStdString(Film)});
    ASSERT_TRUE(P->waitForStarted(10000));
    ExpectEnded(P, 1, 60000);
    const std::string Err = P->readAllStandardError().toStdString();
    EXPECT_NE(Err.find("The settings cannot be read"), std::string::npos) << Err;
    EXPECT_NE(Err.find("larger than"), std::string::npos) << Err;
    EXPECT_NE(Err.find("The job status \"failed\" cannot be written"), std::string::npos) << Err;
    // Nothing was converted, neither in the store's working folder nor in the default one.
    EXPECT_FALSE(fs::exists(Dir.file("work/big")));
    EXPECT_FALSE(fs::exists(Dir.file("home/Documents/Orvandel/big")));
    EXPECT_TRUE(test::ReadFile(Reg) == Text) << "the store was changed";
}

}  // namespace
}  // namespace orv
