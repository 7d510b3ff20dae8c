#include "engine/base/U_SerialWorker.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace orv {

TSerialWorker::TSerialWorker(std::size_t Capacity) : Capacity_(std::max<std::size_t>(Capacity, 1)) {
    std::unique_lock<std::mutex> L(M_);
    Thread_ = std::thread([this] { Loop(); });
    // The id is known before the first job can be posted.
    Cv_.wait(L, [this] { return Tid_.load() != 0; });
}

TSerialWorker::~TSerialWorker() {
    {
        std::lock_guard<std::mutex> G(M_);
        Stop_ = true;
    }
    Cv_.notify_all();
    if (Thread_.joinable()) Thread_.join();
}

void TSerialWorker::Post(TJob Job) {
    std::unique_lock<std::mutex> L(M_);
    Cv_.wait(L, [this] { return Jobs_.size() < Capacity_; });
    Jobs_.push_back(std::move(Job));
    L.unlock();
    Cv_.notify_all();
}

void TSerialWorker::Drain() {
    std::unique_lock<std::mutex> L(M_);
    Cv_.wait(L, [this] { return Jobs_.empty() && !Busy_; });
}

void TSerialWorker::Discard() {
    std::unique_lock<std::mutex> L(M_);
    Jobs_.clear();
    Cv_.notify_all();
    Cv_.wait(L, [this] { return !Busy_; });
}

void TSerialWorker::Loop() {
    std::unique_lock<std::mutex> L(M_);
    Tid_ = static_cast<int>(::syscall(SYS_gettid));
    Cv_.notify_all();
    for (;;) {
        Cv_.wait(L, [this] { return Stop_ || !Jobs_.empty(); });
        if (Jobs_.empty()) return;  // stopped, and nothing left to run
        TJob Job = std::move(Jobs_.front());
        Jobs_.pop_front();
        Busy_ = true;
        L.unlock();
        Cv_.notify_all();  // room for a waiting producer
        try {
            Job();
        } catch (...) {
            // Dropped, as documented: the thread keeps serving the queue.
        }
        Job = nullptr;  // what the job held is released outside the lock
        L.lock();
        Busy_ = false;
        Cv_.notify_all();
    }
}

}  // namespace orv
