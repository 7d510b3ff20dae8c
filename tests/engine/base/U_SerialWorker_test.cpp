// The serial worker: jobs run one at a time in the order posted, a full queue holds the
// producer back, Drain and Discard wait for what they promise, and a throwing job does
// not end the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/base/U_SerialWorker.h"

using namespace orv;

namespace {

// A gate a job waits at until the test opens it.
class TGate {
public:
    void Wait() {
        std::unique_lock<std::mutex> L(M_);
        Reached_ = true;
        Cv_.notify_all();
        Cv_.wait(L, [this] { return Open_; });
    }
    void WaitReached() {
        std::unique_lock<std::mutex> L(M_);
        Cv_.wait(L, [this] { return Reached_; });
    }
    void Open() {
        std::lock_guard<std::mutex> G(M_);
        Open_ = true;
        Cv_.notify_all();
    }

private:
    std::mutex M_;
    std::condition_variable Cv_;
    bool Reached_ = false, Open_ = false;
};

TEST(SerialWorker, RunsJobsOneAtATimeInTheOrderPosted) {
    std::vector<int> Order;
    std::atomic<int> Running{0};
    bool Overlapped = false;
    {
        TSerialWorker W(4);
        EXPECT_NE(W.Tid(), 0);
        for (int i = 0; i < 2000; ++i)
            W.Post([&, i] {
                if (++Running > 1) Overlapped = true;
                Order.push_back(i);
                --Running;
            });
        W.Drain();
        ASSERT_EQ(Order.size(), 2000u);
    }
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(Order[static_cast<size_t>(i)], i);
    EXPECT_FALSE(Overlapped);
}

TEST(SerialWorker, AFullQueueHoldsTheProducerBack) {
    TSerialWorker W(2);
    TGate Gate;
    W.Post([&] { Gate.Wait(); });
    Gate.WaitReached();
    W.Post([] {});
    W.Post([] {});  // the queue is full now: two waiting
    auto Third = std::async(std::launch::async, [&] { W.Post([] {}); });
    EXPECT_EQ(Third.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    Gate.Open();
    EXPECT_EQ(Third.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    W.Drain();
}

TEST(SerialWorker, DiscardDropsWaitingJobsAndWaitsForTheRunningOne) {
    TSerialWorker W(8);
    TGate Gate;
    std::atomic<bool> FirstDone{false};
    std::atomic<int> Later{0};
    W.Post([&] {
        Gate.Wait();
        FirstDone = true;
    });
    Gate.WaitReached();
    for (int i = 0; i < 5; ++i) W.Post([&] { ++Later; });
    std::thread Opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Gate.Open();
    });
    W.Discard();
    EXPECT_TRUE(FirstDone.load());
    Opener.join();
    W.Drain();
    EXPECT_EQ(Later.load(), 0);
    // The worker goes on serving after a discard.
    W.Post([&] { ++Later; });
    W.Drain();
    EXPECT_EQ(Later.load(), 1);
}

TEST(SerialWorker, EndingRunsWhatIsStillWaiting) {
    std::atomic<int> Ran{0};
    {
        TSerialWorker W(16);
        for (int i = 0; i < 10; ++i)
            W.Post([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++Ran;
            });
    }
    EXPECT_EQ(Ran.load(), 10);
}

TEST(SerialWorker, AThrowingJobDoesNotEndTheThread) {
    TSerialWorker W(1);
    std::atomic<int> Ran{0};
    W.Post([] { throw std::runtime_error("job failed"); });
    W.Post([&] { ++Ran; });
    W.Drain();
    EXPECT_EQ(Ran.load(), 1);
}

}  // namespace
