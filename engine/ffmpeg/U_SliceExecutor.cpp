#include "engine/ffmpeg/U_SliceExecutor.h"

#include <algorithm>
#include <chrono>

#include "engine/ffmpeg/U_AVCODEC_50.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORV_CPU_RELAX() _mm_pause()
#else
#define ORV_CPU_RELAX() std::this_thread::yield()
#endif

namespace orv {

namespace {

// How long an idle worker spins before it sleeps. Measured on MPEG-2 encoding: 10 to
// 60 us all gave the same speed-up; longer spins only burn processor time, and spins of
// 400 us and more made the conversion slower (they take processors the decoder needs).
constexpr auto SpinTime = std::chrono::microseconds(20);
// Pauses the caller spins for the batch's last jobs before it yields (some 100 us).
constexpr int MaxWaitSpins = 4096;

int ExecuteOnOwner(AVCodecContext* C, int (*Func)(AVCodecContext*, void*), void* Arg, int* Ret, int Count, int Size) {
    return static_cast<TSliceExecutor*>(C->opaque)->Execute(C, Func, Arg, Ret, Count, Size);
}

// A ticket: the batch number (bits 32-63), its job count (16-31) and its next unclaimed
// job (0-15).
constexpr std::uint32_t NumberOf(std::uint64_t Ticket) { return static_cast<std::uint32_t>(Ticket >> 32); }
constexpr std::uint32_t CountOf(std::uint64_t Ticket) { return static_cast<std::uint32_t>(Ticket >> 16) & 0xFFFF; }
constexpr std::uint32_t JobOf(std::uint64_t Ticket) { return static_cast<std::uint32_t>(Ticket) & 0xFFFF; }
constexpr int MaxBatchJobs = 0xFFFF;

}  // namespace

TSliceExecutor::TSliceExecutor(int Threads) {
    const int Workers = std::max(Threads, 1) - 1;
    Workers_.reserve(static_cast<std::size_t>(Workers));
    for (int i = 0; i < Workers; ++i) Workers_.emplace_back([this] { Work(); });
}

TSliceExecutor::~TSliceExecutor() {
    {
        std::lock_guard<std::mutex> G(M_);
        Stop_ = true;
    }
    Cv_.notify_all();
    for (auto& T : Workers_) T.join();
}

void TSliceExecutor::Attach(AVCodecContext* C) {
    C->opaque = this;
    C->execute = ExecuteOnOwner;
}

TSliceExecutor::TBatch TSliceExecutor::Load() const {
    return {Context_.load(std::memory_order_relaxed), Func_.load(std::memory_order_relaxed),
            Arg_.load(std::memory_order_relaxed),     Ret_.load(std::memory_order_relaxed),
            Count_.load(std::memory_order_relaxed),   Size_.load(std::memory_order_relaxed)};
}

void TSliceExecutor::RunJobs(std::uint32_t Number, const TBatch& B) {
    std::uint64_t T = Ticket_.load(std::memory_order_acquire);
    for (;;) {
        // Only a job of this batch that nobody has claimed: while it has one, the batch's
        // fields are those B was read from.
        if (NumberOf(T) != Number || JobOf(T) >= CountOf(T)) return;
        if (!Ticket_.compare_exchange_weak(T, T + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
        const std::uint32_t i = JobOf(T);
        const int R = B.Func(B.Context, B.Arg + static_cast<std::ptrdiff_t>(i) * B.Size);
        if (B.Ret) B.Ret[i] = R;
        Done_.fetch_add(1, std::memory_order_acq_rel);
        T = Ticket_.load(std::memory_order_acquire);
    }
}

int TSliceExecutor::Execute(AVCodecContext* C, int (*Func)(AVCodecContext*, void*), void* Arg, int* Ret, int Count,
                            int Size) {
    if (Count <= 0) return 0;
    const TBatch B{C, Func, static_cast<char*>(Arg), Ret, Count, Size};
    if (Workers_.empty() || Count == 1 || Count > MaxBatchJobs) {
        for (int i = 0; i < Count; ++i) {
            const int R = Func(C, B.Arg + static_cast<std::ptrdiff_t>(i) * Size);
            if (Ret) Ret[i] = R;
        }
        return 0;
    }
    Context_.store(C, std::memory_order_relaxed);
    Func_.store(Func, std::memory_order_relaxed);
    Arg_.store(B.Arg, std::memory_order_relaxed);
    Ret_.store(Ret, std::memory_order_relaxed);
    Count_.store(Count, std::memory_order_relaxed);
    Size_.store(Size, std::memory_order_relaxed);
    Done_.store(0, std::memory_order_relaxed);
    const std::uint32_t Number = NumberOf(Ticket_.load(std::memory_order_relaxed)) + 1;
    // Publishes the batch: a worker that reads this number reads the fields above.
    Ticket_.store(static_cast<std::uint64_t>(Number) << 32 | static_cast<std::uint64_t>(Count) << 16,
                  std::memory_order_release);
    if (Sleeping_.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> G(M_);
        Cv_.notify_all();
    }
    RunJobs(Number, B);
    // The last jobs may still run on workers. A worker that lost its processor (more
    // threads than processors) gets it back sooner when this thread yields.
    for (int Spins = 0; Done_.load(std::memory_order_acquire) < Count; ++Spins) {
        if (Spins < MaxWaitSpins)
            ORV_CPU_RELAX();
        else
            std::this_thread::yield();
    }
    return 0;
}

void TSliceExecutor::Work() {
    std::uint32_t Seen = NumberOf(Ticket_.load(std::memory_order_acquire));
    for (;;) {
        const auto Until = std::chrono::steady_clock::now() + SpinTime;
        int Spins = 0;
        std::uint64_t T = Ticket_.load(std::memory_order_acquire);
        while (NumberOf(T) == Seen && !Stop_.load(std::memory_order_acquire)) {
            ORV_CPU_RELAX();
            if (++Spins % 256 == 0 && std::chrono::steady_clock::now() > Until) {
                std::unique_lock<std::mutex> L(M_);
                Sleeping_.fetch_add(1, std::memory_order_seq_cst);
                Cv_.wait(L, [&] { return NumberOf(Ticket_.load(std::memory_order_seq_cst)) != Seen || Stop_.load(); });
                Sleeping_.fetch_sub(1, std::memory_order_seq_cst);
            }
            T = Ticket_.load(std::memory_order_acquire);
        }
        if (Stop_.load(std::memory_order_acquire)) return;
        Seen = NumberOf(T);
        // The fields belong to batch Seen as long as the ticket still names it; a batch
        // that is already over leaves nothing to claim.
        const TBatch B = Load();
        RunJobs(Seen, B);
    }
}

}  // namespace orv
