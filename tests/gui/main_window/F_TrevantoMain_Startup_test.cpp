// The main window's start-up: the engine loads (or the window closes with the failing
// library's message), the job status, the settings and the logger's instance index.
#include <QApplication>
#include <QDockWidget>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "engine/ffmpeg/U_AvDynLib.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"

namespace orv {
namespace {

using test::LogHas;

using test::TWindowFixture;

TEST(MainWindowStartup, LoadsTheEngineOnceAndWritesTheIdleStatus) {
    TWindowFixture F;
    auto W = F.Make();
    EXPECT_FALSE(W->EngineLoaded());
    EXPECT_EQ(F.Value("Completion_Status"), "");
    ASSERT_TRUE(W->Startup());
    EXPECT_TRUE(W->EngineLoaded());
    EXPECT_TRUE(AvLibrariesLoaded());
    EXPECT_EQ(F.Value("Completion_Status"), "idle");
    EXPECT_TRUE(W->Startup());  // a second activation changes nothing
    EXPECT_EQ(W->windowTitle().toStdString(), "Orvandel");
    EXPECT_TRUE(W->MediaFilter().Matches("film.mkv"));
    EXPECT_TRUE(W->SubtitleFilter().Matches("film.srt"));
    EXPECT_TRUE(F.Prompts.Boxes.empty());
    EXPECT_EQ(W->ExitCode(), 0);
    // The default menu background is the picture drawn at build time beside the program.
    EXPECT_TRUE(std::filesystem::exists(W->Settings().Menu_Default_Background)) << W->Settings().Menu_Default_Background;
}

TEST(MainWindowStartup, MissingLibraryShowsItsOwnMessageAndCloses) {
    // Make the real loader fail on its second library: the box names that library, not the first.
    const bool WasLoaded = AvLibrariesLoaded();
    UnloadAvLibraries();
    SetAvLibraryFileName(TAvLibrary::AvCodec, "libavcodec-not-there.so.59");
    {
        TWindowFixture F;
        auto W = F.Make();
        W->show();
        EXPECT_FALSE(W->Startup());
        EXPECT_FALSE(W->EngineLoaded());
        ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
        const auto& Box = F.Prompts.Boxes[0];
        EXPECT_EQ(Box.Icon, TPromptIcon::Critical);
        EXPECT_NE(Box.Text.find("Critical: Engine failed to load (AVCODEC.dll failed to load - "), std::string::npos)
            << Box.Text;
        EXPECT_NE(Box.Text.find("libavcodec-not-there.so.59"), std::string::npos) << Box.Text;
        EXPECT_NE(Box.Text.find(")- cannot continue"), std::string::npos);
        // The log line carries the same message.
        bool Logged = false;
        for (int i = 0; i < W->Log().EntryCount(); ++i) {
            const auto& E = W->Log().GetEntry(i);
            if (E.Severity() == EVT_ERROR && E.Text().rfind("CODEC DLL failed to load - AVCODEC.dll", 0) == 0)
                Logged = true;
        }
        EXPECT_TRUE(Logged);
        EXPECT_EQ(F.Value("Completion_Status"), "idle");
        EXPECT_EQ(W->ExitCode(), 1);
        // The window closes through its normal path (no question: nothing runs).
        EXPECT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 5000));
        EXPECT_EQ(F.Value("Main_Width"), std::to_string(W->width()));
    }
    SetAvLibraryFileName(TAvLibrary::AvCodec, "");
    if (WasLoaded) {
        std::string Msg;
        ASSERT_TRUE(LoadAvLibraries(Msg)) << Msg;
    }
}

TEST(MainWindowStartup, LoaderSeamAndItsException) {
    struct TCase {
        std::function<bool(std::string&)> Loader;
        std::string BoxText;
        bool ExceptionLogged;
    };
    const TCase Cases[] = {
        {[](std::string& M) { M = "avutils.dll failed to load - gone"; return false; },
         "Critical: Engine failed to load (avutils.dll failed to load - gone)- cannot continue", false},
        {[](std::string&) -> bool { throw std::runtime_error("broken"); },
         "Critical: Engine failed to load (broken)- cannot continue", true},
    };
    for (const TCase& C : Cases) {
        TWindowFixture F;
        F.LoadLibraries = C.Loader;
        auto W = F.Make();
        EXPECT_FALSE(W->Startup());
        ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
        EXPECT_EQ(F.Prompts.Boxes[0].Text, C.BoxText);
        EXPECT_EQ(LogHas(W->Log(), EVT_ERROR, "Exception when loading Engine"), C.ExceptionLogged);
        EXPECT_EQ(W->Converter(), nullptr);
    }
}

TEST(MainWindowStartup, ADamagedSettingGivesItsDefaultAndAWarning) {
    TWindowFixture F;
    F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Burn_On_Dvd",
                        TRegValue::String("perhaps"));
    auto W = F.Make();
    EXPECT_TRUE(LogHas(W->Log(), EVT_WARNING,
                       "Setting \"Burn_On_Dvd\" cannot be read; its default is used (settings/Burn_On_Dvd: "
                       "\"perhaps\" is not a Boolean value)"));
    EXPECT_TRUE(W->Settings().Burn_On_Dvd);
    // The warning shows the log panel (and the panel's visibility is stored).
    EXPECT_FALSE(W->DockLog()->isHidden());
    EXPECT_EQ(F.Value("Dkp_Log_Visible"), "1");
    // Nothing wrote the settings back.
    const auto V = F.Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Burn_On_Dvd");
    ASSERT_TRUE(V);
    EXPECT_EQ(V->Text().value_or(""), "perhaps");
}

TEST(MainWindowStartup, RefusedCommandLinePathsAreNamedInTheLogAndOneMessage) {
    TWindowFixture F;
    const std::string Missing = F.Dir.file("missing.avi"), Folder = F.Dir.path().string();
    auto W = F.Make({Missing, Folder});
    ASSERT_TRUE(W->Startup());
    ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
    const std::string& Text = F.Prompts.Boxes[0].Text;
    EXPECT_NE(Text.find("\"" + Missing + "\": No such file or directory"), std::string::npos) << Text;
    EXPECT_NE(Text.find("\"" + Folder + "\": it is a folder"), std::string::npos) << Text;
    EXPECT_TRUE(LogHas(W->Log(), EVT_WARNING, "Command line: \"" + Folder + "\": it is a folder"));
}

// Twenty thousand values in the program's keys: the window still starts (each read of the store
// parses it once, and every value is found in constant time) and keeps the values it knows.
TEST(MainWindowStartup, StartsWithTwentyThousandValuesInItsKeys) {
    TWindowFixture F;
    F.Store->Edit(TRegRoot::CurrentUser, [](TRegEditor& E) {
        for (int I = 0; I < 20000; ++I) {
            E.SetValue("Software\\KVU\\Orvandel", "Stray" + std::to_string(I), TRegValue::String("x"));
            E.SetValue("Software\\KVU\\Orvandel\\settings", "Stray" + std::to_string(I), TRegValue::String("x"));
        }
        E.SetValue("Software\\KVU\\Orvandel\\settings", "Gen_Theme", TRegValue::String("Blue"));
    });
    auto W = F.Make();
    ASSERT_TRUE(W->Startup());
    EXPECT_EQ(W->Settings().Gen_Theme, "Blue");
    EXPECT_EQ(F.Value("Completion_Status"), "idle");
}

TEST(MainWindowStartup, AStoreThatCannotBeWrittenIsLoggedOnce) {
    TWindowFixture F;
    // The store's folder is a file: nothing can be written there.
    test::WriteFile(F.Dir.file("blocked"), "x");
    F.Store = std::make_shared<TRegStore>(TRegStorePaths{F.Dir.file("blocked/KVU/registry.reg"),
                                                         F.Dir.file("etc/KVU/registry.reg")});
    auto W = F.Make();
    ASSERT_TRUE(W->Startup());  // writes the job status
    W->Params().WriteString("Completion_Status", "converting");
    W->SaveLayout();
    int Lines = 0;
    for (int I = 0; I < W->Log().EntryCount(); ++I)
        if (W->Log().GetEntry(I).Text().find("The settings store cannot be written: ") == 0) {
            ++Lines;
            EXPECT_EQ(W->Log().GetEntry(I).Severity(), EVT_WARNING);
        }
    EXPECT_EQ(Lines, 1);
}

TEST(MainWindowStartup, InstanceIndexNamesTheCrashFileFromTheFirstEntry) {
    TWindowFixture F;
    {
        auto First = F.Make({}, 0);
        auto Third = F.Make({}, 2);
        EXPECT_EQ(Third->Log().InstanceIndex(), 2);
        EXPECT_TRUE(Third->Log().CrashLog());
        EXPECT_TRUE(std::filesystem::exists(F.LogFolder + "/gui_tests_crash.log"));
        EXPECT_TRUE(std::filesystem::exists(F.LogFolder + "/gui_tests_crash_2.log"));
        // The third instance never wrote its lines into the first one's crash file.
        const std::string FirstCrash = test::ReadFile(F.LogFolder + "/gui_tests_crash.log");
        First->Log().Info("only in the first");
        Third->Log().Info("only in the third");
        EXPECT_EQ(test::ReadFile(F.LogFolder + "/gui_tests_crash.log").find("only in the third"), std::string::npos);
    }
    // Both closed: each run is in the one log file, whole, and the crash files are gone.
    const std::string Log = test::ReadFile(F.LogFolder + "/gui_tests.log");
    EXPECT_NE(Log.find("only in the first"), std::string::npos);
    EXPECT_NE(Log.find("only in the third"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(F.LogFolder + "/gui_tests_crash.log"));
    EXPECT_FALSE(std::filesystem::exists(F.LogFolder + "/gui_tests_crash_2.log"));
}

}  // namespace
}  // namespace orv
