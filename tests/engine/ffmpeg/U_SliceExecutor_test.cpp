// The encoder's slice executor: every job of a batch runs exactly once with its result
// stored, batch after batch; workers that went to sleep wake for the next batch; an
// attached context runs its batches there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_SliceExecutor.h"
#include "tests/support/AvTestSupport.h"

using namespace orv;

namespace {

struct TJob {
    std::atomic<int> Runs{0};
    int Value = 0;
};

int RunJob(AVCodecContext*, void* Arg) {
    auto* J = *static_cast<TJob**>(Arg);
    J->Runs.fetch_add(1);
    return J->Value;
}

// One batch of Count jobs; true when each ran once and returned its own value.
bool RunBatch(TSliceExecutor& E, int Count, int Salt) {
    std::vector<TJob> Jobs(static_cast<std::size_t>(Count));
    std::vector<TJob*> Args;
    for (int i = 0; i < Count; ++i) {
        Jobs[static_cast<std::size_t>(i)].Value = i * 7 + Salt;
        Args.push_back(&Jobs[static_cast<std::size_t>(i)]);
    }
    std::vector<int> Ret(static_cast<std::size_t>(Count), -1);
    E.Execute(nullptr, RunJob, Args.data(), Ret.data(), Count, sizeof(TJob*));
    for (int i = 0; i < Count; ++i)
        if (Jobs[static_cast<std::size_t>(i)].Runs.load() != 1 || Ret[static_cast<std::size_t>(i)] != i * 7 + Salt)
            return false;
    return true;
}

TEST(SliceExecutor, EveryJobRunsOnceBatchAfterBatch) {
    for (int Threads : {1, 2, 4, 8}) {
        TSliceExecutor E(Threads);
        EXPECT_EQ(E.Threads(), Threads);
        for (int Batch = 0; Batch < 3000; ++Batch) {
            const int Count = 1 + (Batch * 13) % 40;  // fewer and more jobs than threads
            ASSERT_TRUE(RunBatch(E, Count, Batch)) << Threads << " threads, batch " << Batch;
        }
    }
}

TEST(SliceExecutor, SleepingWorkersWakeForTheNextBatch) {
    TSliceExecutor E(4);
    for (int Batch = 0; Batch < 20; ++Batch) {
        ASSERT_TRUE(RunBatch(E, 16, Batch));
        std::this_thread::sleep_for(std::chrono::milliseconds(3));  // well past the spin time
    }
}

int SlowJob(AVCodecContext*, void* Arg) {
    auto* Seen = *static_cast<std::pair<std::mutex, std::set<std::thread::id>>**>(Arg);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard<std::mutex> G(Seen->first);
    Seen->second.insert(std::this_thread::get_id());
    return 0;
}

TEST(SliceExecutor, AnAttachedContextRunsItsBatchesOnTheExecutorsThreads) {
    ASSERT_TRUE(test::EnsureAvLoaded());
    AVCodecContext* C = AvCodec.avcodec_alloc_context3(nullptr);
    ASSERT_NE(C, nullptr);
    {
        TSliceExecutor E(4);
        const auto LibraryExecute = C->execute;
        E.Attach(C);
        EXPECT_NE(C->execute, LibraryExecute);
        EXPECT_EQ(C->opaque, &E);
        std::pair<std::mutex, std::set<std::thread::id>> Seen;
        std::vector<decltype(&Seen)> Args(32, &Seen);
        std::vector<int> Ret(32, -1);
        EXPECT_EQ(C->execute(C, SlowJob, Args.data(), Ret.data(), 32, sizeof(Args[0])), 0);
        EXPECT_EQ(Ret, std::vector<int>(32, 0));
        // The caller and at most three workers (how many take part depends on the load).
        EXPECT_GE(Seen.second.size(), 1u);
        EXPECT_LE(Seen.second.size(), 4u);
    }
    AvCodec.avcodec_free_context(&C);
}

}  // namespace
