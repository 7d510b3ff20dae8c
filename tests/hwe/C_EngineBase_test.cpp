// The burning-engine front over the library loaded at run time: the inactive engine
// without it, the shared library count, message severities, and events brought through
// the executor to the thread that runs its queue.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "components/C_EngineBase.h"
#include "engine/base/U_Format.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// Runs each test with the library found at its built path (or a missing one).
struct TLibraryName {
    explicit TLibraryName(const std::string& Name) { SetEngineLibraryName(Name); }
    ~TLibraryName() { SetEngineLibraryName(ORV_HWE_LIBRARY); }
};

TEST(EngineFront, WithoutTheLibraryEveryOperationGivesItsInactiveResult) {
    // A path that cannot load, so the front runs with no library at all.
    TLibraryName Missing("/nonexistent/libkvu_hwe.so");
    TBurningEngine E("", 0);
    EXPECT_FALSE(E.Active());
    EXPECT_EQ(EngineLibraryUsers(), 0);
    EXPECT_EQ(E.GetDvdWritersCount(), -1);
    EXPECT_EQ(E.GetMediaStatus(), -1);
    EXPECT_EQ(E.EmptyMediaSize(), 0);
    EXPECT_EQ(E.GetDriveStatus('D'), 10);
    EXPECT_FALSE(E.CloseTray());
    EXPECT_EQ(E.GetWriterDosDevice(0), 0);
    EXPECT_EQ(E.DmaEnabled(1), -1);
    // A stale list must come back empty, while a string output such as Name is left untouched.
    TEngineLines Lines = {{"old", 1}};
    E.ListWriters(Lines);
    EXPECT_TRUE(Lines.empty());
    std::string Name = "kept";
    E.GetDeviceName('D', Name);
    EXPECT_EQ(Name, "kept");
    E.StartWriting("/tmp", "X");  // nothing happens, nothing raised
    E.AbortWrite();
}

TEST(EngineFront, TwoEnginesLoadTheLibraryOnceAndListTheImageDrive) {
    TempDir Dir;
    const std::string Image = Dir.file("disc.iso");
    ::setenv("KVU_HWE_STDIO_DRIVES", Image.c_str(), 1);
    auto First = std::make_unique<TBurningEngine>("", 0);
    ::unsetenv("KVU_HWE_STDIO_DRIVES");
    ASSERT_TRUE(First->Active());
    TBurningEngine Second("", 0);
    EXPECT_EQ(EngineLibraryUsers(), 2);

    TEngineLines Lines;
    First->ListWriters(Lines);
    ASSERT_FALSE(Lines.empty());
    EXPECT_NE(Lines.back().Text.find("disc.iso"), std::string::npos);
    const char Letter = static_cast<char>(Lines.back().Object);
    // Drive letters run from D in list order, so with two lines the image drive, which is last,
    // gets 'E'.
    EXPECT_EQ(Letter, 'D' + static_cast<int>(Lines.size()) - 1);
    TEngineLines Devices;
    First->ListDevices(Devices);
    ASSERT_EQ(Devices.size(), Lines.size());
    EXPECT_EQ(Devices.back().Object, Letter);

    First.reset();
    EXPECT_EQ(EngineLibraryUsers(), 1);
    // After First is gone the library stays loaded for Second, which still works.
    EXPECT_GE(Second.GetDvdWritersCount(), 0);
    std::string Text;
    Second.GetSuitableMediaList(2295104, Text);
    EXPECT_NE(Text.find("DVD+R"), std::string::npos);
}

TEST(EngineFront, MessagesReachTheLogWithTheSeverityTheirBeginningGives) {
    TBurningEngine E("", 0);
    struct TGot {
        TSeverity Severity;
        std::string Fmt;
        size_t Args;
    };
    std::vector<TGot> Got;
    // The text travels as the one argument of "%s", never as a format of its own.
    E.OnEngineLog = [&](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
        // Any format other than "%s" is recorded visibly, so a message passed as its own format
        // would fail the comparison.
        Got.push_back({S, Fmt == "%s" ? Format(Fmt, Args) : "format " + Fmt, Args.size()});
    };
    std::vector<std::pair<int32_t, int32_t>> Events;
    E.SetOnEngineEvent([&](TObject*, int32_t Code, int32_t Value) { Events.emplace_back(Code, Value); });
    const struct {
        std::string Text;
        TSeverity Severity;
        std::string Passed;
    } Cases[] = {
        {"Error: disc full", EVT_ERROR, " disc full"},       {"Warning: slow", EVT_WARNING, " slow"},
        {"Info: ready", EVT_INFO, " ready"},                 {"Critical error: laser", EVT_CRITICAL, "error: laser"},
        {"Warn: odd", EVT_INFO, "Warn: odd"},                {"100%% done %s", EVT_INFO, "100%% done %s"},
        {"error: lower case", EVT_INFO, "error: lower case"},
    };
    for (const auto& C : Cases) {
        Got.clear();
        E.HandleEngineEvent(10, 0, C.Text);
        ASSERT_EQ(Got.size(), 1u) << C.Text;
        EXPECT_EQ(Got[0].Severity, C.Severity) << C.Text;
        EXPECT_EQ(Got[0].Fmt, C.Passed);
        EXPECT_EQ(Got[0].Args, 1u);
    }
    EXPECT_TRUE(Events.empty());
    // With no log receiver, code 10 goes to the event receiver like any other event.
    E.OnEngineLog = nullptr;
    E.HandleEngineEvent(10, 0, "Info: x");
    E.HandleEngineEvent(7, 1234, "");
    EXPECT_EQ(Events, (std::vector<std::pair<int32_t, int32_t>>{{10, 0}, {7, 1234}}));
}

TEST(EngineFront, MediaReadyFollowsTheMediaEvents) {
    TempDir Dir;
    TBurningEngine E("", 0);
    EXPECT_FALSE(E.MediaReady());
    E.HandleEngineEvent(2, 0, "");  // no writer chosen: status -1 leaves it
    EXPECT_FALSE(E.MediaReady());
    ::setenv("KVU_HWE_STDIO_DRIVES", Dir.file("blank.iso").c_str(), 1);
    TBurningEngine WithDrive("", 0);
    ::unsetenv("KVU_HWE_STDIO_DRIVES");
    // The last writer is the image drive, and choosing it brings its media event.
    WithDrive.SetWriter(WithDrive.GetDvdWritersCount() - 1);
    EXPECT_TRUE(WithDrive.MediaReady());  // the writer's media came as code 2, status 0
    WithDrive.HandleEngineEvent(3, 0, "");
    EXPECT_FALSE(WithDrive.MediaReady());
}

TEST(EngineFront, EventsArriveOnlyThroughTheExecutorAndNotAfterTheEngineIsGone) {
    TempDir Dir;
    std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Queue;
    // Queues each task instead of running it, so events run only when the test loop below pops
    // them on this thread.
    TEngineExecutor Executor = [&](std::function<void()> Task) {
        std::lock_guard Lock(Mutex);
        Queue.push_back(std::move(Task));
        Wake.notify_all();
    };
    WriteFile(Dir.file("src/a.txt"), "abc");
    ::setenv("KVU_HWE_STDIO_DRIVES", Dir.file("out.iso").c_str(), 1);
    auto E = std::make_unique<TBurningEngine>("", 0, Executor);
    ::unsetenv("KVU_HWE_STDIO_DRIVES");
    std::vector<std::pair<int32_t, int32_t>> Events;
    const auto Caller = std::this_thread::get_id();
    bool OtherThread = false;
    E->SetOnEngineEvent([&](TObject*, int32_t Code, int32_t Value) {
        OtherThread = OtherThread || std::this_thread::get_id() != Caller;
        Events.emplace_back(Code, Value);
    });
    E->SetWriter(E->GetDvdWritersCount() - 1);
    EXPECT_FALSE(E->MediaReady());  // queued, not yet run
    E->SetDontAutoEject(true);  // the written disc stays, ready
    E->StartDataWriting(Dir.file("src"), "D");
    bool Finished = false;
    // Runs queued tasks until an event with code 9 has been delivered, waiting at most one minute
    // for each task.
    while (!Finished) {
        std::unique_lock Lock(Mutex);
        ASSERT_TRUE(Wake.wait_for(Lock, std::chrono::minutes(1), [&] { return !Queue.empty(); }));
        auto Task = std::move(Queue.front());
        Queue.pop_front();
        Lock.unlock();
        Task();
        Finished = !Events.empty() && Events.back().first == 9;
    }
    EXPECT_FALSE(OtherThread);
    EXPECT_EQ(Events.back().second, 17);
    EXPECT_TRUE(E->MediaReady());

    // An event still queued when the engine goes is dropped.
    E->SetWriter(0);
    E.reset();
    const size_t Before = Events.size();
    // Runs the leftover tasks after the engine is gone; none of them may reach the receiver.
    std::lock_guard Lock(Mutex);
    for (auto& Task : Queue)
        Task();
    EXPECT_EQ(Events.size(), Before);
}

TEST(EngineFront, MediaProfileNames) {
    EXPECT_EQ(MediaProfileName(0x1B), "DVD+R");
    EXPECT_EQ(MediaProfileName(0x0015), "Dual Layer DVD-R Sequential");
    // 0x10043 keeps only its low 16 bits, 0x0043.
    EXPECT_EQ(MediaProfileName(0x10043), "BD-RE");  // only the low 16 bits count
    EXPECT_EQ(MediaProfileName(0), "");
    EXPECT_EQ(MediaProfileName(0xFFFF), "");
}

}  // namespace
