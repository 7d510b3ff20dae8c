// A thread that runs posted jobs one after another, in the order they were posted.
// Posting waits while the queue is full, so a producer that is faster than the jobs
// never runs ahead by more than the capacity.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orv {

class TSerialWorker {
public:
    using TJob = std::function<void()>;

    // Capacity: jobs waiting at most (at least 1).
    explicit TSerialWorker(std::size_t Capacity);
    // Runs what is still waiting, then ends the thread.
    ~TSerialWorker();
    TSerialWorker(const TSerialWorker&) = delete;
    TSerialWorker& operator=(const TSerialWorker&) = delete;

    // Queues a job; waits while Capacity jobs are waiting. A job must not throw: what
    // escapes it is dropped so that the thread keeps serving the queue.
    void Post(TJob Job);
    // Waits until every job posted so far has run; what they wrote is then visible to
    // the caller.
    void Drain();
    // Drops the jobs not yet begun and waits for the one running.
    void Discard();
    // The thread's kernel id (for its scheduling priority).
    int Tid() const { return Tid_.load(); }

private:
    void Loop();

    std::size_t Capacity_;
    std::mutex M_;
    std::condition_variable Cv_;
    std::deque<TJob> Jobs_;
    bool Busy_ = false;
    bool Stop_ = false;
    std::atomic<int> Tid_{0};
    std::thread Thread_;
};

}  // namespace orv
