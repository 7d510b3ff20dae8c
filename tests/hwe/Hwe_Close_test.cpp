// The end of an engine and of a job: freeing an engine while it writes (from outside and from
// its own callback) aborts and joins the work and no callback comes afterwards; a failure with a
// reason of its own is followed by 16, so every job ends with 16 or 17; the statistics switch is
// only kept (the library imports no network function).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "hwe/Hwe_Api.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

using namespace orv::test;
namespace fs = std::filesystem;

namespace {

struct TRecorder {
    std::mutex M;
    std::condition_variable Wake;
    std::vector<std::pair<int32_t, intptr_t>> Codes;
    std::atomic<int> Calls{0};
    int32_t Handle = 0;
    bool FreeOnWriting = false;
    std::atomic<bool> Freeing{false};  // the callback has taken on the free
    std::atomic<bool> Freed{false};    // Hwe_Free has returned
    std::atomic<int> CallsAfterFree{0};

    static int32_t Callback(int32_t, int32_t Code, intptr_t Value, void* User) {
        auto* R = static_cast<TRecorder*>(User);
        if (R->Freed) ++R->CallsAfterFree;
        ++R->Calls;
        {
            std::lock_guard Lock(R->M);
            R->Codes.emplace_back(Code, Value);
        }
        R->Wake.notify_all();
        if (Code == HweWriting && R->FreeOnWriting && !R->Freeing.exchange(true)) {
            Hwe_Free(R->Handle);  // from inside the callback, on the engine's worker
            // Only now is the handle gone: the test waits for this, not for the start of the free.
            {
                std::lock_guard Lock(R->M);
                R->Freed = true;
            }
            R->Wake.notify_all();
        }
        return 0;
    }
    bool WaitFor(int32_t Code) {
        std::unique_lock Lock(M);
        return Wake.wait_for(Lock, std::chrono::minutes(1), [&] {
            for (const auto& C : Codes)
                if (C.first == Code) return true;
            return false;
        });
    }
    std::vector<intptr_t> Finished() {
        std::lock_guard Lock(M);
        std::vector<intptr_t> Out;
        for (const auto& C : Codes)
            if (C.first == HweFinished) Out.push_back(C.second);
        return Out;
    }
};

// An aborted image may be short or gone.
std::uintmax_t SizeOrZero(const std::string& Path) {
    std::error_code Ec;
    const std::uintmax_t Size = fs::file_size(Path, Ec);
    return Ec ? 0 : Size;
}

std::string BigImage(const TempDir& Dir) {
    const std::string Path = Dir.file("big.iso");
    std::ofstream Out(Path, std::ios::binary);
    const std::string Chunk(1 << 20, 'x');
    for (int I = 0; I < 256; ++I) Out << Chunk;
    return Path;
}

int32_t EngineOver(const std::string& Image, TRecorder& R) {
    int32_t Handle = 0;
    EXPECT_EQ(Hwe_Init("", 0, &Handle), 0);
    R.Handle = Handle;
    Hwe_RegisterCallback(Handle, &TRecorder::Callback, &R);
    EXPECT_NE(Hwe_AddStdioDrive(Handle, Image.c_str()), 0);
    Hwe_SetWriter(Handle, Hwe_GetDvdWritersCount(Handle) - 1);
    // At 16000 kB/s (a file target is held to the speed set) the 256 MiB image takes 16 s to
    // write: the free, however late a loaded machine lets it come, meets a write under way,
    // never a finished one (at full speed it was a race with the disk).
    Hwe_SetWriteSpeed(Handle, 16000);
    return Handle;
}

TEST(HweClose, FreeWhileWritingAbortsJoinsAndCallsBackNoMore) {
    TempDir Dir;
    const std::string Source = BigImage(Dir);
    TRecorder R;
    const int32_t Handle = EngineOver(Dir.file("target.iso"), R);
    Hwe_StartIsoWriting(Handle, Source.c_str());
    ASSERT_TRUE(R.WaitFor(HweWriting));
    Hwe_Free(Handle);
    const int After = R.Calls.load();
    // The worker has been joined: whatever it would still report never comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(R.Calls.load(), After);
    EXPECT_LT(SizeOrZero(Dir.file("target.iso")), fs::file_size(Source));
    EXPECT_EQ(Hwe_GetWriteStatus(Handle), -1);  // the handle is gone
}

TEST(HweClose, FreeFromInsideTheWorkersCallbackEndsTheWork) {
    TempDir Dir;
    const std::string Source = BigImage(Dir);
    TRecorder R;
    R.FreeOnWriting = true;
    const int32_t Handle = EngineOver(Dir.file("target.iso"), R);
    Hwe_StartIsoWriting(Handle, Source.c_str());
    ASSERT_TRUE(R.WaitFor(HweWriting));
    {
        std::unique_lock Lock(R.M);
        ASSERT_TRUE(R.Wake.wait_for(Lock, std::chrono::minutes(1), [&] { return R.Freed.load(); }));
    }
    EXPECT_EQ(Hwe_GetDvdWritersCount(Handle), -1);  // the handle is gone once the free returned
    // Later engines reap the freed one (joining its worker).
    for (int I = 0; I < 2; ++I) {
        int32_t Other = 0;
        ASSERT_EQ(Hwe_Init("", 0, &Other), 0);
        Hwe_Free(Other);
    }
    EXPECT_EQ(R.CallsAfterFree.load(), 0);
    EXPECT_LT(SizeOrZero(Dir.file("target.iso")), fs::file_size(Source));
}

TEST(HweClose, AFailureWithItsOwnReasonIsFollowedBy16) {
    TempDir Dir;
    TRecorder R;
    const int32_t Handle = EngineOver(Dir.file("target.iso"), R);
    Hwe_StartIsoWriting(Handle, Dir.file("missing.iso").c_str());
    ASSERT_TRUE(R.WaitFor(HweFinished));
    // The second result follows the first on the same worker; wait for the worker to end.
    Hwe_Free(Handle);
    EXPECT_EQ(R.Finished(), (std::vector<intptr_t>{HweResNoAccess, HweResFailed}));
}

TEST(HweClose, StatisticsAreOnlyKept) {
    int32_t Handle = 0;
    ASSERT_EQ(Hwe_Init("", 0, &Handle), 0);
    EXPECT_EQ(Hwe_GetSendWebStats(Handle), 0);
    Hwe_SetSendWebStats(Handle, -1);
    EXPECT_NE(Hwe_GetSendWebStats(Handle), 0);
    Hwe_Free(Handle);
    ORV_REQUIRE_TOOL("nm");
    const TToolRun Nm = RunProgram({"nm", "-D", "--undefined-only", ORV_HWE_LIBRARY});
    ASSERT_EQ(Nm.ExitCode, 0) << Nm.Err;
    for (const char* Net : {" socket", " connect", " getaddrinfo", " sendto", " curl_"})
        EXPECT_EQ(Nm.Out.find(Net), std::string::npos) << Net;
}

}  // namespace
