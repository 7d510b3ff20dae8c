// Runs an encoder's slice jobs on threads of our own. Idle workers spin a short while
// before they sleep, and the calling thread takes jobs too and spins until the last one
// is done. The library's own slice threads sleep at once and are woken by a system call
// for every batch, and so is the caller at the end of it; an MPEG-2 encoder runs two
// batches per picture, and on a virtual machine these wake-ups held the encoding thread
// up so that a DVD-sized source encoded about 15 % slower. The encoder is opened with
// its slice threads as usual (which sets up one slice context per thread); Attach then
// hands its batches to this executor. Each batch's jobs run as they would on the
// library's threads, so the bytes are the same.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct AVCodecContext;

namespace orv {

class TSliceExecutor {
public:
    // Threads: the calling thread and Threads - 1 workers run the jobs (at least 1).
    explicit TSliceExecutor(int Threads);
    ~TSliceExecutor();
    TSliceExecutor(const TSliceExecutor&) = delete;
    TSliceExecutor& operator=(const TSliceExecutor&) = delete;

    // Makes the opened context C run its slice batches here; C must not outlive this.
    void Attach(AVCodecContext* C);
    // Runs Func(C, Arg + i * Size) for i in [0, Count) and waits for all; Ret[i] gets
    // each result when Ret is given.
    int Execute(AVCodecContext* C, int (*Func)(AVCodecContext*, void*), void* Arg, int* Ret, int Count, int Size);
    int Threads() const { return static_cast<int>(Workers_.size()) + 1; }

private:
    using TFunc = int (*)(AVCodecContext*, void*);
    struct TBatch {
        AVCodecContext* Context;
        TFunc Func;
        char* Arg;
        int* Ret;
        int Count;
        int Size;
    };
    void Work();
    // Runs jobs of batch Number while it has unclaimed ones.
    void RunJobs(std::uint32_t Number, const TBatch& B);
    TBatch Load() const;

    // The batch being run, written before its number is published in Ticket_.
    std::atomic<AVCodecContext*> Context_{nullptr};
    std::atomic<TFunc> Func_{nullptr};
    std::atomic<char*> Arg_{nullptr};
    std::atomic<int*> Ret_{nullptr};
    std::atomic<int> Count_{0};
    std::atomic<int> Size_{0};
    // The batch number, its job count and its next unclaimed job: a job is claimed only
    // while its batch is the current one and has jobs left.
    std::atomic<std::uint64_t> Ticket_{0};
    std::atomic<int> Done_{0};
    std::atomic<bool> Stop_{false};
    // Workers that gave up spinning sleep here.
    std::mutex M_;
    std::condition_variable Cv_;
    std::atomic<int> Sleeping_{0};
    std::vector<std::thread> Workers_;
};

}  // namespace orv
