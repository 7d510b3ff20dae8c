// The front against a scripted stand-in library: argument and result conversions, the
// write-speed lines, missing entry points, a failing start, and failures inside receivers.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdexcept>

#include "components/C_EngineBase.h"
#include "engine/base/U_Format.h"

using namespace orv;

namespace {

// Points the engine front at the scripted library and opens that library directly as well, so the
// test can reach its HweFake_ controls; Reset clears the fake's log and script before each test,
// and TearDown points the front back at the real library.
class EngineFrontFake : public ::testing::Test {
protected:
    void SetUp() override {
        SetEngineLibraryName(ORV_HWE_FAKE_LIBRARY);
        lib_ = dlopen(ORV_HWE_FAKE_LIBRARY, RTLD_NOW);
        ASSERT_NE(lib_, nullptr) << dlerror();
        Fn<void (*)()>("HweFake_Reset")();
    }
    void TearDown() override {
        if (lib_)
            dlclose(lib_);
        SetEngineLibraryName(ORV_HWE_LIBRARY);
    }
    template <typename T>
    T Fn(const char* Name) {
        return reinterpret_cast<T>(dlsym(lib_, Name));
    }
    std::string Log() { return Fn<const char* (*)()>("HweFake_Log")(); }
    // Makes the fake call the callback that the front registered and returns what that callback
    // answered.
    int32_t Fire(int32_t Code, intptr_t Value) { return Fn<int32_t (*)(int32_t, intptr_t)>("HweFake_Fire")(Code, Value); }
    void* lib_ = nullptr;
};

TEST_F(EngineFrontFake, ConversionsFollowTheLibrarysConventions) {
    {
        TBurningEngine E("writer", 42);
        ASSERT_TRUE(E.Active());
        E.SetDontAutoEject(true);
        E.SetDontAutoEject(false);
        EXPECT_TRUE(E.GetDontAutoEject());  // the library answers 2
        std::string Text;
        // Multiplied by 2048 this gives 4700372992, which the log shows split into a low half of
        // 405405696 and a high half of 1, with a buffer of 1024.
        E.GetSuitableMediaList(2295104, Text);  // 4700372992 bytes: high half 1
        EXPECT_EQ(Text, "DVD-R, DVD+R");       // cut to the length returned
        // Entries the library lacks answer as an inactive engine does.
        EXPECT_EQ(E.GetDvdWritersCount(), -1);
        EXPECT_EQ(E.GetDriveStatus('D'), 10);
        EXPECT_FALSE(E.OpenTray());
    }
    // The log shows true passed as -1 and false as 0.
    EXPECT_EQ(Log(), "Init writer 42\nRegisterCallback\nSetDontAutoEject -1\nSetDontAutoEject 0\n"
                     "GetSuitableMediaList 405405696 1 1024\nFree 7\n");
}

TEST_F(EngineFrontFake, WriteSpeedsStopAtTheFirstZero) {
    const float Speeds[] = {16.0f, 8.0f, 2.4f, 0.0f, 12.0f};
    const uint32_t Values[] = {22160, 11080, 3324, 0, 16620};
    Fn<void (*)(const float*, const uint32_t*, int32_t)>("HweFake_SetSpeeds")(Speeds, Values, 5);
    TBurningEngine E("", 0);
    // The stale line must be replaced, not kept.
    TEngineLines Lines = {{"old", 0}};
    FillWriteSpeeds(&E, &Lines);
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(Lines[0].Text, "x16");
    EXPECT_EQ(Lines[1].Text, "x8");
    EXPECT_EQ(Lines[2].Text, "x2.4");
    // Index 2 is "x2.4", so its paired value 3324 goes to the library.
    SelectWriteSpeed(&E, Lines, 2);
    SelectWriteSpeed(&E, Lines, 3);  // no such line: nothing
    EXPECT_NE(Log().find("SetWriteSpeed 3324\n"), std::string::npos);
    EXPECT_EQ(Log().find("SetWriteSpeed 0"), std::string::npos);
    // Called with no list at all; the test expects it to return without failing.
    FillWriteSpeeds(&E, nullptr);
}

TEST_F(EngineFrontFake, AFailedStartLeavesAnInactiveEngineWithoutCallback) {
    // A non-zero result from Init leaves the engine inactive, and the log then shows no
    // RegisterCallback.
    Fn<void (*)(int32_t)>("HweFake_SetInitResult")(5);
    {
        TBurningEngine E("", 0);
        EXPECT_FALSE(E.Active());
        EXPECT_EQ(EngineLibraryUsers(), 1);  // loaded until the engine goes
        EXPECT_EQ(E.GetMediaStatus(), -1);
    }
    EXPECT_EQ(EngineLibraryUsers(), 0);
    EXPECT_EQ(Log(), "Init  0\n");
}

TEST_F(EngineFrontFake, CallbacksAnswerZeroEvenWhenAReceiverFails) {
    TBurningEngine E("", 0);
    Fn<void (*)(int32_t)>("HweFake_SetMediaStatus")(1);
    int Calls = 0;
    E.SetOnEngineEvent([&](TObject*, int32_t, int32_t) {
        ++Calls;
        throw std::runtime_error("receiver failed");
    });
    // The callback answers 0 even though the receiver throws.
    EXPECT_EQ(Fire(2, 0), 0);
    EXPECT_TRUE(E.MediaReady());
    Fn<void (*)(int32_t)>("HweFake_SetMediaStatus")(5);
    EXPECT_EQ(Fire(2, 0), 0);
    EXPECT_TRUE(E.MediaReady());  // status 5 leaves it
    EXPECT_EQ(Fire(3, 0), 0);
    EXPECT_FALSE(E.MediaReady());
    std::string Got;
    // While a log receiver is set, code 10 messages go to it and not to the event receiver, so
    // Calls only counts the three media events.
    E.OnEngineLog = [&](TObject*, TSeverity, const std::string& Fmt, const TFmtArgs& Args) { Got = Format(Fmt, Args); };
    const char* Message = "Warning: 50% left";
    EXPECT_EQ(Fire(10, reinterpret_cast<intptr_t>(Message)), 0);
    EXPECT_EQ(Got, " 50% left");
    // The text is never a format: "%%", "%s" and "%d" reach the log as they are.
    const char* Formats = "Error: 100%% sure, %s and %d";
    EXPECT_EQ(Fire(10, reinterpret_cast<intptr_t>(Formats)), 0);
    EXPECT_EQ(Got, " 100%% sure, %s and %d");
    EXPECT_EQ(Calls, 3);
}

}  // namespace
