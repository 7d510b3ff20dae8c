// The main window's update check against a small HTTP server of the test's own on 127.0.0.1:
// a newer version asks and logs, an up-to-date one logs, the question's "Do not ask again"
// is stored at once, the menu entry answers with boxes, only web pages are opened, and a
// stalled server does not hold the window's closing.
#include <QAction>
#include <QApplication>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "components/C_NetUpdater.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TinyHttpServer.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireUpdate.h"

namespace orv {
namespace {

using test::LogHas;

using test::TWindowFixture;
using test::TTinyHttpServer;

std::string Ok200(const std::string& Body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(Body.size()) +
           "\r\n\r\n" + Body;
}

std::string Setting(TWindowFixture& F, const std::string& Name) {
    const auto V = F.Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", Name);
    return V ? V->Text().value_or("") : "";
}

// A window whose checker asks Server, with the version 2.1.0.110, recording the pages handed
// to the window's desktop opener.
struct TUpdateWindow {
    TUpdateWindow(TWindowFixture& F, TTinyHttpServer& Server, const std::string& Page = "http://127.0.0.1:1/dl") {
        F.ConfigureUpdater = [&Server, Page](TNetUpdater& U) {
            U.WebBaseForUpdateFiles = "http://" + Server.Base();
            U.DownloadPage = Page;
            U.SetCurrentVersion("2.1.0.110");
        };
        F.Opener = [this](const std::string& Url, TShellOpenDone Done) {
            Opened.push_back(Url);
            Done(Opens ? TShellOpenExit{TShellOpenExit::seOpened, 0} : TShellOpenExit{TShellOpenExit::seFailed, 4});
        };
        W = F.Make();
    }
    std::unique_ptr<TFrm_TrevantoMain> W;
    std::vector<std::string> Opened;
    bool Opens = true;  // how the desktop's opener ends: opened, or no program for the page
};

TEST(MainWindowUpdate, NewerVersionAsksLogsAndOpensTheSite) {
    TTinyHttpServer Server(Ok200("9.9.0.1\t2030/01/02 03:04:05\r\n"));
    TWindowFixture F;
    F.UpdateAnswers = {true};
    F.UpdateDontAsk = true;
    F.Prompts.Answers = {true};
    TUpdateWindow U(F, Server);
    ASSERT_TRUE(U.W->Startup());
    ASSERT_TRUE(test::WaitFor([&] {
        return LogHas(U.W->Log(), EVT_INFO, "Newer version (9.9.0.1) is available on internet") &&
               !U.W->Update().Updater()->Running();
    }));
    EXPECT_EQ(F.UpdateQuestions, 1);
    // "Do not ask again" is stored at once.
    EXPECT_TRUE(U.W->Settings().Gen_BypassPromptForUpdateDialog);
    EXPECT_EQ(Setting(F, "Gen_BypassPromptForUpdateDialog"), "TRUE");
    ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
    EXPECT_EQ(F.Prompts.Boxes[0].Text, "Update is available.\r\nDo you want to open the update site.");
    EXPECT_TRUE(F.Prompts.Boxes[0].IsQuestion);
    EXPECT_EQ(U.Opened, std::vector<std::string>{"http://127.0.0.1:1/dl"});
    ASSERT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(Server.Requests()[0].rfind("GET /update/orvandel.htm HTTP/1.0\r\n", 0), 0u) << Server.Requests()[0];
}

// The desktop cannot open the update site (no handler, say): the log says so, with the reason.
TEST(MainWindowUpdate, AnUpdateSiteThatCannotBeOpenedIsLogged) {
    TTinyHttpServer Server(Ok200("9.9.0.1\r\n"));
    TWindowFixture F;
    F.UpdateAnswers = {true};
    F.Prompts.Answers = {true};
    TUpdateWindow U(F, Server);
    U.Opens = false;
    ASSERT_TRUE(U.W->Startup());
    ASSERT_TRUE(test::WaitFor([&] { return !U.Opened.empty() && !U.W->Update().Updater()->Running(); }));
    EXPECT_TRUE(test::WaitFor([&] {
        return LogHas(U.W->Log(), EVT_WARNING, "\"http://127.0.0.1:1/dl\" could not be opened: no program could open it");
    }));
}

TEST(MainWindowUpdate, UpToDateLogsAndAsksNothingWhenTheQuestionIsBypassed) {
    TTinyHttpServer Server(Ok200("2.1.0.110\r\n"));
    TWindowFixture F;
    F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Gen_BypassPromptForUpdateDialog",
                        TRegValue::String("TRUE"));
    TUpdateWindow U(F, Server);
    ASSERT_TRUE(U.W->Startup());
    ASSERT_TRUE(test::WaitFor([&] { return LogHas(U.W->Log(), EVT_INFO, "Version is up to date"); }));
    EXPECT_EQ(F.UpdateQuestions, 0);
    EXPECT_TRUE(F.Prompts.Boxes.empty());
    // The schedule moved: the next start asks nobody.
    EXPECT_TRUE(F.Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\NetUpdate", "NetUpdate_LastCheck"));
}

TEST(MainWindowUpdate, AnsweringNoOrTheSettingOffGoesNowhere) {
    TTinyHttpServer Server(Ok200("9.9.0.1\r\n"));
    {
        TWindowFixture F;  // asked, answered No
        TUpdateWindow U(F, Server);
        ASSERT_TRUE(U.W->Startup());
        ASSERT_TRUE(test::WaitFor([&] { return F.UpdateQuestions == 1 && !U.W->Update().Updater()->Running(); }));
        EXPECT_EQ(Setting(F, "Gen_BypassPromptForUpdateDialog"), "FALSE");
    }
    {
        TWindowFixture F;  // the setting off: no check at all
        F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Gen_CheckForUpdate",
                            TRegValue::String("FALSE"));
        TUpdateWindow U(F, Server);
        ASSERT_TRUE(U.W->Startup());
        EXPECT_FALSE(U.W->Update().Updater()->Running());
        EXPECT_EQ(F.UpdateQuestions, 0);
    }
    EXPECT_TRUE(Server.Requests().empty());
}

// "No" with "Do not ask again" means never: the setting goes off, and the next start neither
// asks nor checks.
TEST(MainWindowUpdate, NoWithDoNotAskAgainTurnsTheCheckOff) {
    TTinyHttpServer Server(Ok200("9.9.0.1\r\n"));
    TWindowFixture F;
    F.UpdateAnswers = {false};
    F.UpdateDontAsk = true;
    {
        TUpdateWindow U(F, Server);
        ASSERT_TRUE(U.W->Startup());
        ASSERT_TRUE(test::WaitFor([&] { return F.UpdateQuestions == 1 && !U.W->Update().Updater()->Running(); }));
        EXPECT_FALSE(U.W->Settings().Gen_CheckForUpdate);
        EXPECT_EQ(Setting(F, "Gen_CheckForUpdate"), "FALSE");
    }
    TUpdateWindow Next(F, Server);
    ASSERT_TRUE(Next.W->Startup());
    EXPECT_FALSE(Next.W->Update().Updater()->Running());
    EXPECT_EQ(F.UpdateQuestions, 1);
    EXPECT_TRUE(Server.Requests().empty());
}

// While the address is the reserved default, a start asks nothing, starts no check and logs
// no failure (so the log panel stays as it was).
TEST(MainWindowUpdate, TheReservedDefaultAddressIsNeverAskedFor) {
    TWindowFixture F;
    F.ConfigureUpdater = [](TNetUpdater& U) { U.WebBaseForUpdateFiles = std::string(TNetUpdater::DefaultSite) + "/update"; };
    auto W = F.Make();
    ASSERT_TRUE(W->Startup());
    EXPECT_TRUE(W->Settings().Gen_CheckForUpdate);
    EXPECT_FALSE(W->Update().Updater()->Running());
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    EXPECT_EQ(F.UpdateQuestions, 0);
    EXPECT_FALSE(test::LogHas(W->Log(), "Unable to reach"));
}

// Files handed over on the command line are all added before the update question comes: the
// question never holds one back.
TEST(MainWindowUpdate, TheQuestionWaitsForTheCommandLinesFiles) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TTinyHttpServer Server(Ok200("2.1.0.110\r\n"));
    TWindowFixture F;
    const std::string A = F.Dir.file("a.avi"), B = F.Dir.file("b.avi");
    ASSERT_TRUE(test::MakeClip(A, 1));
    ASSERT_TRUE(test::MakeClip(B, 1));
    F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Gen_Workingfolder",
                        TRegValue::String(F.Dir.str()));
    std::unique_ptr<TFrm_TrevantoMain>* Window = nullptr;
    int TitlesAtQuestion = -1;
    bool AddingAtQuestion = true;
    F.OnUpdateQuestion = [&] {
        TitlesAtQuestion = (*Window)->Project().Count();
        AddingAtQuestion = (*Window)->Pieces().AddBusy();
    };
    F.UpdateAnswers = {true};
    F.ConfigureUpdater = [&Server](TNetUpdater& U) {
        U.WebBaseForUpdateFiles = "http://" + Server.Base();
        U.SetCurrentVersion("2.1.0.110");
    };
    auto W = F.Make({A, B});
    Window = &W;
    ASSERT_TRUE(W->Startup());
    ASSERT_TRUE(test::WaitFor([&] { return F.UpdateQuestions == 1 && !W->Update().Updater()->Running(); }));
    EXPECT_EQ(TitlesAtQuestion, 2);
    EXPECT_FALSE(AddingAtQuestion);
    EXPECT_EQ(W->Project().Count(), 2);
}

TEST(MainWindowUpdate, MenuEntryChecksAtOnceAndAnswersWithBoxes) {
    struct TCase {
        std::string Reply, Box, Log;
        TPromptIcon Icon;
    };
    const TCase Cases[] = {
        {Ok200("2.1.0.110\r\n"), "Your version is up to date.", "", TPromptIcon::Information},
        {"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n",
         "Check for update failed, Internet access might be unavailable.\r\nSee the log for more details.",
         "Unable to reach the Internet update site (HTTP/1.0 404 Not Found)", TPromptIcon::Warning},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Box);
        TTinyHttpServer Server(C.Reply);
        TWindowFixture F;
        // The automatic check is off; the menu entry still checks, without the question.
        F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Gen_CheckForUpdate",
                            TRegValue::String("FALSE"));
        TUpdateWindow U(F, Server);
        ASSERT_TRUE(U.W->Startup());
        U.W->findChild<QAction*>("ActCheckUpdate")->trigger();
        ASSERT_TRUE(test::WaitFor([&] { return !F.Prompts.Boxes.empty(); }));
        EXPECT_EQ(F.Prompts.Boxes[0].Text, C.Box);
        EXPECT_EQ(F.Prompts.Boxes[0].Icon, C.Icon);
        EXPECT_EQ(F.UpdateQuestions, 0);
        if (!C.Log.empty()) {
            EXPECT_TRUE(LogHas(U.W->Log(), EVT_WARNING, C.Log));
        }
    }
}

TEST(MainWindowUpdate, OnlyWebPagesAreOpened) {
    TTinyHttpServer Server(Ok200("9.9.0.1\r\n"));
    TWindowFixture F;
    F.UpdateAnswers = {true};
    F.Prompts.Answers = {true};
    TUpdateWindow U(F, Server, "file:///etc/passwd");
    ASSERT_TRUE(U.W->Startup());
    ASSERT_TRUE(test::WaitFor([&] { return F.Prompts.Boxes.size() == 1 && !U.W->Update().Updater()->Running(); }));
    EXPECT_TRUE(U.Opened.empty());
}

TEST(MainWindowUpdate, StalledServerDoesNotHoldTheWindowsEnd) {
    TTinyHttpServer Server("", true);
    TWindowFixture F;
    F.UpdateAnswers = {true};
    TUpdateWindow U(F, Server);
    U.W->show();
    ASSERT_TRUE(U.W->Startup());
    ASSERT_TRUE(test::WaitFor([&] { return !Server.Requests().empty(); }));
    EXPECT_TRUE(U.W->Update().Updater()->Running());
    // Closing and destroying the window ends the check (the test's watchdog would catch a hang).
    EXPECT_TRUE(U.W->close());
    U.W.reset();
    EXPECT_TRUE(F.Prompts.Boxes.empty());
}

}  // namespace
}  // namespace orv
