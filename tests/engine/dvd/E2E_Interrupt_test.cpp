// dvdconvert interrupted during a run: Ctrl-C, SIGTERM or SIGHUP (its terminal gone) aborts it, which removes
// its files and the folders it made, prints "interrupted" and exits with 130; a killed run cannot clean up, but
// it leaves no disc behind either, since an earlier disc's IFO files went first.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/U_OutputFolder.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/E2E_ToolProcess.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

class InterruptedTool : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    }
    std::string Root() const { return Dir.path().string() + "/disc"; }
    std::string VideoTs() const { return Root() + "/VIDEO_TS/"; }
    test::TempDir Dir;
};

TEST_P(InterruptedTool, AbortsRemovesItsFilesAndExitsWith130) {
    const std::string Clip = e2e::Clip("long.mkv");
    TToolProcess Tool({DvdconvertPath(), "--no-menu", "-o", Root(), Clip});
    ASSERT_TRUE(Tool.Started());
    ASSERT_TRUE(Tool.WaitForOutput("Encoding frame 10 ")) << Tool.Output();
    Tool.Signal(GetParam());
    EXPECT_EQ(Tool.Wait(), 130) << Tool.Output();
    const std::string Out = Tool.Output();
    EXPECT_NE(Out.find("\ninterrupted\n"), std::string::npos) << Out;
    EXPECT_EQ(Out.find("Conversion failed"), std::string::npos) << Out;
    EXPECT_EQ(Out.find("Progress 100%"), std::string::npos) << Out;
    // The folders the run made (the disc folder, its VIDEO_TS and AUDIO_TS) are gone as well.
    EXPECT_FALSE(fs::exists(Root())) << (fs::exists(VideoTs()) ? FolderEntries(VideoTs()).size() : 0) << Out;
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedTool, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& I) {
                             return I.param == SIGINT ? std::string("CtrlC")
                                    : I.param == SIGHUP ? std::string("Hangup")
                                                        : std::string("Term");
                         });

TEST(KilledTool, RunOverAnOldDiscLeavesNoDisc) {
    if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    const test::TempDir Dir;
    const std::string Root = Dir.file("disc"), VideoTs = Root + "/VIDEO_TS/";
    const test::TToolResult Old = test::RunTool({DvdconvertPath(), "--no-menu", "-o", Root, Clip("pal.mkv"), Clip("ntsc.mkv")});
    ASSERT_EQ(Old.ExitCode, 0) << Old.Out << Old.Err;
    test::WriteFile(VideoTs + "notes.txt", "mine");
    std::string Error;
    ASSERT_EQ(LsdvdTitles(Root, &Error).size(), 2u) << Error;

    TToolProcess Tool({DvdconvertPath(), "--no-menu", "-o", Root, Clip("long.mkv")});
    ASSERT_TRUE(Tool.Started());
    ASSERT_TRUE(Tool.WaitForOutput("Encoding frame 10 ")) << Tool.Output();
    Tool.Signal(SIGKILL);
    EXPECT_EQ(Tool.Wait(), 128 + SIGKILL);

    EXPECT_TRUE(LsdvdTitles(Root, &Error).empty());
    bool VmgOpens = true;
    DvdreadComplaints(Root, 0, &VmgOpens);
    EXPECT_FALSE(VmgOpens);
    // What the killed run left: its partial VOB and temporary files, no IFO or BUP.
    for (const std::string& Name : FolderEntries(VideoTs)) EXPECT_FALSE(IsNavigationFileName(Name)) << Name;
    EXPECT_EQ(test::ReadFile(VideoTs + "notes.txt"), "mine");
}

}  // namespace
