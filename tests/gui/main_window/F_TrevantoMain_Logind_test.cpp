// Session lock and unlock as a logind made by python3-dbusmock (a mock nobody here wrote) sends
// them on a private system bus reach the window as the notifications 7 and 8 do.
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/gui/remote/F_TrevantoMain_Remote_TestBus.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/U_SessionNotification.h"

namespace orv {
namespace {

using test::OnThread;
using test::WaitFor;

// The Python that has the dbusmock module (Debian's python3-dbusmock), or "".
std::string PythonWithDbusmock() {
    // Tries the absolute path first, then whatever python3 the PATH finds; the first interpreter
    // that imports dbusmock and exits normally with code 0 within 20 seconds wins, so a missing or
    // broken interpreter falls through to the next.
    for (const char* Python : {"/usr/bin/python3", "python3"}) {
        QProcess P;
        P.start(QString::fromLatin1(Python), {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (P.waitForFinished(20000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0) return Python;
    }
    // Empty when neither interpreter can import the module; the caller reads the empty string as
    // dbusmock being absent.
    return {};
}

TEST(MainWindowLogind, LockAndUnlockFromDbusmockLogindReachTheWindow) {
    ORV_REQUIRE_TOOL("dbus-daemon");
    const std::string Python = PythonWithDbusmock();
    ORV_REQUIRE(!Python.empty(), "python3-dbusmock is not installed");

    test::TPrivateBus System;
    ASSERT_TRUE(System.Running()) << System.Error();
    QProcess Mock;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // Only the mock's environment points the system bus at the private one, so its logind template
    // registers there and never on the machine's real system bus.
    Env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), System.Address());
    Mock.setProcessEnvironment(Env);
    Mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Mock.start(QString::fromStdString(Python),
               {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"), QStringLiteral("--template"),
                QStringLiteral("logind")});
    ASSERT_TRUE(Mock.waitForStarted(20000));
    QDBusConnection Control = System.Connect();
    // waitForStarted only means the process exists; the mock owns org.freedesktop.login1 a little
    // later, so poll for the name before calling it.
    ASSERT_TRUE(WaitFor([&] { return Control.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")).value(); }))
        << "the mock logind did not appear on the bus";

    // A session for this process, as logind would have it.
    QDBusMessage Add = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                      QStringLiteral("/org/freedesktop/login1"),
                                                      QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"));
    // Session id c7, seat0, this process's uid, a user name and true; c7 must match XDG_SESSION_ID
    // and the session object path used below.
    Add << QStringLiteral("c7") << QStringLiteral("seat0") << static_cast<uint>(getuid()) << QStringLiteral("tester") << true;
    const QDBusMessage Added = Control.call(Add);
    ASSERT_EQ(Added.type(), QDBusMessage::ReplyMessage) << Added.errorMessage().toStdString();

    // Set before the window is made so it meets c7 as its session; unset again at the end so later
    // tests in this process do not inherit it.
    qputenv("XDG_SESSION_ID", "c7");
    test::TWindowFixture F;
    F.Remote = true;
    F.SessionBus = test::NoBus();
    F.SystemBus = System.Connect();
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    ASSERT_TRUE(W->SessionNotification());
    // Waiting until the session is followed keeps Lock from being sent before the window listens,
    // when its signal would go unseen.
    ASSERT_TRUE(WaitFor([&] { return W->SessionNotification()->SessionFollowed(); }));

    // The session's own Lock and Unlock methods make the mock send logind's signals.
    auto Call = [&](const char* Method) {
        QDBusMessage M = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                        QStringLiteral("/org/freedesktop/login1/session/c7"),
                                                        QStringLiteral("org.freedesktop.login1.Session"),
                                                        QString::fromLatin1(Method));
        const QDBusMessage R = Control.call(M);
        ASSERT_EQ(R.type(), QDBusMessage::ReplyMessage) << R.errorMessage().toStdString();
    };
    Call("Lock");
    // Lock and Unlock are asserted in turn, so the window's flag must go from set back to cleared.
    EXPECT_TRUE(WaitFor([&] { return W->SessionLocked(); }));
    Call("Unlock");
    EXPECT_TRUE(WaitFor([&] { return !W->SessionLocked(); }));

    ASSERT_TRUE(W->close());
    W.reset();
    qunsetenv("XDG_SESSION_ID");
    Mock.terminate();
    // If terminate's request is not obeyed within 5 seconds, the mock is killed so it cannot
    // outlive the test.
    if (!Mock.waitForFinished(5000)) Mock.kill();
}

}  // namespace
}  // namespace orv
