// A close request by remote control while an unattended run burns: the burn is ended without a
// question and the window closes, the job counts as failed, and the image is neither left half
// made nor in place. The image is built by a stand-in genisoimage that waits until it is
// killed, so the request always finds the burn under way.
#include <QAction>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/gui/remote/F_TrevantoMain_Remote_TestBus.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/gui/ProgramRunSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"
#include "ui/remote/F_TrevantoMain_RemoteClient.h"
#include "ui/remote/F_TrevantoMain_Remote_Rules.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TWindowFixture;
using test::WaitFor;

// The environment of one burn: the image-file drive, and genisoimage behind a stand-in whose
// image pass writes its process id to Started and waits.
class TWaitingImageBuild {
public:
    TWaitingImageBuild(const test::TempDir& Dir, const std::string& Image) : Started(Dir.file("genisoimage.pid")) {
        const std::string Bin = Dir.file("bin");
        test::WriteWaitingImageBuilder(Bin, test::FindOnPath("genisoimage"), Started);
        OldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (Bin + ":" + OldPath_).c_str(), 1);
        setenv("KVU_HWE_STDIO_DRIVES", Image.c_str(), 1);
    }
    ~TWaitingImageBuild() {
        setenv("PATH", OldPath_.c_str(), 1);
        unsetenv("KVU_HWE_STDIO_DRIVES");
    }
    pid_t Pid() const {
        std::error_code Ec;
        return fs::exists(Started, Ec) ? static_cast<pid_t>(std::stol(test::ReadFile(Started))) : 0;
    }
    const std::string Started;

private:
    std::string OldPath_;
};

class MainWindowBurnRemote : public test::TPrivateBusTest {
protected:
    void SetUp() override {
        test::TPrivateBusTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        F.Remote = true;
        F.SessionBus = Bus->Connect();
        F.SystemBus = test::NoBus();
    }
    TWindowFixture F;
};

TEST_F(MainWindowBurnRemote, ARemoteCloseDuringAnUnattendedBurnEndsTheBurnAndTheWindow) {
    for (const char* Tool : {"ffmpeg", "genisoimage"}) ORV_REQUIRE_TOOL(Tool);
    F.ConversionSettings();
    F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Burn_On_Dvd",
                        TRegValue::String("TRUE"));
    const std::string Film = test::Clip(F, 1);
    const std::string Image = F.Dir.file("disc.iso");
    TWaitingImageBuild Build(F.Dir, Image);
    auto W = F.Make({"-auto", "TRUE", "-overwrite", "TRUE", "-close", Film});
    W->Burn().EngineLibrary = ORV_HWE_LIBRARY;
    W->Burn().PowerOff = [](std::string&) { return true; };
    W->show();
    ASSERT_TRUE(W->Startup());
    ASSERT_TRUE(W->RemoteControl() && W->RemoteControl()->Active());
    ASSERT_TRUE(WaitFor([&] { return Build.Pid() > 0 && W->Burning(); }, 120000)) << "the burn did not start";
    const pid_t Genisoimage = Build.Pid();

    const TRemoteSendResult Sent =
        test::OnThread([&] { return SendRemoteMessage(Client, 0, RemoteWParam(0, 1), RC_CLOSE); });
    EXPECT_TRUE(Sent.Taken) << Sent.Error;
    ASSERT_TRUE(WaitFor([&] { return !W->isVisible(); }, 60000));
    // No question was asked (an unattended run would answer it No and go on).
    for (const auto& Box : F.Prompts.Boxes) EXPECT_FALSE(Box.IsQuestion) << Box.Text;
    EXPECT_EQ(F.Value("Completion_Status"), "failed");
    EXPECT_EQ(W->ExitCode(), 1);
    // The window's end ends the engine's work: the image build is stopped, no image is left.
    W.reset();
    EXPECT_NE(::kill(Genisoimage, 0), 0);
    EXPECT_FALSE(fs::exists(Image));
}

}  // namespace
}  // namespace orv
