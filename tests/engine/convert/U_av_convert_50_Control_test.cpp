// Pause, resume, priority and abort on a running conversion. The requests are made
// at fixed points of the run (from its own events), so the tests do not depend on
// how fast the machine encodes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/support/AvTestSupport.h"
#include "tests/engine/convert/U_av_convert_50_TestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::convtest;
namespace fs = std::filesystem;

namespace {

// Waits (without a time limit that matters) for a condition another thread sets.
class RunControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::EnsureAvLoaded());
        Conv = MakeConverter(Dir.str(), Rec);
        // Status lines come from the worker, once per written frame; this hook acts
        // at a chosen frame, as a user's click would.
        Conv->OnStatusText = [this](TObject*, const std::string&) {
            const int N = ++Rec.Frames;
            WorkerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
            if (N == PauseAt) Conv->SetPaused(true);
            if (N == AbortAt) Conv->Abort();
        };
    }
    void TearDown() override {
        if (Conv) {
            Conv->Abort();
            Conv->WaitForWorker();
        }
    }
    bool AnyIfo() const {
        for (const auto& E : fs::directory_iterator(Dir.str() + "VIDEO_TS"))
            if (E.path().extension() == ".IFO" || E.path().extension() == ".BUP") return true;
        return false;
    }
    // What is left in the output folder, by name.
    std::vector<std::string> FolderFiles() const { return VideoTsFiles(Dir.str()); }

    test::TempDir Dir;
    TRecorder Rec;
    std::unique_ptr<AvConverter> Conv;
    int PauseAt = -1, AbortAt = -1;
    std::atomic<int> WorkerNice{0};
};

TEST_F(RunControl, PauseHaltsAndResumeFinishes) {
    AddClip(*Conv, Clip("long.mkv"));
    const int ProcessNice = getpriority(PRIO_PROCESS, 0);
    PauseAt = 5;
    Conv->StartThread();
    ASSERT_TRUE(WaitFor([&] { return Conv->WorkerHalted(); })) << Rec.All();
    EXPECT_TRUE(Conv->Paused.load());
    EXPECT_TRUE(Conv->Running.load());
    // Halted: no frame is written while paused.
    const int Frames = Rec.Frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Rec.Frames.load(), Frames);
    EXPECT_TRUE(Conv->WorkerHalted());
    // The priority can change while paused; the worker takes it (lowering needs no privilege).
    Conv->SetPriority(TThreadPriority::Lower);
    Conv->SetPaused(false);
    Conv->WaitForWorker();
    EXPECT_TRUE(Conv->Succeeded.load()) << Rec.All();
    EXPECT_GT(Rec.Frames.load(), Frames);
    EXPECT_EQ(WorkerNice.load(), std::min(19, ProcessNice + NiceValueOf(TThreadPriority::Lower)));
    EXPECT_EQ(Rec.Finishes, 1);
    EXPECT_NEAR(DecodedSeconds(Dir.str() + "VIDEO_TS/VTS_01_1.VOB", "v"), 8.0, 0.1);
    EXPECT_TRUE(fs::exists(Dir.str() + "VIDEO_TS/VIDEO_TS.IFO"));
}

TEST_F(RunControl, AbortEndsTheRunLeavingNoneOfItsFiles) {
    AddClip(*Conv, Clip("long.mkv"));
    AbortAt = 10;
    EXPECT_FALSE(RunOnWorker(*Conv));
    EXPECT_FALSE(Conv->Succeeded.load());
    EXPECT_FALSE(Conv->Running.load());
    EXPECT_EQ(Rec.Starts, 1);
    EXPECT_EQ(Rec.Finishes, 1);
    // Stopped at the next packet: far fewer than the 200 frames of the clip.
    EXPECT_LT(Rec.Frames.load(), 100);
    // No IFO, no partial VOB, no temporary file, no lock.
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{}) << Rec.All();
}

TEST_F(RunControl, AbortReleasesAPausedWorker) {
    AddClip(*Conv, Clip("long.mkv"));
    PauseAt = 5;
    Conv->StartThread();
    ASSERT_TRUE(WaitFor([&] { return Conv->WorkerHalted(); }));
    Conv->Abort();
    Conv->WaitForWorker();
    EXPECT_FALSE(Conv->Succeeded.load());
    EXPECT_FALSE(Conv->Paused.load());
    EXPECT_EQ(Rec.Finishes, 1);
    EXPECT_FALSE(AnyIfo());
}

TEST_F(RunControl, AbortInTheSecondTitleSetRemovesTheFirstTitleSetToo) {
    AddClip(*Conv, Clip("pal.mkv"), "one");
    AddClip(*Conv, Clip("pal.mkv"), "two");
    Conv->OnTitleset = [this](TObject*, int N) {
        if (N == 2) Conv->Abort();
    };
    EXPECT_FALSE(RunOnWorker(*Conv));
    // The first title set was complete, but without navigation files it is no disc.
    EXPECT_TRUE(Rec.Has("I Generated duration")) << Rec.All();
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{}) << Rec.All();
    EXPECT_EQ(Rec.Finishes, 1);
}

TEST_F(RunControl, DriverCanRunAgainAfterAnAbort) {
    AddClip(*Conv, Clip("pal.mkv"));
    AbortAt = 3;
    EXPECT_FALSE(RunOnWorker(*Conv));
    AbortAt = -1;
    // As the convert action does: a reset, the title sets again, a new start.
    Conv->Reset();
    AddClip(*Conv, Clip("pal.mkv"));
    EXPECT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    EXPECT_EQ(Rec.Starts, 2);
    EXPECT_EQ(Rec.Finishes, 2);
    EXPECT_TRUE(fs::exists(Dir.str() + "VIDEO_TS/VIDEO_TS.IFO"));
}

TEST_F(RunControl, DestroyingTheDriverStopsItsWorker) {
    AddClip(*Conv, Clip("long.mkv"));
    PauseAt = 5;
    Conv->StartThread();
    ASSERT_TRUE(WaitFor([&] { return Conv->WorkerHalted(); }));
    Conv.reset();  // aborts, releases the pause and waits for the worker
    EXPECT_EQ(Rec.Finishes, 1);
}

}  // namespace
