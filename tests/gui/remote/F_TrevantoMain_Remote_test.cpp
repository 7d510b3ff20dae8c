// Remote control over a private bus: commands reach only the instance they name, notifications
// reach a listener, callers of another user are refused, handed-over lists arrive with absolute
// paths and wait while a conversion runs, and without a bus the program runs on.
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/U_Format.h"
#include "tests/gui/remote/F_TrevantoMain_Remote_TestBus.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/RunTool.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "ui/remote/F_TrevantoMain_Remote.h"
#include "ui/remote/F_TrevantoMain_RemoteClient.h"

namespace orv {
namespace {

using test::OnThread;
using test::WaitFor;

// The window as the remote layer sees it: every call written down.
class TFakeWindow : public TRemoteCommands {
public:
    std::vector<std::string> Calls;
    std::vector<std::vector<std::string>> Lists;
    bool Converting = false;
    bool Takes = true;  // TakesHandOvers

    void ShowPreviewPanel(bool Show) override { Add("preview", Show); }
    void ShowInfoPanel(bool Show) override { Add("info", Show); }
    void ShowLogPanel(bool Show) override { Add("log", Show); }
    void PauseConversion(bool Pause) override { Add("pause", Pause); }
    void CloseMainWindow() override { Calls.push_back("close"); }
    void TerminateAtOnce() override { Calls.push_back("terminate"); }
    void CheckShutdownWhenFinished(bool On) override { Add("shutdown", On); }
    void CheckCloseOnTerminate(bool On) override { Add("closeonterminate", On); }
    void RunInvisible() override { Calls.push_back("invisible"); }
    void CheckTrayAction(bool On) override { Add("tray", On); }
    bool IsConverting() const override { return Converting; }
    bool TakesHandOvers() const override { return Takes; }
    void AppInstancesCmdLineReceived(const std::vector<std::string>& Paths) override { Lists.push_back(Paths); }

private:
    void Add(const char* What, bool On) { Calls.push_back(std::string(What) + (On ? " 1" : " 0")); }
};

// One running instance: its window and its remote control on a connection of its own.
struct TInstance {
    TFakeWindow Window;
    std::vector<std::string> Log;
    std::unique_ptr<TRemoteControl> Remote;

    TInstance(int Index, QDBusConnection Bus) {
        Remote = std::make_unique<TRemoteControl>(
            Window, Index, std::move(Bus), [this](TObject*, TSeverity, const std::string& Fmt, const TFmtArgs& Args) {
                std::string Text;
                Log.push_back(TryFormat(Fmt, Args, Text) ? Text : Fmt);
            });
    }
    std::string AllLog() const {
        std::string R;
        for (const std::string& L : Log) R += L + "\n";
        return R;
    }
};

class RemoteControlTest : public test::TPrivateBusTest {
protected:
    TInstance& Start(int Index) {
        Instances.push_back(std::make_unique<TInstance>(Index, Bus->Connect()));
        EXPECT_TRUE(Instances.back()->Remote->Start()) << Instances.back()->AllLog();
        return *Instances.back();
    }

    TRemoteSendResult Send(int Service, int WParam, int LParam) {
        return OnThread([&] { return SendRemoteMessage(Client, Service, WParam, LParam); });
    }

    // Sends a command that always acts and waits for it, so whatever was sent before has been
    // carried out (or dropped) by then.
    void Settle(TInstance& I) {
        const std::size_t Before = I.Window.Calls.size();
        ASSERT_TRUE(Send(I.Remote->InstanceIndex(), RemoteWParam(I.Remote->InstanceIndex(), 1), RC_INVISIBLE).Taken);
        ASSERT_TRUE(WaitFor([&] { return I.Window.Calls.size() > Before; }));
        ASSERT_EQ(I.Window.Calls.back(), "invisible");
        I.Window.Calls.pop_back();
    }

    // Runs the command-line client against the private bus.
    QProcess* Tool(const QStringList& Args, const QString& WorkingFolder = QString()) {
        auto* P = new QProcess();
        Tools.emplace_back(P);
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Bus->Address());
        P->setProcessEnvironment(Env);
        if (!WorkingFolder.isEmpty()) P->setWorkingDirectory(WorkingFolder);
        P->start(QStringLiteral(ORV_REMOTE_TOOL), Args);
        return P;
    }
    // A stand-in instance in a process of its own, once it is on the bus.
    QProcess* Host(int Index) {
        auto* P = new QProcess();
        Tools.emplace_back(P);
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Bus->Address());
        P->setProcessEnvironment(Env);
        P->start(QStringLiteral(ORV_REMOTE_HOST), {QStringLiteral("-i"), QString::number(Index)});
        EXPECT_TRUE(WaitFor([P] {
            return P->readAllStandardError().contains("up") || P->state() == QProcess::NotRunning;
        }));
        EXPECT_EQ(P->state(), QProcess::Running);
        return P;
    }
    static bool Finish(QProcess* P) {
        return WaitFor([P] { return P->state() == QProcess::NotRunning; }) && P->exitStatus() == QProcess::NormalExit;
    }

    std::vector<std::unique_ptr<TInstance>> Instances;
    std::vector<std::unique_ptr<QProcess>> Tools;

    void TearDown() override {
        for (auto& P : Tools)
            if (P->state() != QProcess::NotRunning) {
                P->kill();
                P->waitForFinished(5000);
            }
        Instances.clear();
    }
};

TEST_F(RemoteControlTest, CommandForInstanceZeroIsCarriedOutByItAloneEvenWhenBothAreAsked) {
    TInstance& I0 = Start(0);
    TInstance& I1 = Start(1);
    I0.Window.Converting = I1.Window.Converting = true;
    // The same message to both services, as a broadcast would deliver it: pause instance 0.
    const TRemoteSendResult To1 = Send(1, RemoteWParam(0, 1), RC_PAUSE);
    const TRemoteSendResult To0 = Send(0, RemoteWParam(0, 1), RC_PAUSE);
    EXPECT_TRUE(To1.Reached) << To1.Error;
    EXPECT_FALSE(To1.Taken);
    EXPECT_TRUE(To0.Taken) << To0.Error;
    ASSERT_TRUE(WaitFor([&] { return !I0.Window.Calls.empty(); }));
    Settle(I1);
    EXPECT_EQ(I0.Window.Calls, std::vector<std::string>{"pause 1"});
    EXPECT_TRUE(I1.Window.Calls.empty());
}

// What each message does to the instance it is sent to (instance 2 here).
struct TCommandCase {
    int WParam;
    int LParam;
    bool Converting;
    const char* Call;  // nullptr: nothing happens
};

TEST_F(RemoteControlTest, EachCommandReachesItsWindowCallAndOtherMessagesAreDropped) {
    TInstance& I = Start(2);
    const int W = RemoteWParam(2, 1);
    const TCommandCase Cases[] = {
        {W, 0, false, "preview 1"},  {W, 1, false, "preview 0"},        {W, 2, false, "info 1"},
        {W, 3, false, "info 0"},     {W, 4, false, "log 1"},            {W, 5, false, "log 0"},
        {W, 6, true, "pause 1"},     {W, 6, false, nullptr},            {W, 7, true, "pause 0"},
        {W, 8, false, "close"},      {W, 9, false, "terminate"},        {W, 10, false, "shutdown 1"},
        {W, 11, false, "shutdown 0"}, {W, 12, false, "closeonterminate 1"}, {W, 13, false, "closeonterminate 0"},
        {W, 14, false, "invisible"}, {W, 15, false, "tray 1"},          {W, 16, false, "tray 0"},
        // Only the low byte of lParam counts; numbers above 16 are no command.
        {W, 0x0106, true, "pause 1"}, {W, 17, false, nullptr},          {W, 0x01FF, false, nullptr},
        // wParam must name this instance with the command byte 1.
        {RemoteWParam(0, 1), 8, false, nullptr}, {RemoteWParam(3, 1), 8, false, nullptr},
        {RemoteWParam(2, 4), 8, false, nullptr}, {RemoteWParam(2, 0), 8, false, nullptr},
        {-1, 8, false, nullptr},
    };
    for (const TCommandCase& C : Cases) {
        SCOPED_TRACE("wParam " + std::to_string(C.WParam) + " lParam " + std::to_string(C.LParam));
        I.Window.Calls.clear();
        I.Window.Converting = C.Converting;
        const TRemoteSendResult R = Send(2, C.WParam, C.LParam);
        ASSERT_TRUE(R.Reached) << R.Error;
        // Command 6 outside a conversion is taken but does nothing.
        EXPECT_EQ(R.Taken, C.Call != nullptr || C.LParam == 6);
        Settle(I);
        EXPECT_EQ(I.Window.Calls, C.Call ? std::vector<std::string>{C.Call} : std::vector<std::string>{});
    }
}

TEST_F(RemoteControlTest, ClientToolAddressesOneInstance) {
    TInstance& I0 = Start(0);
    TInstance& I1 = Start(1);
    QProcess* P = Tool({"-i", "1", "-c", "4"});
    ASSERT_TRUE(Finish(P));
    EXPECT_EQ(P->exitCode(), 0) << P->readAllStandardError().toStdString();
    EXPECT_EQ(P->readAllStandardOutput().toStdString(), "instance 1: taken\n");
    ASSERT_TRUE(WaitFor([&] { return !I1.Window.Calls.empty(); }));
    EXPECT_EQ(I1.Window.Calls, std::vector<std::string>{"log 1"});
    Settle(I0);
    EXPECT_TRUE(I0.Window.Calls.empty());

    // A command number beyond 16, sent as a raw lParam (the tool's -c refuses it): ignored.
    QProcess* NoCommand = Tool({"-i", "0", "-l", "17"});
    ASSERT_TRUE(Finish(NoCommand));
    EXPECT_EQ(NoCommand->exitCode(), 1);
    EXPECT_EQ(NoCommand->readAllStandardOutput().toStdString(), "instance 0: ignored\n");
    QProcess* NotRunning = Tool({"-i", "3", "-c", "4"});
    ASSERT_TRUE(Finish(NotRunning));
    EXPECT_EQ(NotRunning->exitCode(), 1);
    EXPECT_EQ(NotRunning->readAllStandardError().toStdString().rfind("orvandel-remote: instance 3: ", 0), 0u);
}

// The answer reaches the caller although the instance ends right after it (the answer is
// written on another thread than the one that ends the process).
TEST_F(RemoteControlTest, CloseAndTerminateAreAnsweredBeforeTheInstanceEnds) {
    // Several rounds: without care the answer is lost only now and then.
    for (int Round = 0; Round < 12; ++Round) {
        const int Command = Round % 6 == 5 ? RC_CLOSE : RC_TERMINATE;
        SCOPED_TRACE("command " + std::to_string(Command));
        QProcess* H = Host(1);
        QProcess* P = Tool({"-i", "1", "-c", QString::number(Command)});
        ASSERT_TRUE(Finish(P));
        EXPECT_EQ(P->exitCode(), 0) << P->readAllStandardError().toStdString();
        EXPECT_EQ(P->readAllStandardOutput().toStdString(), "instance 1: taken\n");
        ASSERT_TRUE(Finish(H));
        EXPECT_EQ(H->exitCode(), 0);
        EXPECT_EQ(H->readAllStandardOutput().toStdString(), Command == RC_CLOSE ? "close\n" : "terminate\n");
    }
}

TEST_F(RemoteControlTest, NotificationsOfEveryInstanceReachTheClient) {
    TInstance& I0 = Start(0);
    TInstance& I1 = Start(1);
    QProcess* P = Tool({"-n", "3", "-t", "20000"});
    ASSERT_TRUE(WaitFor([P] {
        return P->readAllStandardError().contains("listening") || P->state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(P->state(), QProcess::Running);
    // Codes outside 2 to 10 are not sent at all.
    EXPECT_FALSE(I1.Remote->Notify(1, 5));
    EXPECT_FALSE(I1.Remote->Notify(11, 5));
    EXPECT_TRUE(I1.Remote->Notify(RN_CONVERSION_PROGRESS, 32768));
    EXPECT_TRUE(I1.Remote->Notify(RN_CONVERSION_ENDED, 1));
    EXPECT_TRUE(I0.Remote->Notify(RN_BURN_PROGRESS, 65535));
    ASSERT_TRUE(Finish(P));
    EXPECT_EQ(P->exitCode(), 0);
    QStringList Lines = QString::fromUtf8(P->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One instance's notifications keep their order; two instances' may interleave.
    ASSERT_EQ(Lines.size(), 3);
    Lines.removeOne(QStringLiteral("0 9 65535"));
    EXPECT_EQ(Lines, QStringList({"1 3 32768", "1 4 1"}));
}

TEST_F(RemoteControlTest, CallersOfAnotherUserAreRefused) {
    TInstance& I = Start(0);
    const TRemoteControl::TCallerUid BusAnswer = I.Remote->CallerUid;
    for (const std::optional<std::uint32_t> Caller :
         {std::optional<std::uint32_t>(I.Remote->OwnUid + 1), std::optional<std::uint32_t>()}) {
        I.Remote->CallerUid = [Caller](const QString&) { return Caller; };
        for (int Command : {RC_CLOSE, RC_TERMINATE, RC_SHUTDOWN_ON}) {
            const TRemoteSendResult R = Send(0, RemoteWParam(0, 1), Command);
            EXPECT_FALSE(R.Reached);
            EXPECT_NE(R.Error.find(RemoteAccessDenied), std::string::npos) << R.Error;
        }
        EXPECT_EQ(OnThread([&] { return HandOver(Client, {"/tmp/a.mkv"}, "/"); }), 0);
    }
    EXPECT_NE(I.AllLog().find("was refused"), std::string::npos);
    // The bus's own answer for this test's user lets the same calls through.
    I.Remote->CallerUid = BusAnswer;
    Settle(I);
    EXPECT_TRUE(I.Window.Calls.empty());
    EXPECT_TRUE(I.Window.Lists.empty());
}

TEST_F(RemoteControlTest, CallerCheckAsksTheBusForTheCallersUser) {
    TInstance& I = Start(0);
    std::vector<QString> Asked;
    const TRemoteControl::TCallerUid BusAnswer = I.Remote->CallerUid;
    std::optional<std::uint32_t> Seen;
    I.Remote->CallerUid = [&](const QString& Sender) {
        Asked.push_back(Sender);
        Seen = BusAnswer(Sender);
        return Seen;
    };
    Settle(I);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked.front(), Client.baseService());
    EXPECT_EQ(Seen, std::optional<std::uint32_t>(I.Remote->OwnUid));
}

// A handed-over list goes to one instance only: the first (in index order) that takes it.
TEST_F(RemoteControlTest, HandOverGoesToTheFirstInstanceThatTakesItWithAbsolutePaths) {
    TInstance& I0 = Start(0);
    TInstance& I1 = Start(1);
    TInstance& I2 = Start(2);
    test::TempDir Work;
    const std::string Cwd = std::filesystem::canonical(Work.path()).string();

    QProcess* P = Tool({"--handover", "a.mkv", "sub/b c.mkv", "/abs/c.mkv"}, QString::fromStdString(Cwd));
    ASSERT_TRUE(Finish(P));
    EXPECT_EQ(P->exitCode(), 0) << P->readAllStandardError().toStdString();
    EXPECT_EQ(P->readAllStandardOutput().toStdString(), "handed over to 1 instance(s)\n");
    const std::vector<std::string> First = {Cwd + "/a.mkv", Cwd + "/sub/b c.mkv", "/abs/c.mkv"};
    ASSERT_TRUE(WaitFor([&] { return !I0.Window.Lists.empty(); }));
    EXPECT_EQ(I0.Window.Lists, std::vector<std::vector<std::string>>{First});

    // An instance that refuses is passed over; the next one takes the list and nobody after it
    // sees it.
    I0.Window.Takes = false;
    const std::vector<std::string> Second = {"/x/second.mkv"};
    EXPECT_EQ(OnThread([&] { return HandOver(Client, Second, "/"); }), 1);
    ASSERT_TRUE(WaitFor([&] { return I1.Window.Lists.size() == 1; }));
    Settle(I0);
    Settle(I2);
    EXPECT_EQ(I0.Window.Lists.size(), 1u);
    EXPECT_EQ(I1.Window.Lists, std::vector<std::vector<std::string>>{Second});
    EXPECT_TRUE(I2.Window.Lists.empty());
    EXPECT_EQ(I2.Remote->QueuedHandOvers(), 0u);

    // When none takes it, it is said to have reached nobody.
    I1.Window.Takes = false;
    I2.Window.Takes = false;
    EXPECT_EQ(OnThread([&] { return HandOver(Client, {"/x/third.mkv"}, "/"); }), 0);
}

// A converting instance keeps every list it took until its conversion ends.
TEST_F(RemoteControlTest, HandedOverListsWaitForAConversion) {
    TInstance& I0 = Start(0);
    I0.Window.Converting = true;
    const std::vector<std::string> First = {"/x/first.mkv"}, Second = {"/x/second.mkv"};
    EXPECT_EQ(OnThread([&] { return HandOver(Client, First, "/"); }), 1);
    EXPECT_EQ(OnThread([&] { return HandOver(Client, Second, "/"); }), 1);
    Settle(I0);
    EXPECT_TRUE(I0.Window.Lists.empty());
    EXPECT_EQ(I0.Remote->QueuedHandOvers(), 2u);
    I0.Window.Converting = false;
    I0.Remote->DeliverHandOvers();
    EXPECT_EQ(I0.Window.Lists, (std::vector<std::vector<std::string>>{First, Second}));
    EXPECT_EQ(I0.Remote->QueuedHandOvers(), 0u);
}

TEST_F(RemoteControlTest, ANameHeldElsewhereIsNeitherTakenNorWaitedFor) {
    TInstance& First = Start(0);
    auto Second = std::make_unique<TInstance>(0, Bus->Connect());
    EXPECT_FALSE(Second->Remote->Start());
    EXPECT_NE(Second->AllLog().find("Remote control is off"), std::string::npos);
    // When the first lets the name go, commands for instance 0 do not go to the second.
    First.Remote->Stop();
    EXPECT_FALSE(Client.interface()->isServiceRegistered(QString::fromStdString(RemoteServiceName(0))).value());
    const TRemoteSendResult R = Send(0, RemoteWParam(0, 1), RC_CLOSE);
    EXPECT_FALSE(R.Reached);
    EXPECT_TRUE(Second->Window.Calls.empty());
}

// The client tool refuses numbers outside the ranges its help names, and a hand-over without
// paths, before it looks for a bus.
TEST(RemoteClientTool, ArgumentsOutsideTheirRangesAreRefused) {
    const struct {
        std::vector<std::string> Args;
        const char* Says;
    } Cases[] = {{{"-i", "8388608", "-c", "0"}, "instance must be 0 to 3"},
                 {{"-i", "-1", "-c", "0"}, "instance must be 0 to 3"},
                 {{"-i", "4", "-t", "10"}, "instance must be 0 to 3"},
                 {{"-c", "17"}, "command must be 0 to 16"},
                 {{"-c", "-1"}, "command must be 0 to 16"},
                 {{"--handover"}, "needs at least one path"},
                 {{"-c", "1", "stray"}, "paths go only with --handover"}};
    test::TToolOptions O;
    O.Env = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orvandel-test-bus"};
    for (const auto& C : Cases) {
        std::vector<std::string> Command = {ORV_REMOTE_TOOL};
        Command.insert(Command.end(), C.Args.begin(), C.Args.end());
        const test::TToolRun R = test::RunProgram(Command, O);
        ASSERT_TRUE(R.Exited);
        EXPECT_EQ(R.ExitCode, 2) << C.Says;
        EXPECT_NE(R.Err.find(C.Says), std::string::npos) << R.Err;
    }
}

TEST(RemoteControlNoBus, TheProgramRunsOnWithRemoteControlOff) {
    TFakeWindow Window;
    std::vector<std::string> Log;
    TRemoteControl Remote(Window, 0, test::NoBus(),
                          [&](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
                              std::string Text;
                              EXPECT_EQ(S, EVT_WARNING);
                              Log.push_back(TryFormat(Fmt, Args, Text) ? Text : Fmt);
                          });
    EXPECT_FALSE(Remote.Start());
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log.front().rfind("Remote control is off (", 0), 0u) << Log.front();
    EXPECT_FALSE(Remote.Active());
    EXPECT_FALSE(Remote.Notify(RN_CONVERSION_STARTED, 0));
    Remote.DeliverHandOvers();
    EXPECT_EQ(HandOver(test::NoBus(), {"a.mkv"}, "/"), 0);
    const TRemoteSendResult R = SendRemoteCommand(test::NoBus(), 0, RC_CLOSE);
    EXPECT_FALSE(R.Reached);
    EXPECT_FALSE(R.Error.empty());
}

}  // namespace
}  // namespace orv
