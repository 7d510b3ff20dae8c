// The update checker's Qt ties: calls reach the owner's thread through its event loop, and
// the worker sees the interface as idle only while that loop runs.
#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "ui/main_window/C_NetUpdater_Qt.h"

namespace orv {
namespace {

TEST(NetUpdaterQt, CallsRunOnTheOwnersThreadAndIdleFollowsTheEventLoop) {
    QObject Owner;
    const auto Executor = QtOwnerExecutor(&Owner);
    const auto Idle = QtIdleWaiter(&Owner);
    const auto Main = std::this_thread::get_id();

    // The loop is not running while this thread waits for the worker: not idle.
    bool BusyAnswer = true;
    std::thread Busy([&] { BusyAnswer = Idle(50); });
    Busy.join();
    EXPECT_FALSE(BusyAnswer);

    std::atomic<int> Answered{-1};
    std::atomic<bool> RanOnMain{false};
    std::thread Worker([&] {
        Answered = Idle(20000) ? 1 : 0;
        Executor([&] { RanOnMain = std::this_thread::get_id() == Main; });
    });
    EXPECT_TRUE(test::WaitFor([&] { return RanOnMain.load(); }));
    Worker.join();
    EXPECT_EQ(Answered, 1);
}

TEST(NetUpdaterQt, ACallForAnOwnerThatIsGoneIsDropped) {
    auto Owner = std::make_unique<QObject>();
    const auto Executor = QtOwnerExecutor(Owner.get());
    Owner.reset();
    bool Ran = false;
    Executor([&Ran] { Ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(Ran);
}

}  // namespace
}  // namespace orv
