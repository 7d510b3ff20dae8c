// A write started at once after an aborted one, by the same engine to the same target: it
// either writes the image, whole, or ends as failed; never "ok" with an empty target. The
// abort comes at the first progress event (from the callback, as a user's Cancel may) and at
// the start, and the second write follows at once (from the callback that reports the end,
// and from the test's thread once the end came).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "hwe/Hwe_Api.h"
#include "tests/hwe/HweTestEngine.h"
#include "tests/support/TempDir.h"

using namespace orv::test;
namespace fs = std::filesystem;

namespace {

TEST(HweAbortThenWrite, AWriteRightAfterAnAbortWritesTheImageOrSaysItFailed) {
    struct TCase {
        const char* What;
        int32_t AbortOn;      // the code whose first report aborts the write
        bool FromCallback;    // the second write starts inside the callback that reports the end
    };
    const TCase Cases[] = {
        {"abort at the first progress, write from the test", HweWriting, false},
        {"abort at the first progress, write from the end's callback", HweWriting, true},
        {"abort at the start, write from the test", HweWriteStarted, false},
        {"abort at the start, write from the end's callback", HweWriteStarted, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TempDir Dir;
        const std::string First = MakeFilledImage(Dir.file("first.iso"), 64, 'a');
        const std::string Second = MakeFilledImage(Dir.file("second.iso"), 8, 'b');
        const std::string Target = Dir.file("target.iso");
        std::atomic<bool> Aborted{false}, Restarted{false};  // outlive the engine's callbacks
        TEngine E(Target);
        Hwe_SetDontAutoEject(E.Handle, -1);
        // At 16000 kB/s (a file target is held to the speed set) the first image takes 4 s: its
        // first progress report, however late a loaded machine sends it, meets a write under way.
        Hwe_SetWriteSpeed(E.Handle, 16000);
        const int32_t Handle = E.Handle;
        E.Events.OnCode = [&, Handle](int32_t Code) {
            if (Code == C.AbortOn && !Aborted.exchange(true)) Hwe_AbortWrite(Handle);
            // The end of the aborted job starts the next one on the engine's own thread.
            if (C.FromCallback && Code == HweFinished && Aborted && !Restarted.exchange(true)) {
                Hwe_SetWriteSpeed(Handle, 0);
                Hwe_StartIsoWriting(Handle, Second.c_str());
            }
        };
        Hwe_StartIsoWriting(Handle, First.c_str());
        ASSERT_EQ(E.Events.WaitFinished(), HweResFailed) << E.Events.AllMessages();
        EXPECT_TRUE(Aborted);
        if (!C.FromCallback) {
            E.Events.Reset();
            Hwe_SetWriteSpeed(Handle, 0);
            Hwe_StartIsoWriting(Handle, Second.c_str());
        }
        const int32_t Result = C.FromCallback ? E.Events.WaitEnd(2) : E.Events.WaitFinished();
        const std::string Messages = E.Events.AllMessages();
        EXPECT_EQ(Messages.find("still going on"), std::string::npos) << Messages;
        if (Result == HweResOk) {
            const std::string Written = ReadFile(Target), Expected = ReadFile(Second);
            ASSERT_GE(Written.size(), Expected.size()) << Messages;
            EXPECT_EQ(Written.substr(0, Expected.size()), Expected);
        } else {
            EXPECT_EQ(Result, HweResFailed) << Messages;
        }
        // In one run at a time nothing keeps the drive: the write is made.
        EXPECT_EQ(Result, HweResOk) << Messages;
    }
}

}  // namespace
