// A pause in the middle of a conversion leaves no trace on the disc: the folder of a
// paused and resumed run is byte for byte the folder of an uninterrupted one, also when
// scaling and encoding run on threads of their own (the pause halts them too). (Pausing,
// resuming and aborting as such are tested with the driver.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::e2e;

namespace {

// Separate: scaling and encoding on threads of their own, which finish what they were
// handed before the run halts.
class PausedConversion : public testing::TestWithParam<bool> {};

TEST_P(PausedConversion, WritesTheSameFolderAsAnUninterruptedOne) {
    const bool Separate = GetParam();
    std::string Msg;
    ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;

    TConversion Straight;
    Straight.AddInput(*Straight.AddTitle("long"), Clip("long.mkv"));
    ASSERT_TRUE(Straight.Run()) << Straight.Log();

    // The worker waits in its status event of frame 40 while the main thread pauses it.
    TConversion Paused;
    Paused.Driver().SetSeparateEncoding(Separate);
    Paused.AddInput(*Paused.AddTitle("long"), Clip("long.mkv"));
    Paused.Start(40);
    Paused.WaitHeld();
    ASSERT_EQ(Paused.Frames(), 40) << Paused.Log();
    Paused.Driver().SetPaused(true);
    Paused.Release();
    bool Halted = false;
    for (int i = 0; i < 3000 && !Halted; ++i) {
        Halted = Paused.Driver().WorkerHalted();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(Halted) << Paused.Log();
    const int Frames = Paused.Frames();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Paused.Frames(), Frames);
    EXPECT_EQ(Paused.Finishes(), 0);
    if (!Separate) {
        EXPECT_LE(Frames, 42);
    }
    Paused.Driver().SetPaused(false);
    Paused.WaitFinished();
    ASSERT_TRUE(Paused.Driver().Succeeded.load()) << Paused.Log();

    const std::vector<std::string> Files = {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP",
                                            "VTS_01_1.VOB"};
    for (const std::string& F : Files) {
        const std::string A = test::ReadFile(Straight.VideoTs() + F), B = test::ReadFile(Paused.VideoTs() + F);
        EXPECT_FALSE(A.empty()) << F;
        EXPECT_TRUE(A == B) << F << " differs after a pause (" << A.size() << " and " << B.size() << " bytes)";
    }
    EXPECT_EQ(Straight.FilesIn(".VOB"), Paused.FilesIn(".VOB"));
    EXPECT_EQ(DvdreadComplaints(Paused.Root(), 1), "");
}

INSTANTIATE_TEST_SUITE_P(Encoding, PausedConversion, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& I) {
                             return std::string(I.param ? "SeparateEncoding" : "ConversionThreadAlone");
                         });

}  // namespace
