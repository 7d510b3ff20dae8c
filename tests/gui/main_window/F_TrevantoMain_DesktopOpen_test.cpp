// Every opener of the window ("Open folder" in the job's box, "Edit subtitles" in the tree's
// menu, the update site, the about box's link) hands its target to the desktop's opener (a fake
// one on PATH) and returns at once. However the opener ends, and however late (held past the
// 1.5 s that once counted as opened, killed by a signal, not startable at all), a failure is
// said in the log with its reason, in the window's language; an opener that opens says nothing.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QtTest/QTest>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/base/U_Format.h"
#include "tests/gui/FakeOpenerPath.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LangTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TinyHttpServer.h"
#include "ui/dialogs/F_About.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/main_window/F_TrevantoMain_WireUpdate.h"
#include "ui/project_tree/U_ProjectTree.h"
#include "ui/project_tree/U_ProjectTreeModel.h"

namespace orv {
namespace {

using test::TFakeOpener;
using test::TWindowFixture;

struct TEnding {
    const char* Name;
    TFakeOpener Opener;
    const char* English;  // the reason said; "" for nothing
    const char* French;
};
const TEnding Endings[] = {
    {"exits 4 after running past 1.5 s", {TFakeOpener::Exits, 4, 0, true}, "no program could open it",
     "aucun programme n'a pu l'ouvrir"},
    {"is killed by SIGTERM", {TFakeOpener::Killed, SIGTERM, 0, false}, "the desktop's opener was stopped by signal 15",
     "le lanceur du bureau a \u00e9t\u00e9 arr\u00eat\u00e9 par le signal 15"},
    {"cannot be started", {TFakeOpener::Missing, 0, 0, false}, "the desktop's opener (xdg-open) could not be found",
     "le lanceur du bureau (xdg-open) est introuvable"},
    {"opens", {TFakeOpener::Exits, 0, 0, false}, "", ""},
};

// The log's warnings that name Target.
int WarningsAbout(TLog& Log, const std::string& Target) {
    int N = 0;
    for (int i = 0; i < Log.EntryCount(); ++i) {
        const TLoggedEvent& E = Log.GetEntry(i);
        if (E.Severity() == EVT_WARNING && E.Text().find('"' + Target + '"') != std::string::npos) ++N;
    }
    return N;
}

// A window with our language files whose openers run the real ShellOpenAsync (so the fake
// opener on PATH), counting the ends the window was handed.
struct TOpenerWindow {
    explicit TOpenerWindow(TWindowFixture& F) : F_(F) {
        F.ProgramDataFolder = test::ProgramWithLanguages(F);
        F.Opener = [Ends = Ends](const std::string& Target, TShellOpenDone Done) {
            ShellOpenAsync(Target, [Ends, Done](const TShellOpenExit& E) {
                Done(E);
                ++*Ends;
            });
        };
    }
    bool Start() {
        W = F_.Make();
        W->Lang().List().UserLanguage = [] { return std::uint16_t{test::English}; };
        W->show();
        return W->Startup();
    }

    // Open does what the user does to have Target opened (false when it could not). For every
    // ending, in English and then in French: Target is handed to the opener, the window is not
    // held while the opener runs, nothing is said before it ends, and its end is said as the
    // table says.
    void EveryEndingIsSaid(const std::string& Target, const std::function<bool()>& Open) {
        for (const std::uint32_t Language : {test::English, test::French}) {
            if (Language != test::English) {
                ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(Language));
            }
            for (const TEnding& E : Endings) {
                SCOPED_TRACE(std::string("the opener ") + E.Name + (Language == test::French ? ", in French" : ""));
                test::TempDir Bin;
                test::TFakeOpenerPath Fake(Bin, E.Opener);
                W->DockLog()->hide();
                const int Before = Ends->load();
                const std::size_t Handed = F_.ShellOpened.size();
                const int Warned = WarningsAbout(W->Log(), Target);
                ASSERT_TRUE(Open());
                ASSERT_EQ(F_.ShellOpened.size(), Handed + 1);
                EXPECT_EQ(F_.ShellOpened.back(), Target);
                if (E.Opener.Held) {
                    // The window took the click back while the opener still runs.
                    EXPECT_EQ(Ends->load(), Before) << "the window waited for the opener";
                    QTest::qWait(1600);
                    EXPECT_EQ(WarningsAbout(W->Log(), Target), Warned) << "said before the opener ended";
                    Fake.Release();
                }
                ASSERT_TRUE(test::WaitFor([&] { return Ends->load() == Before + 1; }, 60000));
                QApplication::processEvents();  // the end the window was handed before the count
                const char* Reason = Language == test::English ? E.English : E.French;
                if (Reason[0]) {
                    const std::string Said =
                        Format(Language == test::English ? "\"%s\" could not be opened: %s"
                                                         : "\"%s\" n'a pas pu \u00eatre ouvert : %s",
                               {Target, std::string(Reason)});
                    EXPECT_TRUE(test::LogHas(W->Log(), EVT_WARNING, Said)) << W->Log().LastLogEntry();
                    EXPECT_EQ(WarningsAbout(W->Log(), Target), Warned + 1);
                    EXPECT_TRUE(W->DockLog()->isVisible()) << "the log panel did not come forward";
                } else {
                    EXPECT_EQ(WarningsAbout(W->Log(), Target), Warned);
                }
                if (E.Opener.Kind != TFakeOpener::Missing) {
                    EXPECT_EQ(Fake.Opened(), Target + "\n");
                }
            }
        }
    }

    std::unique_ptr<TFrm_TrevantoMain> W;
    std::shared_ptr<std::atomic<int>> Ends = std::make_shared<std::atomic<int>>(0);

private:
    TWindowFixture& F_;
};

TEST(MainWindowDesktopOpen, OpenFolderInTheJobBoxSaysWhyTheFolderCouldNotBeOpened) {
    TWindowFixture F;
    TOpenerWindow O(F);
    ASSERT_TRUE(O.Start());
    const std::string Dvd = F.Dir.file("work/Holiday") + "/";
    std::filesystem::create_directories(Dvd + "VIDEO_TS");
    O.EveryEndingIsSaid(Dvd, [&] {
        F.Prompts.ButtonAnswers = {true};  // the box's "Open folder"
        O.W->JobFinished(TJobResult::Ok(Dvd));
        return !F.Prompts.Boxes.empty() && F.Prompts.Boxes.back().Button == O.W->Translate("Open folder");
    });
}

TEST(MainWindowDesktopOpen, EditSubtitlesSaysWhyTheFileCouldNotBeOpened) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    TOpenerWindow O(F);
    const std::string Film = F.Dir.file("Holiday.avi"), Srt = F.Dir.file("Holiday.srt");
    ASSERT_TRUE(test::MakeClip(Film, 2));
    test::WriteFile(Srt, "1\n00:00:00,200 --> 00:00:01,500\nHello, DVD\n");
    ASSERT_TRUE(O.Start());
    O.W->AddFiles({Film});
    ASSERT_TRUE(test::WaitFor([&] { return O.W->Project().Count() == 1 && !O.W->Pieces().AddBusy(); }));
    // The film's SRT file of the same name came with it.
    TProjectTree* Tree = test::TreeOf(*O.W);
    ASSERT_NE(Tree, nullptr);
    const QModelIndex Group = Tree->Model()->GroupIndex(0, TG_SUBTITLES);
    QModelIndex File;
    for (int r = 0; r < Tree->model()->rowCount(Group); ++r)
        if (Tree->Model()->Ref(Tree->model()->index(r, 0, Group)).Kind == TProjectTreeModel::NK_SUB_FILE)
            File = Tree->model()->index(r, 0, Group);
    ASSERT_TRUE(File.isValid());
    O.EveryEndingIsSaid(Srt, [&] {
        std::unique_ptr<QMenu> Menu = Tree->BuildContextMenu(File);
        if (!Menu) return false;
        for (QAction* A : Menu->actions())
            if (A->text().toStdString() == O.W->Translate("Edit Subtitles") && A->isEnabled()) {
                A->trigger();
                return true;
            }
        return false;
    });
}

TEST(MainWindowDesktopOpen, TheUpdateSiteSaysWhyItCouldNotBeOpened) {
    const std::string Reply = "9.9.0.1\r\n";
    test::TTinyHttpServer Server("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(Reply.size()) + "\r\n\r\n" + Reply);
    TWindowFixture F;
    F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Gen_CheckForUpdate",
                        TRegValue::String("FALSE"));
    const std::string Page = "http://127.0.0.1:1/download";
    F.ConfigureUpdater = [&](TNetUpdater& U) {
        U.WebBaseForUpdateFiles = "http://" + Server.Base();
        U.DownloadPage = Page;
        U.SetCurrentVersion("2.1.0.110");
    };
    TOpenerWindow O(F);
    ASSERT_TRUE(O.Start());
    O.EveryEndingIsSaid(Page, [&] {
        // "Check update", then Yes to opening the update site.
        F.Prompts.Answers = {true};
        const std::size_t Handed = F.ShellOpened.size();
        O.W->Update().ActCheckUpdate->trigger();
        return test::WaitFor([&] { return F.ShellOpened.size() > Handed && !O.W->Update().Updater()->Running(); });
    });
}

TEST(MainWindowDesktopOpen, TheAboutBoxsLinkSaysWhyItCouldNotBeOpened) {
    TWindowFixture F;
    F.RealDialogs = true;
    std::string Link;
    F.RunModal = [&Link](QDialog& D) {
        auto* About = qobject_cast<TFrm_About*>(&D);
        if (!About) {
            ADD_FAILURE() << "not the about box: " << D.objectName().toStdString();
            return false;
        }
        D.show();
        QTest::mouseClick(About->lb_Website, Qt::LeftButton);
        Link = About->lb_Website->text().toStdString();
        D.hide();
        return true;
    };
    TOpenerWindow O(F);
    ASSERT_TRUE(O.Start());
    O.EveryEndingIsSaid(OrvandelWebsite, [&] {
        Link.clear();
        O.W->findChild<QAction*>("ActAbout")->trigger();
        return Link == OrvandelWebsite;  // the box's link was clicked
    });
}

}  // namespace
}  // namespace orv
