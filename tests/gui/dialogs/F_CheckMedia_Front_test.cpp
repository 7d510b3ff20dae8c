// The media check dialog over the burning-engine front and the scripted stand-in library:
// the library's callbacks reach the dialog, the front's media state decides, and the speed
// chosen reaches the library.
#include <dlfcn.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "components/C_EngineBase.h"
#include "ui/dialogs/F_CheckMedia.h"

using namespace orv;

namespace {

// Runs the media dialog over a TBurningEngine that loads the scripted library, and drives that
// library through its control functions.
class CheckMediaOverFront : public ::testing::Test {
protected:
    void SetUp() override {
        // The library name is set before any test body makes an engine.
        SetEngineLibraryName(ORV_HWE_FAKE_LIBRARY);
        // Opening the library here too gives the fixture a handle for looking up the control
        // functions. dlopen of a library that is already loaded returns that same library, so the
        // fixture and the engine share its state.
        Lib_ = dlopen(ORV_HWE_FAKE_LIBRARY, RTLD_NOW);
        ASSERT_NE(Lib_, nullptr) << dlerror();
        // Clears whatever an earlier test left in the library.
        Fn<void (*)()>("HweFake_Reset")();
        const float Speeds[] = {16.0f, 8.0f, 4.0f};
        const uint32_t Values[] = {22320, 11160, 5580};
        // Three speeds, each paired with the value at the same index, so choosing x8 must make the
        // library receive 11160.
        Fn<void (*)(const float*, const uint32_t*, int32_t)>("HweFake_SetSpeeds")(Speeds, Values, 3);
    }
    void TearDown() override {
        if (Lib_) dlclose(Lib_);
        // Puts the default name back for the tests that follow.
        SetEngineLibraryName("libkvu_hwe.so");
    }
    template <typename T>
    T Fn(const char* Name) {
        return reinterpret_cast<T>(dlsym(Lib_, Name));
    }
    void MediaStatus(int32_t Status) { Fn<void (*)(int32_t)>("HweFake_SetMediaStatus")(Status); }
    // Makes the library call the engine's event with Code and a zero parameter; the status it
    // reports is the one last given to MediaStatus.
    void Fire(int32_t Code) { Fn<int32_t (*)(int32_t, intptr_t)>("HweFake_Fire")(Code, 0); }
    std::string Log() { return Fn<const char* (*)()>("HweFake_Log")(); }
    void* Lib_ = nullptr;
};

}  // namespace

TEST_F(CheckMediaOverFront, AReadyDiscCountsDownAndTheChosenSpeedReachesTheLibrary) {
    TBurningEngine Engine("", 0);
    ASSERT_TRUE(Engine.Active());
    int Owner = 0;
    // Owner counts the events that reach the engine's own handler; while the dialog holds the
    // event, none should.
    Engine.SetOnEngineEvent([&](TObject*, int32_t, int32_t) { ++Owner; });
    TCheckMediaFront Front(Engine);
    TFrm_CheckMedia D;
    ASSERT_TRUE(D.Begin(&Front, 'D', 0, "x8"));
    MediaStatus(1);
    Fire(2);
    EXPECT_TRUE(D.BtBurn->isEnabled());
    EXPECT_EQ(D.CbSpeeds->currentText().toStdString(), "x8");
    EXPECT_TRUE(D.countdown->isActive());
    Fire(3);  // the disc is taken out
    EXPECT_FALSE(D.BtBurn->isEnabled());
    EXPECT_FALSE(D.countdown->isActive());
    EXPECT_EQ(D.StatusText(), "No media in device");
    Fire(2);  // status 1 again: ready
    for (int I = 0; I < TFrm_CheckMedia::CountdownSeconds; ++I) D.CountdownTick();
    EXPECT_EQ(D.result(), QDialog::Accepted);
    EXPECT_TRUE(D.End(true));
    // SetWriteSpeed with 11160, the value paired with 8.0, proves that the chosen x8 reached the
    // library.
    EXPECT_NE(Log().find("SetWriteSpeed 11160\n"), std::string::npos) << Log();
    Fire(3);
    EXPECT_EQ(Owner, 1) << "the window's handler is back after the dialog";
}

TEST_F(CheckMediaOverFront, ADiscTooSmallIsRefusedAndNeverStartsTheBurn) {
    TBurningEngine Engine("", 0);
    TCheckMediaFront Front(Engine);
    TFrm_CheckMedia D;
    // The stand-in reports no free space: any minimum is too much.
    ASSERT_TRUE(D.Begin(&Front, 'D', 2295104, "x8"));
    MediaStatus(0);
    Fire(2);
    EXPECT_TRUE(Engine.MediaReady());
    EXPECT_FALSE(D.BtBurn->isEnabled());
    EXPECT_EQ(D.LbTitle->text().toStdString(), "Incorrect media. Use one of these :\nDVD-R, DVD+R");
    // The dialog asked the library which media fit its minimum; the logged call is checked exactly
    // as written.
    EXPECT_NE(Log().find("GetSuitableMediaList 405405696 1 1024\n"), std::string::npos) << Log();
    // 30 ticks are more than the 15 the countdown needs, and the dialog still does not accept.
    for (int I = 0; I < 30; ++I) D.CountdownTick();
    EXPECT_NE(D.result(), QDialog::Accepted);
    EXPECT_FALSE(D.End(false));
    EXPECT_EQ(Log().find("SetWriteSpeed"), std::string::npos);
}
