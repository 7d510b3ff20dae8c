// The screen saver's D-Bus side against a bus daemon of the test's own: Inhibit and
// UnInhibit reach a stand-in org.freedesktop.ScreenSaver service; without the service or
// without a bus the suppression is "not available", said once.
#include "ui/preview/U_ScreenSaver.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"

namespace orv::test {
namespace {

// Answers the two calls on its own thread (the client's call blocks the test's thread).
class TSaverService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Runs on the service thread and takes M, because Seen() reads Calls from the test's thread.
    // Inhibit is answered with 42, and the client hands that value back in UnInhibit, which is why
    // the log reads "UnInhibit 42". Returning false leaves any other member unanswered.
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override {
        std::lock_guard<std::mutex> L(M);
        // Inhibit carries the application name and a reason. Only the name is logged, so the
        // expected entries do not depend on the reason text.
        if (Message.member() == QLatin1String("Inhibit") && Message.arguments().size() == 2) {
            Calls.push_back("Inhibit " + Message.arguments().at(0).toString().toStdString());
            Connection.send(Message.createReply(QVariant::fromValue<uint>(42)));
            return true;
        }
        if (Message.member() == QLatin1String("UnInhibit") && Message.arguments().size() == 1) {
            Calls.push_back("UnInhibit " + std::to_string(Message.arguments().at(0).toUInt()));
            Connection.send(Message.createReply());
            return true;
        }
        return false;
    }
    // Returns a copy taken under the lock, so the test compares a snapshot while the service
    // thread may still append.
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> L(M);
        return Calls;
    }

private:
    std::mutex M;
    std::vector<std::string> Calls;
};

class ScreenSaverBus : public ::testing::Test {
protected:
    // --nofork keeps the daemon a child that QProcess can kill. --print-address=1 writes the bus
    // address to stdout, and that first line is the address Connect uses.
    void SetUp() override {
        ORV_REQUIRE_TOOL("dbus-daemon");
        Daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(Daemon_.waitForStarted(10000));
        ASSERT_TRUE(Daemon_.waitForReadyRead(10000));
        Address_ = QString::fromUtf8(Daemon_.readLine()).trimmed();
        ASSERT_FALSE(Address_.isEmpty());
    }
    // Drops every named connection Connect opened before stopping the service thread, and only
    // then kills the daemon.
    void TearDown() override {
        for (const QString& Name : Names_) QDBusConnection::disconnectFromBus(Name);
        ServiceThread_.quit();
        ServiceThread_.wait();
        if (Daemon_.state() != QProcess::NotRunning) {
            Daemon_.kill();
            Daemon_.waitForFinished(10000);
        }
    }
    // Qt hands back the existing connection when a name is reused, so each client needs its own
    // name. Recording the name lets TearDown release it.
    QDBusConnection Connect(const QString& Name) {
        Names_.push_back(Name);
        return QDBusConnection::connectToBus(Address_, Name);
    }
    // The stand-in service, on a thread of its own.
    TSaverService* StartService() {
        QDBusConnection Bus = Connect(QStringLiteral("orv-saver-service"));
        EXPECT_TRUE(Bus.isConnected());
        Service_ = std::make_unique<TSaverService>();
        // The thread runs before the object moves and before it is registered. Calls then reach it
        // on ServiceThread_ while the client blocks the test's thread waiting for the reply.
        ServiceThread_.start();
        Service_->moveToThread(&ServiceThread_);
        EXPECT_TRUE(Bus.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), Service_.get()));
        EXPECT_TRUE(Bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        return Service_.get();
    }

    QProcess Daemon_;
    QString Address_;
    QStringList Names_;
    QThread ServiceThread_;
    std::unique_ptr<TSaverService> Service_;
};

TEST_F(ScreenSaverBus, InhibitAndUnInhibitReachTheService) {
    TSaverService* Service = StartService();
    std::vector<std::string> Logs;
    {
        // A directly used client, and a second one owned by the suppressor on a separate
        // connection name.
        TDBusScreenSaver Saver([&](TSeverity, const std::string& T) { Logs.push_back(T); },
                               Connect(QStringLiteral("orv-saver-client")));
        TScreenSaverSuppressor Suppressor(std::make_unique<TDBusScreenSaver>(
            [&](TSeverity, const std::string& T) { Logs.push_back(T); }, Connect(QStringLiteral("orv-saver-client2"))));
        Suppressor.SetActive(true);
        Suppressor.SetActive(true);  // no second call
        EXPECT_EQ(Service->Seen(), std::vector<std::string>{"Inhibit Orvandel"});
        Suppressor.SetActive(false);
        EXPECT_EQ(Service->Seen(), (std::vector<std::string>{"Inhibit Orvandel", "UnInhibit 42"}));
        // Calls three and four: this Inhibit, and the UnInhibit sent when Saver is destroyed at
        // the block's end. The suppressor is already inactive, so its destruction sends nothing.
        EXPECT_TRUE(Saver.Inhibit("Orvandel", "Converting a video"));
    }
    // The inhibitor destroyed while holding lets go.
    EXPECT_EQ(Service->Seen().back(), "UnInhibit 42");
    EXPECT_EQ(Service->Seen().size(), 4u);
    // Success logs nothing, even across both clients.
    EXPECT_TRUE(Logs.empty());
}

TEST_F(ScreenSaverBus, WithoutTheServiceNotAvailableIsSaidOnce) {
    std::vector<std::string> Logs;
    // The bus runs but nothing owns org.freedesktop.ScreenSaver. The UnInhibit between the two
    // failed attempts must not make the report repeat.
    TDBusScreenSaver Saver([&](TSeverity, const std::string& T) { Logs.push_back(T); },
                           Connect(QStringLiteral("orv-saver-lonely")));
    EXPECT_FALSE(Saver.Inhibit("Orvandel", "Converting a video"));
    Saver.UnInhibit();
    EXPECT_FALSE(Saver.Inhibit("Orvandel", "Converting a video"));
    ASSERT_EQ(Logs.size(), 1u);
    EXPECT_NE(Logs[0].find("not available"), std::string::npos) << Logs[0];
}

TEST(ScreenSaverNoBus, NotAvailableIsSaidOnce) {
    std::vector<std::string> Logs;
    // No socket exists at this path, so the connection comes back unconnected. Its name is still
    // registered, hence the disconnectFromBus afterwards.
    const QDBusConnection None = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvandel-no-bus"),
                                                               QStringLiteral("orv-no-bus"));
    {
        TDBusScreenSaver Saver([&](TSeverity, const std::string& T) { Logs.push_back(T); }, None);
        EXPECT_FALSE(Saver.Inhibit("Orvandel", "Converting a video"));
        EXPECT_FALSE(Saver.Inhibit("Orvandel", "Converting a video"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("orv-no-bus"));
    ASSERT_EQ(Logs.size(), 1u);
    // Without a bus the whole message is fixed. The missing-service case above checks only for
    // "not available".
    EXPECT_EQ(Logs[0], "Screen saver suppression is not available: no session bus");
}

}  // namespace
}  // namespace orv::test
