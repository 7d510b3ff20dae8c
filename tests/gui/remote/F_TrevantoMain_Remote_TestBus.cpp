/*
 * Starts a private dbus-daemon for each test, reads the address it prints, and hands out
 * connections to that address under unique names, which are closed before the daemon is stopped.
 * When the daemon fails to start or print, the address stays empty and Error says why, so Running
 * is false; SetUp skips without the tool and fails in that case.
 */
#include "tests/gui/remote/F_TrevantoMain_Remote_TestBus.h"

#include "tests/support/RequireTool.h"

#include <atomic>

namespace orv::test {

namespace {
// Process-wide counter, so each connection gets a distinct name and no earlier connection is
// handed back.
QString NextName() {
    static std::atomic<int> N{0};
    return QStringLiteral("orv-test-bus-%1").arg(++N);
}
}  // namespace

TPrivateBus::TPrivateBus() {
    Daemon_.setProgram(QStringLiteral("dbus-daemon"));
    Daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    Daemon_.setStandardErrorFile(QProcess::nullDevice());
    Daemon_.start();
    if (!Daemon_.waitForStarted(10000)) {
        Error_ = "dbus-daemon did not start: " + Daemon_.errorString().toStdString();
        return;
    }
    // Waits, 10 s per read, until the whole first line (the bus address) is there.
    while (!Daemon_.canReadLine())
        if (!Daemon_.waitForReadyRead(10000)) {
            Error_ = "dbus-daemon printed no address";
            return;
        }
    Address_ = QString::fromLocal8Bit(Daemon_.readLine()).trimmed();
}

TPrivateBus::~TPrivateBus() {
    for (const QString& Name : Names_) QDBusConnection::disconnectFromBus(Name);
    if (Daemon_.state() != QProcess::NotRunning) {
        Daemon_.terminate();
        // Kill only when terminate is not obeyed within 5 s.
        if (!Daemon_.waitForFinished(5000)) {
            Daemon_.kill();
            Daemon_.waitForFinished(5000);
        }
    }
}

QDBusConnection TPrivateBus::Connect() {
    const QString Name = NextName();
    Names_.push_back(Name);
    return QDBusConnection::connectToBus(Address_, Name);
}

QDBusConnection NoBus() {
    static const QString Name = QStringLiteral("orv-test-no-bus");
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvandel-test-bus"), Name);
}

void TPrivateBusTest::SetUp() {
    ORV_REQUIRE_TOOL("dbus-daemon");
    Bus = std::make_unique<TPrivateBus>();
    ASSERT_TRUE(Bus->Running()) << Bus->Error();
    Client = Bus->Connect();
    ASSERT_TRUE(Client.isConnected());
}

}  // namespace orv::test
