// A burn in a process of its own, for the tests that kill one outright: burns an image file to a
// target image file through the burning library at a low speed, says "writing" on standard
// output at the first progress report, and at the end "end" and the result.
//   hwe_burn_helper TARGET SOURCE
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "hwe/Hwe_Api.h"

namespace {

struct TState {
    std::mutex M;
    std::condition_variable Wake;
    bool Writing = false, Done = false;
    intptr_t Result = -1;
};

int32_t Callback(int32_t, int32_t Code, intptr_t Value, void* User) {
    auto* S = static_cast<TState*>(User);
    std::lock_guard Lock(S->M);
    if (Code == HweWriting && !S->Writing) {
        S->Writing = true;
        std::printf("writing\n");
        std::fflush(stdout);
    }
    if (Code == HweFinished && (Value == HweResOk || Value == HweResFailed) && !S->Done) {
        S->Done = true;
        S->Result = Value;
    }
    S->Wake.notify_all();
    return 0;
}

}  // namespace

int main(int Argc, char** Argv) {
    if (Argc != 3) {
        std::fprintf(stderr, "usage: hwe_burn_helper TARGET SOURCE\n");
        return 2;
    }
    int32_t Handle = 0;
    if (Hwe_Init("", 0, &Handle) != 0)
        return 3;
    TState State;
    Hwe_RegisterCallback(Handle, &Callback, &State);
    Hwe_AddStdioDrive(Handle, Argv[1]);
    Hwe_SetWriter(Handle, Hwe_GetDvdWritersCount(Handle) - 1);
    Hwe_SetDontAutoEject(Handle, -1);
    Hwe_SetReplaceImage(Handle, -1);
    // 1000 kB/s: an image of a few megabytes is still being written when the test kills us.
    Hwe_SetWriteSpeed(Handle, 1000);
    Hwe_StartIsoWriting(Handle, Argv[2]);
    {
        std::unique_lock Lock(State.M);
        State.Wake.wait(Lock, [&] { return State.Done; });
    }
    std::printf("end %ld\n", static_cast<long>(State.Result));
    Hwe_Free(Handle);
    return 0;
}
