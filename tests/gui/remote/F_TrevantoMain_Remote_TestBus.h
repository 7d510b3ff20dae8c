// A private message bus for one test (dbus-daemon --session --nofork), connections to it that
// are closed with it, and a way to make a blocking bus call from a thread of its own while the
// main thread goes on serving the objects the test put on the bus.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/GuiTestSupport.h"

namespace orv::test {

class TPrivateBus {
public:
    TPrivateBus();
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    // False when the daemon could not be started (Error says why).
    bool Running() const { return !Address_.isEmpty(); }
    const QString& Address() const { return Address_; }
    const std::string& Error() const { return Error_; }
    // A new connection of its own (own unique name) to the bus.
    QDBusConnection Connect();

private:
    QProcess Daemon_;
    QString Address_;
    std::string Error_;
    std::vector<QString> Names_;
};

// A test on a private bus of its own, with a client connection to it. A fixture that adds
// to SetUp calls this one first and returns when it failed or skipped.
class TPrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::unique_ptr<TPrivateBus> Bus;
    QDBusConnection Client{QString()};
};

// A connection that never reaches a bus.
QDBusConnection NoBus();

// Runs Work on a thread of its own while the main thread processes events, and returns its
// result: blocking calls to objects served by the main thread then get their answer.
template <typename F>
auto OnThread(F Work) -> decltype(Work()) {
    decltype(Work()) Result{};
    std::atomic<bool> Done{false};
    std::thread T([&] {
        Result = Work();
        Done.store(true);
    });
    WaitFor([&] { return Done.load(); }, 30000);
    T.join();
    return Result;
}

}  // namespace orv::test
