// The window's burn flow against the scripted stand-in library: what each engine event shows,
// a failure of the engine's own followed by 16 ends the job once, deleting the burned folder
// after 17, and closing the window while it burns.
#include <QAction>
#include <QApplication>
#include <QCheckBox>

#include <dlfcn.h>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"

namespace orv {
namespace {

using test::LogHas;

namespace fs = std::filesystem;
using test::TWindowFixture;

class MainWindowBurnFake : public ::testing::Test {
protected:
    void SetUp() override {
        lib_ = dlopen(ORV_HWE_FAKE_LIBRARY, RTLD_NOW);
        ASSERT_NE(lib_, nullptr) << dlerror();
        Fn<void (*)()>("HweFake_Reset")();
        Fn<void (*)(int32_t)>("HweFake_SetWriters")(1);
        F.ConversionSettings();
        Disc = F.WorkingFolder() + "/Film";
        fs::create_directories(Disc + "/VIDEO_TS");
        test::WriteFile(Disc + "/VIDEO_TS/VIDEO_TS.IFO", "ifo");
        W = F.Make();
        W->Burn().EngineLibrary = ORV_HWE_FAKE_LIBRARY;
        W->Burn().BrowseFolder = [this](const std::string&, const std::string&) { return Disc; };
        W->Burn().RunCheckMedia = [this](TFrm_CheckMedia& D, TCheckMediaEngine&, char, std::uint32_t,
                                         const std::string&) {
            ++Checks;
            D.ck_DeleteFolder->setChecked(DeleteBox);
            return true;
        };
        W->Burn().PowerOff = [](std::string&) { return true; };
        W->show();
        ASSERT_TRUE(W->Startup());
    }
    void TearDown() override {
        W.reset();
        if (lib_) dlclose(lib_);
    }
    template <typename T>
    T Fn(const char* Name) {
        return reinterpret_cast<T>(dlsym(lib_, Name));
    }
    std::string FakeLog() { return Fn<const char* (*)()>("HweFake_Log")(); }
    // An engine event, as the library sends it from its thread: it reaches the window queued.
    void Fire(int32_t Code, intptr_t Value) {
        Fn<int32_t (*)(int32_t, intptr_t)>("HweFake_Fire")(Code, Value);
        QApplication::processEvents();
    }

    TWindowFixture F;
    std::string Disc;
    std::unique_ptr<TFrm_TrevantoMain> W;
    int Checks = 0;
    bool DeleteBox = false;
    void* lib_ = nullptr;
};

TEST_F(MainWindowBurnFake, EventsShowTheBurnAndAnOwnFailureEndsTheJobOnce) {
    W->Burn().ActBurnDvd->trigger();
    EXPECT_EQ(Checks, 1);
    EXPECT_NE(FakeLog().find("StartWriting " + Disc + "/ Film\n"), std::string::npos) << FakeLog();
    EXPECT_FALSE(W->Burn().ActBurnDvd->isEnabled());  // until the burn ends
    Fire(0, 0);
    EXPECT_TRUE(W->Burning());
    EXPECT_EQ(W->BusyWord(), "Burning");
    EXPECT_EQ(W->ActConvert->text().toStdString(), "Cancel");
    EXPECT_EQ(F.Value("Completion_Status"), "burning");
    EXPECT_EQ(W->StatusBarText(), "Browsing files...");
    Fire(7, 32767);
    EXPECT_EQ(W->windowTitle().toStdString(), "Orvandel - 50.0%");
    EXPECT_EQ(W->ProgressPosition(), 32767);
    Fire(9, 6);
    EXPECT_FALSE(W->Burning());
    EXPECT_EQ(W->StatusBarText(), "Write Failed - Media is not ready to be written");
    EXPECT_TRUE(F.Prompts.Boxes.empty());
    Fire(9, 16);
    ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
    // The box tells the failure with the first error's text, not "Operation complete.".
    EXPECT_EQ(F.Prompts.Boxes[0].Text, "The operation failed: Write Failed - Media is not ready to be written");
    EXPECT_EQ(F.Prompts.Boxes[0].Icon, TPromptIcon::Error);
    EXPECT_EQ(W->JobResult().Outcome, TJobOutcome::Failed);
    EXPECT_EQ(F.Value("Completion_Status"), "failed");
    EXPECT_TRUE(LogHas(W->Log(), "Write Failed - Media is not ready to be written"));
    // A late result of no burn of ours ends nothing.
    Fire(9, 16);
    EXPECT_EQ(F.Prompts.Boxes.size(), 1u);
    EXPECT_TRUE(W->Burn().ActBurnDvd->isEnabled());
    EXPECT_EQ(W->windowTitle().toStdString(), "Orvandel");
}

// A folder the user chose: the disc's own files and folders go when asked, the folder and
// everything else in it stay.
TEST_F(MainWindowBurnFake, ASuccessfulBurnDeletesTheDiscOfAChosenFolderWhenAsked) {
    test::WriteFile(Disc + "/notes.txt", "mine");
    DeleteBox = true;
    W->Burn().ActBurnDvd->trigger();
    Fire(0, 0);
    Fire(9, 17);
    EXPECT_FALSE(fs::exists(Disc + "/VIDEO_TS"));
    EXPECT_EQ(test::ReadFile(Disc + "/notes.txt"), "mine");
    EXPECT_TRUE(LogHas(W->Log(), "Folder " + Disc + "/ is kept: it was there before this job"));
    EXPECT_TRUE(LogHas(W->Log(), "Kept in " + Disc + "/, not written by this job: notes.txt"));
    EXPECT_EQ(F.Value("Completion_Status"), "ok");
    EXPECT_EQ(W->JobResult().Outcome, TJobOutcome::Ok);
}

TEST_F(MainWindowBurnFake, TheWorkingFolderIsNeverDeletedAfterABurn) {
    // The working folder itself chosen as the disc.
    test::WriteFile(F.WorkingFolder() + "/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    Disc = F.WorkingFolder();
    DeleteBox = true;
    W->Burn().ActBurnDvd->trigger();
    Fire(0, 0);
    Fire(9, 17);
    EXPECT_TRUE(fs::exists(F.WorkingFolder() + "/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_TRUE(LogHas(W->Log(), "is not removed"));
}

TEST_F(MainWindowBurnFake, ClosingWhileBurningAsksAndAbortsWithoutWaiting) {
    W->Burn().ActBurnDvd->trigger();
    Fire(0, 0);
    F.Prompts.Answers = {false};
    W->close();
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(FakeLog().find("AbortWrite"), std::string::npos);
    F.Prompts.Answers = {true};
    W->close();
    EXPECT_FALSE(W->isVisible());
    EXPECT_NE(FakeLog().find("AbortWrite"), std::string::npos);
    EXPECT_EQ(F.Prompts.Boxes.back().Text, "Burning in progress, do you want to cancel it?");
}

TEST_F(MainWindowBurnFake, AWindowInTheTrayComesBackForTheMediaCheckAndReturns) {
    W->ActTray->setChecked(true);
    bool TrayDuringCheck = true;
    W->Burn().RunCheckMedia = [&](TFrm_CheckMedia&, TCheckMediaEngine&, char, std::uint32_t, const std::string&) {
        TrayDuringCheck = W->ActTray->isChecked();
        return false;  // cancelled: nothing further happens
    };
    W->Burn().ActBurnDvd->trigger();
    EXPECT_FALSE(TrayDuringCheck);
    EXPECT_TRUE(W->ActTray->isChecked());
    EXPECT_EQ(FakeLog().find("StartWriting"), std::string::npos);
    EXPECT_TRUE(F.Prompts.Boxes.empty());
    EXPECT_EQ(F.Value("Completion_Status"), "idle");
}

// The job's status is written when the whole job has ended: after a conversion that a burn
// follows, it is not "ok" while the media check runs, and a check the user cancels ends the job
// (cancelled, "failed" for other programs) rather than leaving the status behind.
TEST_F(MainWindowBurnFake, TheStatusWaitsForTheBurnAndACancelledCheckEndsTheJob) {
    ORV_REQUIRE_TOOL("ffmpeg");
    W->Settings().Burn_On_Dvd = true;
    std::string AtCheck;
    W->Burn().RunCheckMedia = [&](TFrm_CheckMedia&, TCheckMediaEngine&, char, std::uint32_t, const std::string&) {
        ++Checks;
        AtCheck = F.Value("Completion_Status");
        return false;  // the user cancels
    };
    W->AddFiles({test::Clip(F, 1)});
    ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1; }, 30000));
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return Checks == 1 && !F.Prompts.Boxes.empty(); }, 120000));
    EXPECT_EQ(AtCheck, "converting");
    EXPECT_EQ(F.Value("Completion_Status"), "failed");
    EXPECT_EQ(W->JobResult().Outcome, TJobOutcome::Cancelled);
    EXPECT_EQ(F.Prompts.Boxes.back().Text, "The operation was cancelled.");
    EXPECT_EQ(FakeLog().find("StartWriting"), std::string::npos);
}

TEST_F(MainWindowBurnFake, TheConvertActionCancelsABurnAndTheResultEndsTheJob) {
    W->ActShutdown->setChecked(true);
    int PowerOffs = 0;
    W->Burn().PowerOff = [&](std::string&) {
        ++PowerOffs;
        return true;
    };
    W->Burn().ActBurnDvd->trigger();
    Fire(0, 0);
    F.Prompts.Answers = {true};
    W->ActConvert->trigger();
    EXPECT_NE(FakeLog().find("AbortWrite"), std::string::npos);
    EXPECT_EQ(W->StatusBarText(), "Aborting burn sequence...");
    EXPECT_TRUE(W->isVisible());
    // The engine reports the abort as 16: the job ends, with the power-off.
    Fire(9, 16);
    ASSERT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 5000));
    EXPECT_EQ(PowerOffs, 1);
}

}  // namespace
}  // namespace orv
