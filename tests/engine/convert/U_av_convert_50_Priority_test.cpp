// The conversion priority during a run: a change reaches every thread the run started (the
// worker, its stage threads, the encoder's slice threads and the codec library's own threads),
// and a raise the system refuses is logged once with its reason. The run is paused at a fixed
// frame while the priority changes, so nothing depends on the machine's speed.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/support/AvTestSupport.h"
#include "tests/engine/convert/U_av_convert_50_TestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::convtest;
namespace fs = std::filesystem;

namespace {

std::set<int> ProcessThreads() {
    std::set<int> Tids;
    for (const auto& E : fs::directory_iterator("/proc/self/task")) Tids.insert(std::stoi(E.path().filename()));
    return Tids;
}

int NiceOf(int Tid) {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(Tid));
}

// While it lives, the calling thread may not raise a priority: RLIMIT_NICE allows no raise
// and CAP_SYS_NICE is out of the thread's effective set (it stays permitted and comes back).
class TNoRaise {
public:
    TNoRaise() {
        getrlimit(RLIMIT_NICE, &Saved_);
        struct rlimit None = Saved_;
        None.rlim_cur = 0;
        setrlimit(RLIMIT_NICE, &None);
        Header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &Header_, Caps_) != 0) return;
        __user_cap_data_struct Less[2] = {Caps_[0], Caps_[1]};
        Less[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
        Dropped_ = syscall(SYS_capset, &Header_, Less) == 0;
    }
    ~TNoRaise() {
        if (Dropped_) syscall(SYS_capset, &Header_, Caps_);
        setrlimit(RLIMIT_NICE, &Saved_);
    }

private:
    struct rlimit Saved_ {};
    __user_cap_header_struct Header_{};
    __user_cap_data_struct Caps_[2]{};
    bool Dropped_ = false;
};

bool MayRaise() {
    struct rlimit L {};
    getrlimit(RLIMIT_NICE, &L);
    return geteuid() == 0 || L.rlim_cur >= 20;
}

}  // namespace

TEST(RunPriority, AChangeReachesEveryThreadOfTheRunAndARefusedRaiseIsLoggedOnce) {
    ASSERT_TRUE(test::EnsureAvLoaded());
    test::TempDir Dir;
    TRecorder Rec;
    auto Conv = MakeConverter(Dir.str(), Rec);
    Conv->DecoderThreads = 3;
    Conv->SetEncoderThreads(3);
    Conv->SetSeparateEncoding(true);
    const std::set<int> BeforeClip = ProcessThreads();
    AddClip(*Conv, Clip("long.mkv"));
    EXPECT_EQ(ProcessThreads(), BeforeClip) << "probing left threads running";
    Conv->OnStatusText = [&](TObject*, const std::string&) {
        if (++Rec.Frames == 5) Conv->SetPaused(true);
    };
    const int Base = NiceOf(0);
    const std::set<int> Before = ProcessThreads();
    Conv->StartThread();
    ASSERT_TRUE(WaitFor([&] { return Conv->WorkerHalted(); })) << Rec.All();

    std::vector<int> Run;
    for (int Tid : ProcessThreads())
        if (!Before.count(Tid)) Run.push_back(Tid);
    // The worker, two stage threads, two slice threads and the decoder's threads.
    EXPECT_GE(Run.size(), 6u) << Run.size() << " threads";

    const int Lower = std::min(19, Base + NiceValueOf(TThreadPriority::Lower));
    Conv->SetPriority(TThreadPriority::Lower);
    for (int Tid : Run) EXPECT_EQ(NiceOf(Tid), Lower) << "thread " << Tid;

    {
        TNoRaise Unprivileged;
        Conv->SetPriority(TThreadPriority::Normal);
        Conv->SetPriority(TThreadPriority::Normal);
    }
    for (int Tid : Run) EXPECT_EQ(NiceOf(Tid), Lower) << "thread " << Tid;
    EXPECT_EQ(Rec.Count("W The conversion priority cannot be raised: Permission denied"), 1) << Rec.All();

    if (MayRaise()) {
        Conv->SetPriority(TThreadPriority::Normal);
        for (int Tid : Run) EXPECT_EQ(NiceOf(Tid), Base) << "thread " << Tid;
        EXPECT_EQ(Rec.Count("cannot be raised"), 1);
    }
    Conv->SetPaused(false);
    Conv->WaitForWorker();
    EXPECT_TRUE(Conv->Succeeded.load()) << Rec.All();
}
