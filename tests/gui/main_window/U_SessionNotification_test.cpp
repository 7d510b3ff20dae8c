// Session lock and unlock from a stand-in logind and screen saver on private buses, and
// power-off through the stand-in logind.
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/remote/F_TrevantoMain_Remote_TestBus.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/RequireTool.h"
#include "ui/main_window/F_TrevantoMain_PowerOff.h"
#include "ui/main_window/U_SessionNotification.h"

namespace orv {
namespace {

using test::OnThread;
using test::WaitFor;

const QString OurSession = QStringLiteral("/org/freedesktop/login1/session/_37");

// The part of logind the program uses: the manager's session look-ups and PowerOff.
class TLogindStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Session ids asked by name, or "pid N" for look-ups by process id.
    std::vector<QString> SessionsAsked;
    // The Interactive flag of each PowerOff call, in call order.
    std::vector<bool> PowerOffs;
    QString PowerOffError;  // set: PowerOff answers with this error

public slots:
    Q_SCRIPTABLE QDBusObjectPath GetSession(const QString& Id) {
        SessionsAsked.push_back(Id);
        return QDBusObjectPath(OurSession);
    }
    Q_SCRIPTABLE QDBusObjectPath GetSessionByPID(uint Pid) {
        SessionsAsked.push_back(QStringLiteral("pid %1").arg(Pid));
        return QDBusObjectPath(OurSession);
    }
    // Records the call first, so refused calls count too. When PowerOffError is set, QDBusContext
    // replies with that error name and "not allowed here" as the message.
    Q_SCRIPTABLE void PowerOff(bool Interactive) {
        PowerOffs.push_back(Interactive);
        if (!PowerOffError.isEmpty()) sendErrorReply(PowerOffError, QStringLiteral("not allowed here"));
    }
};

class SessionNotificationTest : public ::testing::Test {
protected:
    // Skips the test without dbus-daemon, which runs both private buses.
    void SetUp() override {
        ORV_REQUIRE_TOOL("dbus-daemon");
        System = std::make_unique<test::TPrivateBus>();
        Session = std::make_unique<test::TPrivateBus>();
        ASSERT_TRUE(System->Running()) << System->Error();
        ASSERT_TRUE(Session->Running()) << Session->Error();
        Logind = System->Connect();
        ASSERT_TRUE(Logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &StandIn,
                                          QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(Logind.registerService(QStringLiteral("org.freedesktop.login1")));
        Saver = Session->Connect();
        ASSERT_TRUE(Saver.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    // A watcher of this session that writes down what it hears.
    std::unique_ptr<TSessionNotification> Watch(std::vector<int>& Heard, const QString& Id = QStringLiteral("c5")) {
        // Each Watch makes new connections and overwrites these, so Settle round-trips only on the
        // last watcher's.
        WatchSystem = System->Connect();
        WatchSession = Session->Connect();
        auto W = std::make_unique<TSessionNotification>(WatchSystem, WatchSession);
        W->SessionId = Id;
        // Heard is captured by reference and must outlive the watcher.
        EXPECT_TRUE(W->RegisterSessionNotification([&Heard](int Change) { Heard.push_back(Change); }));
        EXPECT_TRUE(WaitFor([&] { return W->SessionFollowed(); }));
        return W;
    }

    // Whatever was sent before has reached the last watcher: a round trip on each of its
    // connections comes back after the signals ahead of it have been queued to this thread.
    void Settle() {
        // The signals were queued to this thread before the replies to these blocking calls. The
        // event processing after them then delivers the signals to the watcher.
        WatchSystem.interface()->isServiceRegistered(QStringLiteral("org.orvandel.none"));
        WatchSession.interface()->isServiceRegistered(QStringLiteral("org.orvandel.none"));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Static and void so its ASSERT can return from it; a failed send stops only this helper.
    static void Emit(QDBusConnection& From, const QString& Path, const QString& Interface, const QString& Name,
                     const QVariantList& Args = {}) {
        QDBusMessage M = QDBusMessage::createSignal(Path, Interface, Name);
        M.setArguments(Args);
        ASSERT_TRUE(From.send(M));
        // One round trip: the bus has routed the signal before the next one is sent.
        From.interface()->isServiceRegistered(QStringLiteral("org.orvandel.none"));
    }
    void Lock(const QString& Path = OurSession) {
        Emit(Logind, Path, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"));
    }
    void Unlock() {
        Emit(Logind, OurSession, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Unlock"));
    }
    // PrepareForSleep goes on the manager path with one bool: true before sleep, false after wake.
    void Sleep(bool Start) {
        Emit(Logind, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), {Start});
    }
    void ScreenSaver(bool Active, const QString& Path = QStringLiteral("/org/freedesktop/ScreenSaver")) {
        Emit(Saver, Path, QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), {Active});
    }

    std::unique_ptr<test::TPrivateBus> System, Session;
    TLogindStandIn StandIn;
    // Connections without a name are placeholders until SetUp or Watch replaces them.
    QDBusConnection Logind{QString()}, Saver{QString()};
    QDBusConnection WatchSystem{QString()}, WatchSession{QString()};
};

TEST_F(SessionNotificationTest, LockAndUnlockOfThisSessionArriveAs7And8) {
    std::vector<int> Heard;
    auto W = Watch(Heard);
    // With a session id set, the watcher asks GetSession once, with that id.
    EXPECT_EQ(StandIn.SessionsAsked, std::vector<QString>{"c5"});
    Lock();
    ASSERT_TRUE(WaitFor([&] { return Heard.size() == 1; }));
    EXPECT_TRUE(W->Locked());
    Unlock();
    ASSERT_TRUE(WaitFor([&] { return Heard.size() == 2; }));
    EXPECT_EQ(Heard, (std::vector<int>{SessionLockChange, SessionUnlockChange}));
    EXPECT_FALSE(W->Locked());
}

TEST_F(SessionNotificationTest, WithoutASessionIdTheSessionIsFoundByProcess) {
    std::vector<int> Heard;
    auto W = Watch(Heard, QString());
    ASSERT_EQ(StandIn.SessionsAsked.size(), 1u);
    EXPECT_TRUE(StandIn.SessionsAsked.front().startsWith("pid "));
}

// Each step: who reports what, and what the window has heard after it.
TEST_F(SessionNotificationTest, TheSessionStaysLockedWhileAnySourceSaysSo) {
    std::vector<int> Heard;
    auto W = Watch(Heard);
    struct TStep {
        std::function<void()> Report;
        std::vector<int> HeardAfter;
    };
    const int L = SessionLockChange, U = SessionUnlockChange;
    // The lock holds while any source reports one. Lock gives L, and the screen saver switching on
    // adds nothing. Unlock adds nothing while the saver is still active; the saver switching off
    // adds U. Sleep adds L, and the saver on /ScreenSaver counts as well, so wake adds nothing
    // until that saver switches off, giving U.
    const TStep Steps[] = {
        {[&] { Lock(); }, {L}},
        {[&] { ScreenSaver(true); }, {L}},
        {[&] { Unlock(); }, {L}},
        {[&] { ScreenSaver(false); }, {L, U}},
        {[&] { Sleep(true); }, {L, U, L}},
        {[&] { ScreenSaver(true, QStringLiteral("/ScreenSaver")); }, {L, U, L}},
        {[&] { Sleep(false); }, {L, U, L}},
        {[&] { ScreenSaver(false, QStringLiteral("/ScreenSaver")); }, {L, U, L, U}},
    };
    int N = 0;
    for (const TStep& S : Steps) {
        SCOPED_TRACE("step " + std::to_string(++N));
        S.Report();
        Settle();
        EXPECT_EQ(Heard, S.HeardAfter);
    }
}

TEST_F(SessionNotificationTest, OnlyLogindAndOnlyThisSessionAreHeard) {
    std::vector<int> Heard;
    auto W = Watch(Heard);
    // Another program on the system bus sends logind's signal, and logind locks another session.
    QDBusConnection Impostor = System->Connect();
    // The impostor uses logind's paths and interfaces but is not the owner of logind's name, so
    // neither signal may count.
    Emit(Impostor, OurSession, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"));
    Emit(Impostor, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
         QStringLiteral("PrepareForSleep"), {true});
    // Sent by logind itself, but for another session path, so it must not count either.
    Lock(QStringLiteral("/org/freedesktop/login1/session/_99"));
    // Then logind's own sleep and wake: both are heard only when nothing above counted.
    Sleep(true);
    Sleep(false);
    Settle();
    // Only the real sleep and wake were heard: one lock, then one unlock.
    EXPECT_EQ(Heard, (std::vector<int>{SessionLockChange, SessionUnlockChange}));
    EXPECT_FALSE(W->Locked());
}

TEST_F(SessionNotificationTest, NothingIsHeardAfterUnregistering) {
    std::vector<int> Heard, Other;
    auto W = Watch(Heard);
    auto Still = Watch(Other);
    EXPECT_TRUE(W->UnregisterSessionNotification());
    // Unregistering twice: the second call reports false.
    EXPECT_FALSE(W->UnregisterSessionNotification());
    Lock();
    // Waiting on the other watcher shows the lock was delivered, so W's empty list means W heard
    // nothing after unregistering.
    ASSERT_TRUE(WaitFor([&] { return Other.size() == 1; }));
    EXPECT_TRUE(Heard.empty());
}

TEST(SessionNotificationNoBus, NotAvailableWithoutABus) {
    TSessionNotification W(test::NoBus(), test::NoBus());
    // The callback fails the test if it is ever called.
    EXPECT_FALSE(W.RegisterSessionNotification([](int) { ADD_FAILURE() << "no change without a bus"; }));
    EXPECT_FALSE(W.Registered());
    EXPECT_FALSE(W.Locked());
    EXPECT_FALSE(W.UnregisterSessionNotification());
}

TEST_F(SessionNotificationTest, PowerOffAsksLogindWithoutInteraction) {
    TLogindPowerOff Power(System->Connect());
    std::string Error;
    EXPECT_TRUE(OnThread([&] { return Power.PowerOff(Error); })) << Error;
    // Exactly one call, with Interactive false.
    EXPECT_EQ(StandIn.PowerOffs, std::vector<bool>{false});

    StandIn.PowerOffError = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_FALSE(OnThread([&] { return Power.PowerOff(Error); }));
    EXPECT_NE(Error.find("AccessDenied"), std::string::npos) << Error;
    EXPECT_EQ(StandIn.PowerOffs.size(), 2u);
}

TEST(PowerOffNoBus, FailsWithAReason) {
    TLogindPowerOff Power(test::NoBus());
    std::string Error;
    EXPECT_FALSE(Power.PowerOff(Error));
    // Without a bus the call fails at once and gives a non-empty reason.
    EXPECT_FALSE(Error.empty());
}

}  // namespace
}  // namespace orv

#include "U_SessionNotification_test.moc"
