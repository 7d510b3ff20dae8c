// Media events from two threads: a poll's report overtaken by a writer choice's report is
// followed by one that describes the media as it is, so a receiver is never left with a stale
// "no media".
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hwe/Hwe_Api.h"
#include "tests/support/TempDir.h"

using namespace orv::test;

namespace {

// Records the media events; the first "no media" from another thread than the test's is held
// in the callback until Release.
struct TMediaRecorder {
    std::mutex M;
    std::condition_variable Wake;
    std::vector<int32_t> Codes;
    std::thread::id TestThread = std::this_thread::get_id();
    bool Holding = false, Held = false, Released = false;

    static int32_t Callback(int32_t, int32_t Code, intptr_t, void* User) {
        auto* R = static_cast<TMediaRecorder*>(User);
        if (Code != HweMediaChanged && Code != HweNoMedia) return 0;
        std::unique_lock Lock(R->M);
        R->Codes.push_back(Code);
        if (Code == HweNoMedia && !R->Held && std::this_thread::get_id() != R->TestThread) {
            R->Held = R->Holding = true;
            R->Wake.notify_all();
            R->Wake.wait(Lock, [&] { return R->Released; });
            R->Holding = false;
        }
        R->Wake.notify_all();
        return 0;
    }
    template <class TPred>
    bool WaitFor(TPred Pred) {
        std::unique_lock Lock(M);
        return Wake.wait_for(Lock, std::chrono::seconds(30), Pred);
    }
};

}  // namespace

TEST(HweMedia, APollReportOvertakenByTheWritersReportIsFollowedByTheMediaAsItIs) {
    TempDir Dir;
    TMediaRecorder R;
    int32_t Handle = 0;
    ASSERT_EQ(Hwe_Init("", 0, &Handle), 0);
    Hwe_RegisterCallback(Handle, &TMediaRecorder::Callback, &R);
    ASSERT_NE(Hwe_AddStdioDrive(Handle, Dir.file("blank.iso").c_str()), 0);
    // No drive is taken yet: the poll reports "no media" and is held on its way.
    Hwe_SetEnablePolling(Handle, -1);
    ASSERT_TRUE(R.WaitFor([&] { return R.Holding; }));
    // Meanwhile the writer is chosen: its report (a blank image) reaches the receiver first.
    Hwe_SetWriter(Handle, Hwe_GetDvdWritersCount(Handle) - 1);
    size_t AtRelease = 0;
    {
        std::lock_guard Lock(R.M);
        ASSERT_EQ(R.Codes.back(), HweMediaChanged);
        AtRelease = R.Codes.size();
        R.Released = true;
    }
    R.Wake.notify_all();
    // The held "no media" arrives last; the media as it is must follow it.
    const bool Followed = R.WaitFor([&] {
        for (size_t I = AtRelease; I < R.Codes.size(); ++I)
            if (R.Codes[I] == HweMediaChanged) return true;
        return false;
    });
    Hwe_SetEnablePolling(Handle, 0);
    Hwe_Free(Handle);
    EXPECT_TRUE(Followed);
    EXPECT_EQ(R.Codes.back(), HweMediaChanged);
}
