// The burning-engine library's tests: an engine over a libburn pseudo-drive (an image file)
// and what it reported through its callback.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hwe/Hwe_Api.h"

namespace orv::test {

// What the engine reported through its callback.
class TEvents {
public:
    static int32_t Callback(int32_t, int32_t Code, intptr_t Value, void* User) {
        auto* Self = static_cast<TEvents*>(User);
        Self->Record(Code, Value);
        // Outside the lock: what it calls may report again at once.
        if (Self->OnCode)
            Self->OnCode(Code);
        return 0;
    }
    void Record(int32_t Code, intptr_t Value) {
        TEvents* Self = this;
        std::lock_guard Lock(Self->mutex_);
        if (Code == HweMessage)
            Self->Messages.emplace_back(reinterpret_cast<const char*>(Value));
        Self->Codes.emplace_back(Code, Value);
        // A job ends with 16 or 17 (a failure of its own reason comes first).
        if (Code == HweFinished && (Value == HweResFailed || Value == HweResOk)) {
            Self->done_ = true;
            Self->ends_.push_back(static_cast<int32_t>(Value));
        }
        Self->wake_.notify_all();
    }
    // The first result of code 9 (waits for the job's end; -1 when it did not come within two minutes).
    int32_t WaitFinished() {
        std::unique_lock Lock(mutex_);
        if (!wake_.wait_for(Lock, std::chrono::minutes(2), [&] { return done_; }))
            return -1;
        for (const auto& [Code, Value] : Codes)
            if (Code == HweFinished)
                return static_cast<int32_t>(Value);
        return -1;
    }
    // The N-th end of a job since the last Reset (16 or 17; -1 when it did not come within two minutes).
    int32_t WaitEnd(size_t N) {
        std::unique_lock Lock(mutex_);
        if (!wake_.wait_for(Lock, std::chrono::minutes(2), [&] { return ends_.size() >= N; }))
            return -1;
        return ends_[N - 1];
    }
    bool Saw(int32_t Code) {
        std::lock_guard Lock(mutex_);
        for (const auto& C : Codes)
            if (C.first == Code)
                return true;
        return false;
    }
    bool MessageContains(const std::string& Part) {
        std::lock_guard Lock(mutex_);
        for (const auto& M : Messages)
            if (M.find(Part) != std::string::npos)
                return true;
        return false;
    }
    // Every message, one a line.
    std::string AllMessages() {
        std::lock_guard Lock(mutex_);
        std::string All;
        for (const auto& M : Messages) All += M + "\n";
        return All;
    }
    void Reset() {
        std::lock_guard Lock(mutex_);
        Codes.clear();
        Messages.clear();
        done_ = false;
        ends_.clear();
    }
    std::function<void(int32_t)> OnCode;
    std::vector<std::pair<int32_t, intptr_t>> Codes;
    std::vector<std::string> Messages;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::vector<int32_t> ends_;
};

// An image file of Megabytes MiB of Fill bytes (a source for burns of any size); returns Path.
inline std::string MakeFilledImage(const std::string& Path, int Megabytes, char Fill) {
    std::ofstream Out(Path, std::ios::binary);
    const std::string Chunk(1 << 20, Fill);
    for (int I = 0; I < Megabytes; ++I) Out << Chunk;
    return Path;
}

// One engine with a pseudo-drive over Image selected.
struct TEngine {
    int32_t Handle = 0;
    TEvents Events;
    explicit TEngine(const std::string& Image) {
        EXPECT_EQ(Hwe_Init("", 0, &Handle), 0);
        Hwe_RegisterCallback(Handle, &TEvents::Callback, &Events);
        EXPECT_NE(Hwe_AddStdioDrive(Handle, Image.c_str()), 0);
        Hwe_SetWriter(Handle, Hwe_GetDvdWritersCount(Handle) - 1);
    }
    ~TEngine() { Hwe_Free(Handle); }
};

}  // namespace orv::test
