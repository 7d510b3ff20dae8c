// Where the program's window opens, on a real X display: the program started again and again,
// each time closed by the user (File, Exit), and measured from outside (xwininfo). Under a
// window manager that frames windows with a title bar (openbox) the window opens where it was
// closed, frame and inner window alike, and with its title bar on the screen also when the
// stored place was off it; without one (bare Xvfb) the same holds for the unframed window.
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RegStore.h"
#include "tests/gui/ProgramRunSupport.h"
#include "tests/gui/main_window/XSessionSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_LayoutValues.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ScreenWidth = 1280, ScreenHeight = 1024;

// Waits (without a verdict on speed) until Condition holds or Seconds pass.
bool Until(const std::function<bool()>& Condition, int Seconds) {
    const auto End = Clock::now() + std::chrono::seconds(Seconds);
    while (!Condition()) {
        if (Clock::now() > End) return Condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

std::string Text(const test::TXRect& R) {
    return std::to_string(R.X) + "," + std::to_string(R.Y) + " " + std::to_string(R.Width) + "x" +
           std::to_string(R.Height);
}

// A window's top-left corner (its size may still change by a pixel as the program lays it out).
std::string Corner(const test::TXRect& R) { return std::to_string(R.X) + "," + std::to_string(R.Y); }

// One start of the program, from its window's appearing to its end.
struct TStart {
    bool Shown = false;                   // its window appeared
    test::TXPlace Main;                   // the main window, measured when it stood where expected
    test::TXPlace Log;                    // the floating log panel, when asked for
    bool Ended = false;                   // it ended by itself after File, Exit
    int ExitCode = -1;
    std::string Errors;                   // its standard error
};

class ProgramWindowPlace : public ::testing::Test {
protected:
    // The display (with openbox when WithWindowManager) and the program's settings store.
    void Open(bool WithWindowManager) {
        const std::string Missing = test::MissingXTool(WithWindowManager);
        ORV_REQUIRE(Missing.empty(), test::NotInstalled(Missing));
        X = std::make_unique<test::TXSession>(Dir.file("x"), ScreenWidth, ScreenHeight, WithWindowManager);
        ASSERT_EQ(X->Error(), "");
        fs::create_directories(Dir.file("run"));
        fs::permissions(Dir.file("run"), fs::perms::owner_all);
        Store = std::make_shared<TRegStore>(TRegStorePaths{Dir.file("config/KVU/registry.reg"), Dir.file("none.reg")});
        for (const char* Name : {"Gen_CheckForUpdate", "Burn_On_Dvd"})
            Store->WriteValue(TRegRoot::CurrentUser, std::string(LayoutRegKey) + "\\settings", Name,
                              TRegValue::String("FALSE"));
    }

    TLayoutRegistry Layout() const { return TLayoutRegistry(Store); }
    void Set(const std::string& Name, std::int32_t Value) { Layout().WriteRegInteger(Name, Value); }
    std::int32_t Get(const std::string& Name) const { return Layout().ReadRegInteger(Name, INT32_MIN); }

    // Starts the program; runs First with its window when given; when Frame is given, waits
    // until its frame stands there (LogPanel: and the floating log panel's window at its place)
    // and measures; then closes it by its menu.
    TStart Run(std::optional<QPoint> Frame, std::optional<QPoint> LogPanel = std::nullopt,
               const std::function<void(const std::string& Window)>& First = nullptr) {
        TStart S;
        QProcessEnvironment E = test::HeadlessProgramEnvironment(Dir, Dir.file("data"));
        E.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        E.insert(QStringLiteral("DISPLAY"), QString::fromStdString(X->Display()));
        QProcess P;
        P.setProcessEnvironment(E);
        P.start(QString::fromLatin1(ORV_PROGRAM), {});
        if (!P.waitForStarted(30000)) return S;
        const pid_t Pid = static_cast<pid_t>(P.processId());
        std::string Window;
        S.Shown = Until(
            [&] {
                const auto W = test::FindWindows(*X, Pid, "^Orvandel");
                if (!W.empty()) Window = W.front();
                return !W.empty();
            },
            60);
        if (S.Shown && First) First(Window);
        if (S.Shown && Frame) {
            Until(
                [&] {
                    S.Main = test::MeasureWindow(*X, Window);
                    return S.Main.Settled() && S.Main.Outer.X == Frame->x() && S.Main.Outer.Y == Frame->y();
                },
                20);
        }
        if (S.Shown && LogPanel) {
            Until(
                [&] {
                    const auto W = test::FindWindows(*X, Pid, "^Log$");
                    if (W.empty()) return false;
                    S.Log = test::MeasureWindow(*X, W.front());
                    return S.Log.Settled() && S.Log.Inner.X == LogPanel->x() && S.Log.Inner.Y == LogPanel->y();
                },
                20);
        }
        if (S.Shown) CloseByMenu(Window);
        S.Ended = P.waitForFinished(60000);
        if (!S.Ended) {
            P.kill();
            P.waitForFinished(10000);
        }
        S.ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
        S.Errors = P.readAllStandardError().toStdString();
        return S;
    }

    // As a user closes it: the window takes the keyboard, File (Alt+F), up to its last entry
    // (Exit), Return.
    void CloseByMenu(const std::string& Window) {
        test::TToolOptions O;
        O.Err = test::TToolStream::Null;
        O.Env = X->ToolEnv();
        Until(
            [&] {
                test::RunProgram({"xdotool", "windowfocus", Window}, O);
                const test::TToolRun F = test::RunProgram({"xdotool", "getwindowfocus"}, O);
                return F.Out.find(Window) != std::string::npos;
            },
            30);
        test::RunProgram({"xdotool", "key", "--delay", "150", "alt+f", "Up", "Return"}, O);
    }

    // The window manager says the window is maximized.
    bool IsMaximized(const std::string& Window) {
        test::TToolOptions O;
        O.Err = test::TToolStream::Null;
        O.Env = X->ToolEnv();
        return test::RunProgram({"xprop", "-id", Window, "_NET_WM_STATE"}, O).Out.find("_NET_WM_STATE_MAXIMIZED_HORZ") !=
               std::string::npos;
    }

    // As a user restores a maximized window: a double click on its title bar.
    void RestoreByTitleBar(const std::string& Window) {
        test::TToolOptions O;
        O.Err = test::TToolStream::Null;
        O.Env = X->ToolEnv();
        Until(
            [&] {
                const test::TXPlace P = test::MeasureWindow(*X, Window);
                if (!P.Settled() || !IsMaximized(Window)) return !IsMaximized(Window);
                const std::string Cx = std::to_string(P.Outer.X + P.Outer.Width / 2);
                const std::string Cy = std::to_string(P.Outer.Y + P.FrameTop / 2);
                test::RunProgram({"xdotool", "mousemove", Cx, Cy, "click", "--repeat", "2", "--delay", "80", "1"}, O);
                // Clicked again only when the window manager has long not taken the double click.
                return Until([&] { return !IsMaximized(Window); }, 10);
            },
            40);
    }

    test::TempDir Dir;
    std::unique_ptr<test::TXSession> X;
    std::shared_ptr<TRegStore> Store;
};

// The report of one start for a failure message.
std::string Story(const TStart& S) {
    return "shown " + std::to_string(S.Shown) + ", frame " + Text(S.Main.Outer) + ", inner " + Text(S.Main.Inner) +
           ", ended " + std::to_string(S.Ended) + " with " + std::to_string(S.ExitCode) + "\n" + S.Errors;
}

TEST_F(ProgramWindowPlace, UnderAWindowManagerItOpensWhereItWasClosed) {
    Open(true);
    if (HasFatalFailure() || IsSkipped()) return;
    Set("Main_Left", 60);
    Set("Main_Top", 40);
    // A floating panel comes along: its window is placed by the program too.
    Set("Dkp_Log_Visible", 1);
    Set("Dkp_Log_Floating", 1);
    Set("Dkp_Log_FloatingX", 700);
    Set("Dkp_Log_FloatingY", 500);
    Set("Dkp_Log_FloatingWidth", 320);
    Set("Dkp_Log_FloatingHeight", 180);
    test::TXRect FirstInner, FirstLog;
    for (int Round = 0; Round < 3; ++Round) {
        SCOPED_TRACE("start " + std::to_string(Round + 1));
        const TStart S = Run(QPoint(60, 40), QPoint(700, 500));
        ASSERT_TRUE(S.Shown) << Story(S);
        EXPECT_TRUE(S.Ended) << Story(S);
        EXPECT_EQ(S.ExitCode, 0) << Story(S);
        // The frame where it was closed, its title bar above the inner window.
        EXPECT_EQ(S.Main.Outer.X, 60) << Story(S);
        EXPECT_EQ(S.Main.Outer.Y, 40) << Story(S);
        EXPECT_TRUE(S.Main.Settled()) << Story(S);
        EXPECT_GT(S.Main.Inner.Y, S.Main.Outer.Y) << "no title bar drawn: " << Story(S);
        if (Round == 0) {
            FirstInner = S.Main.Inner;
            FirstLog = S.Log.Outer;
        }
        EXPECT_EQ(Corner(S.Main.Inner), Corner(FirstInner));
        EXPECT_EQ(Corner(S.Log.Outer), Corner(FirstLog));
        EXPECT_EQ(S.Log.Inner.X, 700);
        EXPECT_EQ(S.Log.Inner.Y, 500);
        // What the next start reads.
        EXPECT_EQ(Get("Main_Left"), 60);
        EXPECT_EQ(Get("Main_Top"), 40);
        EXPECT_EQ(Get("Dkp_Log_FloatingX"), 700);
        EXPECT_EQ(Get("Dkp_Log_FloatingY"), 500);
    }
}

// Started maximized, it stands where it was placed once the user restores it.
TEST_F(ProgramWindowPlace, UnderAWindowManagerAMaximizedWindowIsRestoredToItsPlace) {
    Open(true);
    if (HasFatalFailure() || IsSkipped()) return;
    Set("Main_Left", 60);
    Set("Main_Top", 40);
    Set("Main_Maximized", 1);
    bool WasMaximized = false;
    const TStart S = Run(QPoint(60, 40), std::nullopt, [&](const std::string& Window) {
        WasMaximized = Until([&] { return IsMaximized(Window); }, 20);
        RestoreByTitleBar(Window);
    });
    ASSERT_TRUE(S.Shown) << Story(S);
    EXPECT_TRUE(WasMaximized);
    EXPECT_EQ(S.ExitCode, 0) << Story(S);
    EXPECT_TRUE(S.Main.Settled()) << Story(S);
    EXPECT_EQ(S.Main.Outer.X, 60) << Story(S);
    EXPECT_EQ(S.Main.Outer.Y, 40) << Story(S);
    EXPECT_EQ(Get("Main_Maximized"), 0);
    EXPECT_EQ(Get("Main_Left"), 60);
    EXPECT_EQ(Get("Main_Top"), 40);
}

struct TOffPlace {
    const char* Name;
    std::int32_t Left, Top, Height;
};
// Its name, for the test's name.
void PrintTo(const TOffPlace& C, std::ostream* Out) { *Out << C.Name; }

class ProgramWindowPlaceOff : public ProgramWindowPlace, public ::testing::WithParamInterface<TOffPlace> {};

// A stored place the window cannot take as it stands: the window opens with its title bar on
// the screen, is closed there, and opens there again.
TEST_P(ProgramWindowPlaceOff, OpensWithItsTitleBarOnTheScreenAndStaysThere) {
    const TOffPlace C = GetParam();
    Open(true);
    if (HasFatalFailure() || IsSkipped()) return;
    Set("Main_Left", C.Left);
    Set("Main_Top", C.Top);
    Set("Main_Height", C.Height);
    const TStart First = Run(std::nullopt);
    ASSERT_TRUE(First.Shown) << Story(First);
    ASSERT_EQ(First.ExitCode, 0) << Story(First);
    const int Left = Get("Main_Left"), Top = Get("Main_Top");
    EXPECT_GE(Top, 0);
    EXPECT_GE(Left, 0);
    EXPECT_LT(Left, ScreenWidth - 100);
    EXPECT_LT(Top, ScreenHeight - 100);
    if (C.Top < 0) {
        // Centred: as much room above as below, left as right (the frame's borders aside).
        EXPECT_NEAR(Left, (ScreenWidth - 500) / 2, 4);
        EXPECT_NEAR(Top, (ScreenHeight - C.Height) / 2, 24);
    }

    const TStart Again = Run(QPoint(Left, Top));
    ASSERT_TRUE(Again.Shown) << Story(Again);
    EXPECT_EQ(Again.ExitCode, 0) << Story(Again);
    EXPECT_EQ(Again.Main.Outer.X, Left) << Story(Again);
    EXPECT_EQ(Again.Main.Outer.Y, Top) << Story(Again);
    // The title bar (between the frame's top and the inner window's) lies on the screen.
    EXPECT_TRUE(Again.Main.Settled()) << Story(Again);
    EXPECT_GE(Again.Main.Outer.Y, 0) << Story(Again);
    EXPECT_GT(Again.Main.Inner.Y, Again.Main.Outer.Y) << Story(Again);
    EXPECT_LE(Again.Main.Inner.Y, ScreenHeight) << Story(Again);
    EXPECT_EQ(Get("Main_Left"), Left);
    EXPECT_EQ(Get("Main_Top"), Top);
}

INSTANTIATE_TEST_SUITE_P(StoredPlaces, ProgramWindowPlaceOff,
                         ::testing::Values(TOffPlace{"NegativeTop", 57, -20, 400},
                                           TOffPlace{"OffEveryScreen", 5000, 3000, 400},
                                           TOffPlace{"TallerThanTheScreen", 60, 40, 5000}),
                         [](const ::testing::TestParamInfo<TOffPlace>& I) { return std::string(I.param.Name); });

TEST_F(ProgramWindowPlace, WithoutAWindowManagerItOpensWhereItWasClosed) {
    Open(false);
    if (HasFatalFailure() || IsSkipped()) return;
    Set("Main_Left", 60);
    Set("Main_Top", 40);
    for (int Round = 0; Round < 2; ++Round) {
        SCOPED_TRACE("start " + std::to_string(Round + 1));
        const TStart S = Run(QPoint(60, 40));
        ASSERT_TRUE(S.Shown) << Story(S);
        EXPECT_EQ(S.ExitCode, 0) << Story(S);
        // No frame: the window itself stands there.
        EXPECT_FALSE(S.Main.Framed);
        EXPECT_EQ(Corner(S.Main.Outer), Corner(S.Main.Inner));
        EXPECT_EQ(S.Main.Inner.X, 60) << Story(S);
        EXPECT_EQ(S.Main.Inner.Y, 40) << Story(S);
        EXPECT_EQ(Get("Main_Left"), 60);
        EXPECT_EQ(Get("Main_Top"), 40);
    }
}

}  // namespace
}  // namespace orv
