// The window's project actions and what goes with them: a project edited in one window is saved
// (byte for byte what the project writer gives) and loaded into a fresh one with the same tree;
// the save and load dialogs' folders, names and overwrite question; the add, subtitle and
// project dialogs' start folders; the enabling of the actions; the menus, the preview button,
// "Online Help", the summary in the status bar and the themes.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <atomic>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/base/U_Format.h"
#include "engine/base/Various_utils.h"
#include "tests/gui/FakeOpenerPath.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LangTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "ui/options/F_Options.h"
#include "ui/main_window/F_TrevantoMain_DialogFolders.h"
#include "ui/project_file/F_TrevantoMain_ProjectFile.h"
#include "ui/main_window/F_TrevantoMain_Themes.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/project_tree/U_ProjectTree.h"

namespace orv {
namespace {

using test::TreeOf;

namespace fs = std::filesystem;
using test::TWindowFixture;

// Every node's text and check state, depth first.
void Dump(const QAbstractItemModel& M, const QModelIndex& Parent, int Depth, std::vector<std::string>& Out) {
    for (int r = 0; r < M.rowCount(Parent); ++r) {
        const QModelIndex I = M.index(r, 0, Parent);
        const QVariant Check = M.data(I, Qt::CheckStateRole);
        Out.push_back(std::string(static_cast<std::size_t>(Depth) * 2, ' ') + M.data(I).toString().toStdString() +
                      (Check.isValid() ? " [" + std::to_string(Check.toInt()) + "]" : ""));
        Dump(M, I, Depth + 1, Out);
    }
}

std::vector<std::string> TreeDump(TFrm_TrevantoMain& W) {
    std::vector<std::string> Out;
    Dump(*TreeOf(W)->model(), QModelIndex(), 0, Out);
    return Out;
}

std::unique_ptr<TFrm_TrevantoMain> Started(TWindowFixture& F) {
    auto W = F.Make();
    W->show();
    EXPECT_TRUE(W->Startup());
    return W;
}

void AddAndWait(TFrm_TrevantoMain& W, const std::vector<std::string>& Files, int Titles) {
    W.AddFiles(Files);
    EXPECT_TRUE(test::WaitFor([&] { return W.Project().Count() == Titles && !W.Pieces().AddBusy(); }));
}

// Two films in Dir/films, the first with an SRT file of its name.
struct TFilms {
    std::string Beach, Garden, Srt;
};

TFilms MakeFilms(TWindowFixture& F) {
    TFilms R;
    fs::create_directories(F.Dir.file("films"));
    R.Beach = F.Dir.file("films/Beach.avi");
    R.Garden = F.Dir.file("films/Garden.avi");
    R.Srt = F.Dir.file("films/Beach.srt");
    EXPECT_TRUE(test::MakeClip(R.Beach, 2));
    EXPECT_TRUE(test::MakeClip(R.Garden, 1));
    std::ofstream(R.Srt) << "1\n00:00:00,200 --> 00:00:01,000\nBonjour\n\n2\n00:00:01,100 --> 00:00:01,800\nla mer\n";
    return R;
}

TEST(MainWindowProject, SavedProjectLoadsIntoAFreshWindowWithTheSameTree) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    const TFilms Films = MakeFilms(F);
    std::vector<std::string> Before;
    std::string Written;
    const std::string Target = F.WorkingFolder() + "/Holidays.Orvdoc";
    {
        auto W = Started(F);
        AddAndWait(*W, {Films.Beach, Films.Garden}, 2);
        ASSERT_EQ(W->Project().Count(), 2);
        ASSERT_EQ(W->Project()[0].External_Subts().Count(), 1);
        TProjectTree* Tree = TreeOf(*W);
        TProjectTreeModel* M = Tree->Model();
        // Menu texts edited in the tree, the menu title too, and chapters added to both titles.
        ASSERT_TRUE(M->setData(M->TitleIndex(0), "At the beach"));
        ASSERT_TRUE(M->setData(M->GroupIndex(1, 3), "A garden party"));
        ASSERT_TRUE(M->setData(M->index(0, 0, M->MenuIndex()), "Holidays 2026"));
        // Chapter times inside the short films: two in the first, one in the second.
        const int Times[] = {1, 2, 1};
        int Next = 0;
        F.Dialogs.OnChapterTime = [&](int& S) {
            S = Times[Next++];
            return true;
        };
        for (int t : {0, 0, 1}) {
            Tree->setCurrentIndex(M->GroupIndex(t, 2));
            ASSERT_TRUE(Tree->ActAddChapter->isEnabled());
            Tree->ActAddChapter->trigger();
        }
        ASSERT_EQ(W->Project()[0].Chapters().Count(), 2);
        ASSERT_EQ(W->Project()[1].Chapters().Count(), 1);
        Tree->expandAll();
        Before = TreeDump(*W);

        // The dialog proposes the working folder and the project's name; another extension
        // becomes ours.
        ASSERT_TRUE(W->ActSaveProject->isEnabled());
        F.Prompts.Saved = {F.WorkingFolder() + "/Holidays.txt"};
        W->ActSaveProject->trigger();
        ASSERT_EQ(F.Prompts.FileDialogs.size(), 1u);
        EXPECT_EQ(F.Prompts.FileDialogs[0].Kind, "SaveFile");
        EXPECT_EQ(F.Prompts.FileDialogs[0].Folder, F.WorkingFolder());
        EXPECT_EQ(F.Prompts.FileDialogs[0].Name, "Beach.Orvdoc");
        ASSERT_TRUE(fs::exists(Target));
        EXPECT_FALSE(fs::exists(F.WorkingFolder() + "/Holidays.txt"));
        EXPECT_EQ(W->Project().Project_Name(), "Holidays");
        Written = test::ReadFile(Target);
        // Byte for byte what the project writer gives for this model.
        EXPECT_EQ(Written, ProjectFileBytes(W->Project(), W->Menu()));
        EXPECT_NE(Written.find("<friendly_name>At the beach</friendly_name>"), std::string::npos);
        const std::string Saved = "Project \"" + Target + "\" saved.";
        EXPECT_TRUE(test::LogHas(W->Log(), EVT_INFO, Saved));
        EXPECT_EQ(W->StatusBarText(), Saved);
        EXPECT_TRUE(F.Prompts.Boxes.empty());
    }
    {
        TWindowFixture G;
        G.ConversionSettings();
        auto W = Started(G);
        ASSERT_FALSE(W->ActSaveProject->isEnabled());
        ASSERT_TRUE(W->ActLoadProject->isEnabled());
        G.Prompts.Chosen = {{Target}};
        W->ActLoadProject->trigger();
        ASSERT_EQ(G.Prompts.FileDialogs.size(), 1u);
        EXPECT_EQ(G.Prompts.FileDialogs[0].Kind, "OpenFile");
        EXPECT_EQ(G.Prompts.FileDialogs[0].Folder, G.WorkingFolder());
        EXPECT_EQ(G.Prompts.FileDialogs[0].Name, "New Project.Orvdoc");
        ASSERT_EQ(W->Project().Count(), 2);
        TreeOf(*W)->expandAll();
        EXPECT_EQ(TreeDump(*W), Before);
        EXPECT_EQ(ProjectFileBytes(W->Project(), W->Menu()), Written);
        EXPECT_TRUE(W->ActSaveProject->isEnabled());
        EXPECT_TRUE(G.Prompts.Boxes.empty());
    }
    {
        // A project file added like a film (a drop, the command line) still loads.
        TWindowFixture H;
        auto W = Started(H);
        W->AddFiles({Films.Garden, Target});
        ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 2 && !W->Pieces().AddBusy(); }));
        TreeOf(*W)->expandAll();
        EXPECT_EQ(TreeDump(*W), Before);
    }
}

TEST(MainWindowProject, SaveAsksBeforeReplacingTheFileItWrites) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    const TFilms Films = MakeFilms(F);
    auto W = Started(F);
    AddAndWait(*W, {Films.Garden}, 1);
    const std::string Old = F.WorkingFolder() + "/Old.Orvdoc";
    std::ofstream(Old) << "keep me";
    // The chosen name differs only by its extension: the question names the file written.
    // No: the dialog again, in that file's folder with its name; Yes: written.
    F.Prompts.Saved = {F.WorkingFolder() + "/Old.xml", F.WorkingFolder() + "/Old.Orvdoc"};
    F.Prompts.Answers = {false, true};
    W->ActSaveProject->trigger();
    ASSERT_EQ(F.Prompts.Boxes.size(), 2u);
    EXPECT_EQ(F.Prompts.Boxes[0].Text, "File \"" + Old + "\" already exists.\r\nDo you want to replace it?");
    ASSERT_EQ(F.Prompts.FileDialogs.size(), 2u);
    EXPECT_EQ(F.Prompts.FileDialogs[1].Folder, F.WorkingFolder());
    EXPECT_EQ(F.Prompts.FileDialogs[1].Name, "Old.Orvdoc");
    EXPECT_EQ(test::ReadFile(Old), ProjectFileBytes(W->Project(), W->Menu()));
    // Cancelled: nothing is written.
    fs::remove(Old);
    W->ActSaveProject->trigger();
    EXPECT_FALSE(fs::exists(Old));
}

TEST(MainWindowProject, ActionsFollowTheProjectAndTheConversion) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    const TFilms Films = MakeFilms(F);
    auto W = Started(F);
    TProjectTree* Tree = TreeOf(*W);
    // An empty project: nothing to save, no title to give chapters or subtitles to.
    EXPECT_FALSE(W->ActSaveProject->isEnabled());
    EXPECT_TRUE(W->ActLoadProject->isEnabled());
    for (QAction* A : {W->ActAddStt, Tree->ActAddChapter, Tree->ActRemoveChapter, Tree->ActRemoveStt})
        EXPECT_FALSE(A->isEnabled()) << A->objectName().toStdString();
    AddAndWait(*W, {Films.Garden}, 1);
    EXPECT_TRUE(W->ActSaveProject->isEnabled());
    Tree->setCurrentIndex(Tree->Model()->TitleIndex(0));
    for (QAction* A : {W->ActAddStt, Tree->ActAddChapter, Tree->ActRemoveChapter, Tree->ActRemoveStt})
        EXPECT_TRUE(A->isEnabled()) << A->objectName().toStdString();
    W->SetConverting(true);
    for (QAction* A : {W->ActLoadProject, W->ActAddStt, Tree->ActAddChapter, Tree->ActRemoveChapter})
        EXPECT_FALSE(A->isEnabled()) << A->objectName().toStdString();
    W->SetConverting(false);
    EXPECT_TRUE(W->ActLoadProject->isEnabled());
    // The title goes: the actions that need one go off again.
    Tree->ActNewProject->trigger();
    EXPECT_FALSE(W->ActSaveProject->isEnabled());
    EXPECT_FALSE(W->ActAddStt->isEnabled());
    EXPECT_FALSE(Tree->ActAddChapter->isEnabled());
}

TEST(MainWindowDialogFolders, AddSubtitleAndProjectDialogsStartWhereTheyShould) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    const TFilms Films = MakeFilms(F);
    fs::create_directories(F.Dir.file("subs"));
    const std::string OtherSrt = F.Dir.file("subs/Garden.en.srt");
    std::ofstream(OtherSrt) << "1\n00:00:00,100 --> 00:00:00,900\nHello\n";
    auto W = Started(F);
    const std::string Documents = ExistingFolder(TDialogFolders(GetMyDocumentsFolder()).AddFolder(W->Settings()));
    ASSERT_FALSE(Documents.empty());

    // The add dialog: the documents folder every time unless the folder is remembered.
    F.Prompts.Chosen = {{Films.Garden}};
    W->ActAdd->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
    W->ActAdd->trigger();
    ASSERT_EQ(F.Prompts.FileDialogs.size(), 2u);
    EXPECT_EQ(F.Prompts.FileDialogs[0].Folder, Documents);
    EXPECT_EQ(F.Prompts.FileDialogs[1].Folder, Documents);

    // "Add Subtitle Channel": the title's own folder, whatever was chosen before.
    TProjectTree* Tree = TreeOf(*W);
    Tree->setCurrentIndex(Tree->Model()->TitleIndex(0));
    F.Prompts.Chosen = {{OtherSrt, Films.Beach}};
    W->ActAddStt->trigger();
    EXPECT_EQ(F.Prompts.FileDialogs.back().Folder, F.Dir.file("films"));
    // Only subtitle files are taken.
    ASSERT_EQ(W->Project()[0].External_Subts().Count(), 1);
    EXPECT_EQ(W->Project()[0].External_Subts()[0].filename, OtherSrt);
    EXPECT_EQ(W->Project().Count(), 1);

    // Remembered: each dialog starts where it was last.
    W->Settings().Gen_RememberLastOpenedFolder = true;
    F.Prompts.Chosen = {{Films.Beach}};
    W->ActAdd->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 2 && !W->Pieces().AddBusy(); }));
    W->ActAdd->trigger();
    EXPECT_EQ(F.Prompts.FileDialogs.back().Folder, F.Dir.file("films"));
    fs::create_directories(F.Dir.file("projects"));
    F.Prompts.Saved = {F.Dir.file("projects/p.Orvdoc")};
    W->ActSaveProject->trigger();
    W->ActLoadProject->trigger();
    EXPECT_EQ(F.Prompts.FileDialogs.back().Kind, "OpenFile");
    EXPECT_EQ(F.Prompts.FileDialogs.back().Folder, F.Dir.file("projects"));
    EXPECT_EQ(F.Prompts.FileDialogs.back().Name, "p.Orvdoc");
}

TEST(MainWindowDialogFolders, AMissingFolderNeverFillsTheNameBox) {
    // A fresh profile: the working folder does not exist yet.
    test::TempDir D;
    const std::string Missing = D.file("Documents/Orvandel");
    fs::create_directories(D.file("Documents"));
    EXPECT_EQ(ExistingFolder(Missing), D.file("Documents"));
    EXPECT_EQ(ExistingFolder(D.file("Documents") + "/"), D.file("Documents"));
    EXPECT_EQ(ExistingFolder("/"), "/");
    for (const std::string& Name : {std::string(), std::string("New Project.Orvdoc")}) {
        QFileDialog Dlg;
        Dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        PrepareFileDialog(Dlg, "Pictures|*.png", Missing, Name);
        auto* Edit = Dlg.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(Edit, nullptr);
        EXPECT_EQ(Edit->text().toStdString(), Name);
        EXPECT_EQ(Dlg.directory().absolutePath().toStdString(), D.file("Documents"));
    }
}

TEST(MainWindowMenus, MenusButtonsAndHelp) {
    TWindowFixture F;
    auto W = Started(F);
    auto Names = [&](const char* Menu) {
        std::vector<std::string> R;
        if (auto* M = W->findChild<QMenu*>(Menu))
            for (QAction* A : M->actions())
                if (!A->isSeparator()) R.push_back(A->objectName().toStdString());
        return R;
    };
    const std::vector<std::string> File = Names("MnuFile");
    for (const char* A : {"ActAddSegment", "ActNewProject", "ActLoadProject", "ActSaveProject", "ActExit"})
        EXPECT_NE(std::find(File.begin(), File.end(), A), File.end()) << A;
    const std::vector<std::string> Edit = Names("MnuEdit");
    EXPECT_NE(std::find(Edit.begin(), Edit.end(), "ActAddStt"), Edit.end());
    EXPECT_EQ(Names("MnuSettings"),
              (std::vector<std::string>{"ActSetGeneral", "ActSetLanguage", "ActSetChapters", "ActSetAuthoring",
                                        "ActSetTvFormat", "ActSetBurning", "ActSetSubtitles", "ActSetAudio",
                                        "ActSetEncoding"}));
    std::vector<int> Pages;
    F.Dialogs.OnOptions = [&](int Page) {
        Pages.push_back(Page);
        return false;
    };
    for (const char* A : {"ActSetBurning", "ActSetEncoding", "ActSetGeneral"}) W->findChild<QAction*>(A)->trigger();
    EXPECT_EQ(Pages, (std::vector<int>{5, 8, 0}));

    // "Online Help" opens the README installed beside the program (its hint is the link).
    const std::vector<std::string> Help = Names("MnuHelp");
    ASSERT_FALSE(Help.empty());
    EXPECT_EQ(Help.front(), "ActOnlineHelp");
    W->ActOnlineHelp->trigger();
    ASSERT_EQ(F.ShellOpened.size(), 1u);
    EXPECT_EQ(F.ShellOpened[0], W->ActOnlineHelp->statusTip().toStdString());
    EXPECT_EQ(test::ReadFile(F.ShellOpened[0]), test::ReadFile(ORV_SOURCE_DIR "/README.md"));

    // The preview button beside the tree shows and hides the preview panel.
    auto* Bar = W->findChild<QToolBar*>("apButtonBar");
    ASSERT_NE(Bar, nullptr);
    auto* Button = Bar->findChild<QToolButton*>("BtTogglePreview");
    ASSERT_NE(Button, nullptr);
    const bool Hidden = W->DockPreview()->isHidden();
    QTest::mouseClick(Button, Qt::LeftButton);
    EXPECT_EQ(W->DockPreview()->isHidden(), !Hidden);
    QTest::mouseClick(Button, Qt::LeftButton);
    EXPECT_EQ(W->DockPreview()->isHidden(), Hidden);
}

// "Open Log file" (in the help menu) first writes the log file with what the log panel holds
// (on a first run there is none yet), then hands it to the desktop's opener, a fake one on PATH
// here, without waiting for it. When the opener ends with a failure, however late (no program
// for the file: exit 4 after two seconds), the log says so with the reason, in the window's
// language.
TEST(MainWindowMenus, OpenLogFileWritesTheLogThenSaysWhyTheDesktopCouldNotOpenIt) {
    struct TCase {
        int ExitCode, DelaySeconds;
        std::uint32_t Language;
        const char* Said;  // "" for nothing; %s: the log file
    };
    const TCase Cases[] = {
        {0, 0, test::English, ""},
        {0, 2, test::English, ""},
        {2, 0, test::English, "\"%s\" could not be opened: the file does not exist"},
        {4, 2, test::English, "\"%s\" could not be opened: no program could open it"},
        {4, 2, test::French, "\"%s\" n'a pas pu \u00eatre ouvert : aucun programme n'a pu l'ouvrir"},
        {3, 0, test::English, "\"%s\" could not be opened: a program the desktop's opener needs is missing"},
        {9, 0, test::English, "\"%s\" could not be opened: the desktop's opener ended with code 9"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE("exit " + std::to_string(C.ExitCode) + " after " + std::to_string(C.DelaySeconds) + " s");
        TWindowFixture F;
        F.ProgramDataFolder = test::ProgramWithLanguages(F);
        test::TempDir Bin;
        test::TFakeOpenerPath Opener(Bin, C.ExitCode, C.DelaySeconds);
        // The real opener; its ends are counted after the window got them.
        auto Ends = std::make_shared<std::atomic<int>>(0);
        F.Opener = [Ends](const std::string& Target, TShellOpenDone Done) {
            ShellOpenAsync(Target, [Ends, Done](const TShellOpenExit& E) {
                Done(E);
                ++*Ends;
            });
        };
        auto W = F.Make();
        W->Lang().List().UserLanguage = [] { return std::uint16_t{test::English}; };
        W->show();
        ASSERT_TRUE(W->Startup());
        if (C.Language != test::English) {
            ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(C.Language));
        }
        const std::string LogFile = W->Log().LogFileName;
        ASSERT_FALSE(fs::exists(LogFile)) << "a first run has no log file yet";
        W->Log().Info("Shown in the log panel before the log is opened");

        auto* Help = W->findChild<QMenu*>("MnuHelp");
        ASSERT_NE(Help, nullptr);
        QAction* Open = nullptr;
        for (QAction* A : Help->actions())
            if (A->objectName() == "ActOpenLog") Open = A;
        ASSERT_NE(Open, nullptr);
        Open->trigger();
        const std::string Said = C.Said[0] ? Format(C.Said, {LogFile}) : std::string();
        // The end comes through the window's event loop, which has not run since.
        EXPECT_FALSE(!Said.empty() && test::LogHas(W->Log(), EVT_WARNING, Said)) << "said before the opener ended";

        ASSERT_TRUE(test::WaitFor([&] { return Ends->load() == 1; }, 60000));
        QApplication::processEvents();  // the end the window was handed before the count
        EXPECT_EQ(Opener.Opened(), LogFile + "\n");
        // The opener was given this run's log, written before it was opened.
        EXPECT_NE(Opener.Seen().find("\tShown in the log panel before the log is opened"), std::string::npos);
        if (!Said.empty()) {
            EXPECT_TRUE(test::LogHas(W->Log(), EVT_WARNING, Said)) << W->Log().LastLogEntry();
        } else {
            for (int i = 0; i < W->Log().EntryCount(); ++i) {
                const TLoggedEvent& E = W->Log().GetEntry(i);
                EXPECT_FALSE(E.Severity() == EVT_WARNING && E.Text().find(LogFile) != std::string::npos) << E.Text();
            }
        }
    }
}

// The dialogs list project files under a caption of the window's language, as Qt's file dialog
// shows them.
TEST(MainWindowMenus, ShortcutsSaveAndLoad) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    F.ProgramDataFolder = test::ProgramWithLanguages(F);
    const TFilms Films = MakeFilms(F);
    auto W = Started(F);
    AddAndWait(*W, {Films.Garden}, 1);
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    auto ShownFilters = [](const std::string& Filter) {
        QFileDialog D;
        D.setOption(QFileDialog::DontUseNativeDialog);
        PrepareFileDialog(D, Filter, std::string(), std::string());
        return D.nameFilters().join(";;").toStdString();
    };
    struct {
        std::uint32_t Language;
        std::string Filters;
    } Cases[] = {
        {test::English, "Orvandel project (*.Orvdoc *.orvdoc *.ORVDOC);;All files (*)"},
        {test::French, "Projet Orvandel (*.Orvdoc *.orvdoc *.ORVDOC);;Tous les fichiers (*)"},
    };
    for (const auto& C : Cases) {
        ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(C.Language));
        F.Prompts.FileDialogs.clear();
        QTest::keyClick(W.get(), Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(W.get(), Qt::Key_L, Qt::ControlModifier);
        ASSERT_EQ(F.Prompts.FileDialogs.size(), 2u);
        EXPECT_EQ(F.Prompts.FileDialogs[0].Kind, "SaveFile");
        EXPECT_EQ(F.Prompts.FileDialogs[1].Kind, "OpenFile");
        for (const auto& D : F.Prompts.FileDialogs) EXPECT_EQ(ShownFilters(D.Filter), C.Filters) << D.Kind;
    }
}

TEST(MainWindowSummary, StandsInTheStatusBarWithOneAmpersandAndItsLinesApart) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    const TFilms Films = MakeFilms(F);
    auto W = Started(F);
    auto* Status = W->statusBar()->findChild<QLabel*>("LbProjectStatus");
    ASSERT_NE(Status, nullptr);
    EXPECT_EQ(Status->text().toStdString(), "Drag & drop video files to the list or click the add button");
    EXPECT_TRUE(Status->isVisible());
    AddAndWait(*W, {Films.Beach}, 1);
    EXPECT_EQ(Status->text().toStdString().rfind("1 video, ~ 00:00:0", 0), 0u) << Status->text().toStdString();
    // A message in the status bar leaves the summary where it is.
    W->statusBar()->showMessage("Something else");
    EXPECT_TRUE(Status->isVisible());

    // The information panel squeezed under the preview: every line keeps its room (the panel
    // scrolls instead), none is cut off or drawn over another.
    W->ShowSourceDetails(0);
    W->DockInfo()->show();
    W->DockPreview()->show();
    QApplication::processEvents();
    W->resizeDocks({W->DockPreview(), W->DockInfo()}, {1000, W->DockInfo()->minimumHeight()}, Qt::Vertical);
    QApplication::processEvents();
    std::vector<QRect> Rects;
    for (const char* Name : {"LBNumberOfSegments", "LbDuration", "LbSourceDetails"}) {
        auto* L = W->DockInfo()->findChild<QLabel*>(Name);
        ASSERT_NE(L, nullptr) << Name;
        ASSERT_TRUE(L->isVisible()) << Name;
        EXPECT_GE(L->height(), L->heightForWidth(L->width())) << Name;
        Rects.push_back(QRect(L->mapTo(W->DockInfo(), QPoint(0, 0)), L->size()));
    }
    for (std::size_t a = 0; a < Rects.size(); ++a)
        for (std::size_t b = a + 1; b < Rects.size(); ++b) EXPECT_FALSE(Rects[a].intersects(Rects[b])) << a << " " << b;
}

class MainWindowThemes : public ::testing::Test {
protected:
    void SetUp() override { Original = QApplication::style()->name().toStdString(); }
    void TearDown() override { EXPECT_EQ(QApplication::style()->name().toStdString(), Original); }
    std::string Original;
    // An installed style that is not the one in use.
    std::string Other() const {
        for (const QString& K : QStyleFactory::keys())
            if (K.compare(QString::fromStdString(Original), Qt::CaseInsensitive) != 0) return K.toStdString();
        return {};
    }
};

TEST_F(MainWindowThemes, TheListIsTheInstalledStylesAndDefaultIsThePlatformsOwn) {
    const std::string O = Other();
    ASSERT_FALSE(O.empty());
    TStyleThemes T;
    std::vector<std::string> Expected{"Default"};
    for (const QString& K : QStyleFactory::keys()) Expected.push_back(K.toStdString());
    EXPECT_EQ(T.Names(), Expected);
    EXPECT_EQ(T.Current(), "Default");
    T.Apply(O);
    EXPECT_EQ(QApplication::style()->name().compare(QString::fromStdString(O), Qt::CaseInsensitive), 0);
    EXPECT_EQ(T.Current(), O);
    T.Apply("No such style");
    EXPECT_EQ(T.Current(), O);
    T.Apply("Default");
    EXPECT_EQ(QApplication::style()->name().toStdString(), Original);
    EXPECT_EQ(T.Current(), "Default");
}

TEST_F(MainWindowThemes, StartUpAppliesTheSettingAndTheDialogSwitchesAtOnce) {
    const std::string O = Other();
    ASSERT_FALSE(O.empty());
    TWindowFixture F;
    F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Gen_Theme",
                        TRegValue::String(O));
    F.RealDialogs = true;
    std::vector<std::string> Listed;
    std::string Selected, AfterClick;
    F.RunModal = [&](QDialog& D) {
        auto* O2 = qobject_cast<TFrm_Options*>(&D);
        if (!O2) return false;
        D.show();
        QApplication::processEvents();
        for (int i = 0; i < O2->Gen_Theme->count(); ++i) Listed.push_back(O2->Gen_Theme->item(i)->text().toStdString());
        if (!O2->Gen_Theme->selectedItems().isEmpty()) Selected = O2->Gen_Theme->selectedItems()[0]->text().toStdString();
        QListWidgetItem* Default = O2->Gen_Theme->item(0);
        QTest::mouseClick(O2->Gen_Theme->viewport(), Qt::LeftButton, {},
                          O2->Gen_Theme->visualItemRect(Default).center());
        AfterClick = QApplication::style()->name().toStdString();
        D.hide();
        return false;  // Cancel: the theme clicked stays
    };
    {
        auto W = Started(F);
        EXPECT_EQ(QApplication::style()->name().compare(QString::fromStdString(O), Qt::CaseInsensitive), 0);
        W->ActOptions->trigger();
        ASSERT_FALSE(Listed.empty());
        EXPECT_EQ(Listed.front(), "Default");
        EXPECT_EQ(Selected, O);
        EXPECT_EQ(AfterClick, Original);
        EXPECT_EQ(W->Themes().Current(), "Default");
        EXPECT_EQ(W->Settings().Gen_Theme, O);  // Cancel saved nothing
    }
}

}  // namespace
}  // namespace orv
