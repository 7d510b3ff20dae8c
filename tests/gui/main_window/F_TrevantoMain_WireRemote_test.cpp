// The main window under remote control on private buses: each command acts on the window of
// the instance it names, a conversion is announced to listeners, a list handed over while the
// window converts waits for the conversion's end, the session lock reaches the window, and the
// end of a job powers off when asked.
#include <QAction>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDockWidget>
#include <QObject>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/remote/F_TrevantoMain_Remote_TestBus.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "ui/remote/F_TrevantoMain_RemoteClient.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WirePreview.h"

namespace orv {
namespace {

using test::OnThread;
using test::TWindowFixture;
using test::LogHas;
using test::WaitFor;

// Every notification seen on the bus.
class TNotificationLog : public QObject {
    Q_OBJECT
public:
    // One notification as it arrived, in the order of the slot's three arguments.
    struct TSeen {
        int Instance, Code, LParam;
    };
    // Filled in arrival order; the conversion test checks the first entry, the last entry and
    // every entry between them.
    std::vector<TSeen> Seen;

public slots:
    // Connected by the SLOT string in the conversion test, so its signature must stay (int, int,
    // int) to match the bus signal.
    void Notification(int Instance, int Code, int LParam) { Seen.push_back({Instance, Code, LParam}); }
};

// The part of logind the window uses: which session this process is in.
class TLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // Any argument gives the same path, so the window finds Session whether it looks itself up by
    // session id or by process id.
    Q_SCRIPTABLE QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath(Session); }
    Q_SCRIPTABLE QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(Session); }

public:
    // Used as the object path of the Lock and Unlock signals the test emits, so the window hears
    // them as its own session's.
    const QString Session = QStringLiteral("/org/freedesktop/login1/session/_31");
};

class MainWindowRemote : public test::TPrivateBusTest {
protected:
    // Returns early when the base fixture skipped or failed, leaving F unconfigured. Otherwise the
    // window gets remote control on the private session bus and no system bus, so it has no logind
    // unless a test sets one.
    void SetUp() override {
        test::TPrivateBusTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        F.Remote = true;
        F.SessionBus = Bus->Connect();
        F.SystemBus = test::NoBus();
    }

    // The EXPECTs do not stop the test, so the window is returned even when Startup or remote
    // control fails.
    std::unique_ptr<TFrm_TrevantoMain> Started(std::vector<std::string> Args = {}, int Instance = 0) {
        auto W = F.Make(std::move(Args), Instance);
        W->show();
        EXPECT_TRUE(W->Startup());
        EXPECT_TRUE(W->RemoteControl() && W->RemoteControl()->Active());
        return W;
    }

    TRemoteSendResult Send(int Service, int WParam, int LParam) {
        return OnThread([&] { return SendRemoteMessage(Client, Service, WParam, LParam); });
    }
    TRemoteSendResult Command(int Instance, int Cmd) { return Send(Instance, RemoteWParam(Instance, 1), Cmd); }

    // Gives the window its buses and settings, and records the window's message boxes (Prompts)
    // and power-offs.
    TWindowFixture F;
};

TEST_F(MainWindowRemote, EachCommandActsOnTheWindowOfTheInstanceItNames) {
    auto W = Started({}, 1);
    struct TStep {
        int Cmd;
        std::function<bool()> Done;
    };
    // The steps come in pairs, and each pair undoes the one before it. For example, 1 hides the
    // preview panel and 0 shows it again, so every step starts from the opposite state. The tray
    // run is 14, 16, 15, 16.
    const std::vector<TStep> Steps = {
        {1, [&] { return W->DockPreview()->isHidden(); }},
        {0, [&] { return !W->DockPreview()->isHidden(); }},
        {3, [&] { return W->DockInfo()->isHidden(); }},
        {2, [&] { return !W->DockInfo()->isHidden(); }},
        {5, [&] { return W->DockLog()->isHidden(); }},
        {4, [&] { return !W->DockLog()->isHidden(); }},
        {10, [&] { return W->ActShutdown->isChecked(); }},
        {11, [&] { return !W->ActShutdown->isChecked(); }},
        {12, [&] { return W->ActCloseOnTerminate->isChecked(); }},
        {13, [&] { return !W->ActCloseOnTerminate->isChecked(); }},
        // Invisible, then back through the tray action, into the tray and back again.
        {14, [&] { return !W->isVisible(); }},
        {16, [&] { return W->isVisible() && !W->ActTray->isChecked(); }},
        {15, [&] { return !W->isVisible() && W->ActTray->isChecked(); }},
        {16, [&] { return W->isVisible(); }},
    };
    for (const TStep& S : Steps) {
        SCOPED_TRACE("command " + std::to_string(S.Cmd));
        const TRemoteSendResult R = Command(1, S.Cmd);
        // Taken only says the window accepted the command. Its effect is waited for separately,
        // because it may come later.
        ASSERT_TRUE(R.Taken) << R.Error;
        EXPECT_TRUE(WaitFor(S.Done));
    }

    // A command meant for instance 0 reaches this window's service and is ignored here.
    const TRemoteSendResult Other = Send(1, RemoteWParam(0, 1), 12);
    EXPECT_TRUE(Other.Reached) << Other.Error;
    EXPECT_FALSE(Other.Taken);
    // Pausing outside a conversion does nothing.
    EXPECT_TRUE(Command(1, 6).Taken);
    // The command is accepted, and shutdown becomes checked. Close-on-terminate is still unchecked
    // from command 13, and pause stays unchecked because command 6 found no conversion.
    ASSERT_TRUE(Command(1, 10).Taken);
    ASSERT_TRUE(WaitFor([&] { return W->ActShutdown->isChecked(); }));
    EXPECT_FALSE(W->ActCloseOnTerminate->isChecked());
    EXPECT_FALSE(W->ActPause->isChecked());

    // 8: the normal closing path (nothing runs: no question), which saves the layout.
    ASSERT_TRUE(Command(1, 8).Taken);
    ASSERT_TRUE(WaitFor([&] { return !W->isVisible(); }));
    // A Main_Width value shows that the layout was saved on the way out. No box and no power-off
    // follow, even though shutdown is checked, because no job ended.
    EXPECT_NE(F.Value("Main_Width"), "");
    EXPECT_TRUE(F.Prompts.Boxes.empty());
    EXPECT_EQ(F.PowerOffs, 0);
}

TEST_F(MainWindowRemote, ConversionIsAnnouncedAndAListHandedOverMeanwhileWaitsForItsEnd) {
    // Skips the test when ffmpeg is absent; the clips below are made with it.
    ORV_REQUIRE_TOOL("ffmpeg");
    F.ConversionSettings();
    const std::string First = F.Dir.file("first.avi"), Second = F.Dir.file("second.avi");
    ASSERT_TRUE(test::MakeClip(First, 2));
    ASSERT_TRUE(test::MakeClip(Second, 1));
    TNotificationLog Heard;
    // An empty service name subscribes to the signal from any sender, so the window's
    // notifications are heard whatever bus name it holds.
    ASSERT_TRUE(Client.connect(QString(), QString::fromLatin1(RemoteObjectPath), QString::fromLatin1(RemoteInterface),
                               QString::fromLatin1(RemoteNotificationSignal), &Heard,
                               SLOT(Notification(int, int, int))));
    // A blocking round trip on the client's connection, so the bus has handled the subscription
    // before the window starts sending.
    Client.interface()->isServiceRegistered(QStringLiteral("org.orvandel.none"));

    auto W = Started({"-overwrite", "TRUE", First}, 2);
    // Waits until the one command-line file is in the list and adding has finished, so that
    // conversion starts from a complete list.
    ASSERT_TRUE(WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
    W->ActConvert->trigger();
    ASSERT_TRUE(WaitFor([&] { return W->Converting(); }));
    W->ActPause->trigger();  // held until the list is in

    // Relative items are made absolute against the sender's folder.
    const int Taken = OnThread([&] { return HandOver(Client, {"second.avi"}, F.Dir.path().string()); });
    // The one relative name was accepted.
    EXPECT_EQ(Taken, 1);
    // The item is queued, not added: the list still holds only the first title while the
    // conversion is paused.
    ASSERT_TRUE(WaitFor([&] { return W->RemoteControl()->QueuedHandOvers() == 1; }));
    EXPECT_EQ(W->Project().Count(), 1);

    W->ActPause->trigger();
    // rfind with position 0 matches only at the start, so the check is that the box text begins
    // with this prefix.
    ASSERT_TRUE(WaitFor([&] { return !F.Prompts.Boxes.empty(); }, 60000));
    EXPECT_EQ(F.Prompts.Boxes.back().Text.rfind("Operation complete.\r\nDVD folder: ", 0), 0u)
        << F.Prompts.Boxes.back().Text;
    // After the conversion the list is added.
    ASSERT_TRUE(WaitFor([&] { return W->Project().Count() == 2 && !W->Pieces().AddBusy(); }));
    // The second title's first item holds the absolute path Second, so "second.avi" was resolved
    // against the folder sent.
    EXPECT_EQ(W->Project()[1].FileSet()[0].Cluster().GetItem(0).FileName, Second);
    EXPECT_EQ(W->RemoteControl()->QueuedHandOvers(), 0u);

    // 2 first, progress that never goes back, 4 with success last; all from instance 2.
    ASSERT_TRUE(WaitFor([&] { return !Heard.Seen.empty() && Heard.Seen.back().Code == 4; }));
    // At least a start, one progress report and an end.
    ASSERT_GE(Heard.Seen.size(), 3u);
    EXPECT_EQ(Heard.Seen.front().Code, 2);
    EXPECT_EQ(Heard.Seen.front().LParam, 0);
    EXPECT_EQ(Heard.Seen.back().LParam, 1);
    // Last starts at 0, so the first progress value must be 0 or more. Each later value must be at
    // least the previous one and at most 65536.
    int Last = 0;
    for (std::size_t i = 1; i + 1 < Heard.Seen.size(); ++i) {
        EXPECT_EQ(Heard.Seen[i].Code, 3);
        EXPECT_GE(Heard.Seen[i].LParam, Last);
        EXPECT_LE(Heard.Seen[i].LParam, 65536);
        Last = Heard.Seen[i].LParam;
    }
    for (const auto& S : Heard.Seen) EXPECT_EQ(S.Instance, 2);
}

TEST_F(MainWindowRemote, SessionLockFromLogindReachesTheWindowUntilItCloses) {
    auto System = std::make_unique<test::TPrivateBus>();
    ASSERT_TRUE(System->Running()) << System->Error();
    TLogind Logind;
    QDBusConnection Service = System->Connect();
    ASSERT_TRUE(Service.registerObject(QStringLiteral("/org/freedesktop/login1"), &Logind,
                                       QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(Service.registerService(QStringLiteral("org.freedesktop.login1")));
    // The window uses its own connection to this bus, separate from Service, which sends the
    // signals.
    F.SystemBus = System->Connect();
    auto W = Started();
    std::vector<bool> Changes;
    QObject::connect(W.get(), &TFrm_TrevantoMain::SessionLockChanged, [&](bool L) { Changes.push_back(L); });
    ASSERT_TRUE(W->SessionNotification());
    // Lock signals are only sent once the window follows its session; sending them earlier could
    // be lost.
    ASSERT_TRUE(WaitFor([&] { return W->SessionNotification()->SessionFollowed(); }));

    // The ASSERT inside this lambda only returns from the lambda, not from the test.
    auto Emit = [&](const char* Name) {
        ASSERT_TRUE(Service.send(QDBusMessage::createSignal(Logind.Session, QStringLiteral("org.freedesktop.login1.Session"),
                                                            QString::fromLatin1(Name))));
    };
    // The preview panel's picture sink follows.
    auto PreviewLocked = [&] { return W->PreviewWire()->Panel()->Sink()->SessionLocked(); };
    Emit("Lock");
    ASSERT_TRUE(WaitFor([&] { return W->SessionLocked(); }));
    EXPECT_TRUE(PreviewLocked());
    Emit("Unlock");
    ASSERT_TRUE(WaitFor([&] { return !W->SessionLocked(); }));
    EXPECT_FALSE(PreviewLocked());
    // Exactly one change signal for each lock and for each unlock, in order.
    EXPECT_EQ(Changes, (std::vector<bool>{true, false}));

    // Closed: no longer registered, a lock changes nothing.
    ASSERT_TRUE(W->close());
    // Round trips on both connections, and then processEvents, give a stray lock signal time to be
    // delivered before the checks.
    Emit("Lock");
    Service.interface()->isServiceRegistered(QStringLiteral("org.orvandel.none"));
    F.SystemBus->interface()->isServiceRegistered(QStringLiteral("org.orvandel.none"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(W->SessionLocked());
    EXPECT_FALSE(W->SessionNotification()->Registered());
}

// A stand-in that refuses.
class TRefusedPowerOff : public TPowerOff {
public:
    // Always fails with a reason, so the window's handling of a refused power-off can be checked.
    bool PowerOff(std::string& Error) override {
        Error = "not allowed here";
        return false;
    }
};

TEST(MainWindowPowerOff, ShutdownWhenFinishedPowersOffAndClosesAtTheJobEnd) {
    for (const bool Refused : {false, true}) {
        SCOPED_TRACE(Refused ? "refused" : "allowed");
        TWindowFixture F;
        auto W = F.Make();
        W->show();
        ASSERT_TRUE(W->Startup());
        // Replaces the window's power-off object, so F.PowerOffs no longer counts in the refused
        // case.
        if (Refused) W->SetPowerOff(std::make_unique<TRefusedPowerOff>());
        // Not checked: the box, nothing else.
        W->JobFinished(TJobResult::Ok(""));
        EXPECT_EQ(F.PowerOffs, 0);
        ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
        EXPECT_EQ(F.Prompts.Boxes[0].Text, "Operation complete.");

        W->ActShutdown->setChecked(true);
        W->JobFinished(TJobResult::Ok(""));
        // Counted only when the allowed object was used. A refusal is logged with its error text
        // instead.
        EXPECT_EQ(F.PowerOffs, Refused ? 0 : 1);
        EXPECT_EQ(LogHas(W->Log(), "The computer could not be switched off: not allowed here"), Refused);
        // The window closes either way, without a further box.
        ASSERT_TRUE(WaitFor([&] { return !W->isVisible(); }));
        // Still only the first job's box: with shutdown checked, the second job end shows none.
        EXPECT_EQ(F.Prompts.Boxes.size(), 1u);
    }
}

}  // namespace
}  // namespace orv

#include "F_TrevantoMain_WireRemote_test.moc"
