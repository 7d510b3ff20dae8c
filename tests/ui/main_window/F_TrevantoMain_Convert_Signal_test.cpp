// A termination signal (or the remote's terminate) handled at any moment of a conversion: the
// window cancels and waits when the action is busy, and ends at once otherwise. Delivered at
// each step where the main thread runs something (each event processing of the preparing
// steps, each call the worker hands to the main thread, and after the end), the output folder
// is afterwards either gone or a finished disc, never a partial one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/U_OutputFolder.h"
#include "tests/support/RequireTool.h"
#include "tests/ui/main_window/F_TrevantoMain_Convert_TestSupport.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SignalFolderFiles(const std::string& Folder) {
    std::vector<std::string> Names;
    std::error_code Ec;
    for (const auto& E : fs::recursive_directory_iterator(Folder, Ec))
        Names.push_back(fs::relative(E.path(), Folder, Ec).string());
    return Names;
}

// A finished disc: its navigation files are in, no file of a run under way is left.
bool FinishedDisc(const std::string& Folder) {
    const std::string VideoTs = Folder + "/VIDEO_TS/";
    if (!fs::exists(VideoTs + "VIDEO_TS.IFO") || !fs::exists(VideoTs + "VTS_01_0.IFO")) return false;
    return !fs::exists(VideoTs + "Muxer.Tmp") && !fs::exists(VideoTs + OutputFolderLockName);
}

class ConvertSignal : public ::testing::TestWithParam<int> {};

TEST_P(ConvertSignal, LeavesNoPartialFolder) {
    ORV_REQUIRE_TOOL("ffmpeg");
    std::string Why;
    ASSERT_TRUE(ConvertEngineLoaded(&Why)) << Why;
    const std::string First = ConvertClip("sigfirst.mkv", 1.0, &Why);
    ASSERT_FALSE(First.empty()) << Why;
    const std::string Second = ConvertClip("sigsecond.mkv", 1.0, &Why);
    ASSERT_FALSE(Second.empty()) << Why;

    TConvertRig R;
    AddTitleByHand(R.Project, First);
    AddTitleByHand(R.Project, Second);
    const std::string Folder = R.Work() + "/sigfirst";

    // What the window does with the signal at step At: cancel and wait when the conversion is
    // busy; else the program ends at once, with the folder as it is now.
    int Step = 0;
    bool Delivered = false, Cancelled = false;
    bool EndedAtOnce = false, CleanAtExit = false;
    std::vector<std::string> AtExit;
    auto Deliver = [&] {
        if (Delivered || ++Step != GetParam()) return;
        Delivered = true;
        if (R.Action->Busy()) {
            Cancelled = true;
            R.Action->Abort();
            return;
        }
        EndedAtOnce = true;
        CleanAtExit = !fs::exists(Folder) || FinishedDisc(Folder);
        AtExit = SignalFolderFiles(Folder);
    };
    R.Prompts.OnProcessEvents = Deliver;
    R.Loop.BeforeCall = Deliver;

    const bool Started = R.Action->Start(false, 0, false);
    if (Started) {
        ASSERT_TRUE(R.WaitFinished()) << R.LogText();
    }
    if (!Delivered) Deliver();  // after the end: nothing runs any more
    ASSERT_TRUE(Delivered);

    if (EndedAtOnce) {
        EXPECT_TRUE(CleanAtExit) << ::testing::PrintToString(AtExit) << "\n" << R.LogText();
        EXPECT_NE(R.Value(CompletionStatusValue), "converting");
        return;
    }
    ASSERT_TRUE(Cancelled);
    EXPECT_FALSE(R.Action->Busy());
    // The cancel came before the run could end: nothing of it is left, its status is no
    // run under way. A cancel that came with the finish already on its way may leave the
    // finished disc.
    if (fs::exists(Folder)) {
        EXPECT_TRUE(FinishedDisc(Folder)) << ::testing::PrintToString(SignalFolderFiles(Folder)) << "\n"
                                          << R.LogText();
        EXPECT_EQ(R.Value(CompletionStatusValue), "ok");
    } else {
        EXPECT_EQ(R.Value(CompletionStatusValue), "failed") << R.LogText();
        EXPECT_EQ(R.LogCount("User cancellation requested"), 1) << R.LogText();
    }
}

// Steps 1 and 2 are the preparing of the two titles, 3 the start event, then the worker's
// calls (title sets, progress) and the finish; 40 lies after the end.
INSTANTIATE_TEST_SUITE_P(Steps, ConvertSignal, ::testing::Values(1, 2, 3, 4, 5, 6, 8, 12, 40),
                         [](const ::testing::TestParamInfo<int>& I) { return "Step" + std::to_string(I.param); });

}  // namespace
}  // namespace orv::test
