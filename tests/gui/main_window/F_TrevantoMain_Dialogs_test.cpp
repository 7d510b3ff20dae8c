// The window's preview panel, options dialog and audio preview, wired into the window: the
// conversion's pictures in the preview dock, the options dialog opened from the tree on its
// page with OK saving to the store, and a tree's audio stream played into ALSA's file device
// (compared with the ffmpeg tool's decoding) and stopped.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "engine/audio/U_AudioPlayer.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LangTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "ui/options/F_Options.h"
#include "ui/preview/F_TrevantoMain_Preview.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/main_window/F_TrevantoMain_WireAudio.h"
#include "ui/main_window/F_TrevantoMain_WirePreview.h"
#include "ui/project_tree/U_ProjectTree.h"

namespace orv {
namespace {

using test::Clip;
using test::TreeOf;

using test::TWindowFixture;

std::unique_ptr<TFrm_TrevantoMain> WindowWith(TWindowFixture& F, const std::string& Film) {
    auto W = F.Make({"-overwrite", "TRUE"});
    W->show();
    EXPECT_TRUE(W->Startup());
    W->AddFiles({Film});
    EXPECT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
    return W;
}

TEST(MainWindowPreview, ConversionPicturesReachThePreviewDock) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    auto W = WindowWith(F, Clip(F, 2));
    ASSERT_EQ(W->Project().Count(), 1);
    W->DockPreview()->show();
    TMainPreviewWire* P = W->PreviewWire();
    ASSERT_NE(P, nullptr);
    ASSERT_EQ(W->DockPreview()->widget(), P->Panel());
    // Before the conversion the logo is shown (or the chosen title's picture).
    EXPECT_FALSE(P->Panel()->Sink()->CopyPicture().Empty());
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return W->Converting(); }));
    ASSERT_TRUE(test::WaitFor([&] { return P->ConversionFrames() > 0 || !W->Converting(); }, 60000));
    EXPECT_GT(P->ConversionFrames(), 0);
    // The pictures are the conversion's: PAL size, not the logo's 540 x 444.
    const TPreviewPicture Pic = P->Panel()->Sink()->CopyPicture();
    EXPECT_EQ(Pic.Width, 720);
    EXPECT_EQ(Pic.Height, 576);
    ASSERT_TRUE(test::WaitFor([&] { return !W->Converting(); }, 60000));
    EXPECT_FALSE(P->Panel()->ContextPopupAllowed());
}

TEST(MainWindowPreview, HiddenDockTurnsTheDriversPreviewOff) {
    TWindowFixture F;
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    ASSERT_NE(W->Converter(), nullptr);
    W->DockPreview()->show();
    QApplication::processEvents();
    EXPECT_TRUE(W->Converter()->PreviewEnabled.load());
    W->DockPreview()->hide();
    QApplication::processEvents();
    EXPECT_FALSE(W->Converter()->PreviewEnabled.load());
    EXPECT_EQ(F.Value("Dkp_Preview_Visible"), "0");
}

TEST(MainWindowPreview, TreeChoicesSwitchThePreview) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    auto W = WindowWith(F, Clip(F, 2));
    ASSERT_EQ(W->Project().Count(), 1);
    W->DockPreview()->show();
    TProjectTree* Tree = TreeOf(*W);
    TPreviewPanel* P = W->PreviewWire()->Panel();
    QAbstractItemModel* M = Tree->model();
    const QModelIndex Title = M->index(M->rowCount() - 1, 0);
    const QModelIndex Menu = Tree->Model()->MenuIndex();
    ASSERT_TRUE(Menu.isValid());
    Tree->selectionModel()->select(Title, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(P->Mode(), pmSourceFile);
    EXPECT_NE(P->PreviewInput(), nullptr);
    Tree->selectionModel()->select(Menu, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(P->Mode(), pmMenuPages);
    EXPECT_EQ(P->Sink()->CopyPicture().Width, 720);  // a menu page
    Tree->selectionModel()->clearSelection();
    EXPECT_EQ(P->Mode(), pmLogo);
    // Titles removed: the logo again after a source picture.
    Tree->selectionModel()->select(Title, QItemSelectionModel::ClearAndSelect);
    Tree->ActNewProject->trigger();
    EXPECT_EQ(W->Project().Count(), 0);
    EXPECT_EQ(P->Mode(), pmLogo);
}

// A click on a row of the window's tree, where the user clicks: on its text.
void ClickRow(TProjectTree& Tree, const QModelIndex& Row) {
    Tree.scrollTo(Row);
    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, Tree.visualRect(Row).center());
}

// The conversion's start clears the details label under the preview: neither the menu page nor
// the source picture's time shown before says anything about the pictures being converted.
TEST(MainWindowPreview, ConversionStartClearsTheDetailsLabel) {
    ORV_REQUIRE_TOOL("ffmpeg");
    for (const bool Menu : {true, false}) {
        SCOPED_TRACE(Menu ? "menu page" : "source picture");
        TWindowFixture F;
        F.ConversionSettings();
        auto W = WindowWith(F, Clip(F, 3));
        ASSERT_EQ(W->Project().Count(), 1);
        W->DockPreview()->show();
        TProjectTree* Tree = TreeOf(*W);
        TPreviewPanel* P = W->PreviewWire()->Panel();
        ClickRow(*Tree, Menu ? Tree->Model()->MenuIndex() : Tree->model()->index(1, 0));
        const QString Before = P->DetailsLabel()->text();
        EXPECT_TRUE(Menu ? Before == "Menu page #1" : Before.startsWith("Preview time: ")) << Before.toStdString();

        W->ActConvert->trigger();
        ASSERT_TRUE(test::WaitFor([&] { return W->Converting(); }));
        EXPECT_EQ(P->DetailsLabel()->text().toStdString(), "");
        F.Prompts.Answers = {true};
        W->ActConvert->trigger();  // cancelled: the test needs only the start
        ASSERT_TRUE(test::WaitFor([&] { return !W->Converting(); }, 60000));
    }
}

// The details label under the preview speaks the language the user switches to: the menu
// page's number and the source picture's time are written again, in French and back.
TEST(MainWindowPreview, DetailsLabelFollowsALanguageSwitch) {
    ORV_REQUIRE_TOOL("ffmpeg");
    for (const bool Menu : {true, false}) {
        SCOPED_TRACE(Menu ? "menu page" : "source picture");
        TWindowFixture F;
        F.ProgramDataFolder = test::ProgramWithLanguages(F);
        auto W = F.Make({"-overwrite", "TRUE"});
        W->Lang().List().UserLanguage = [] { return std::uint16_t{test::English}; };
        W->show();
        ASSERT_TRUE(W->Startup());
        W->AddFiles({Clip(F, 3)});
        ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
        W->DockPreview()->show();
        TProjectTree* Tree = TreeOf(*W);
        TPreviewPanel* P = W->PreviewWire()->Panel();
        ClickRow(*Tree, Menu ? Tree->Model()->MenuIndex() : Tree->model()->index(1, 0));
        const std::string English = P->DetailsLabel()->text().toStdString();
        ASSERT_TRUE(Menu ? English == "Menu page #1" : English.rfind("Preview time: ", 0) == 0) << English;
        const std::string Value = English.substr(English.find_first_of("#0123456789"));

        ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(test::French));
        const std::string French = P->DetailsLabel()->text().toStdString();
        EXPECT_EQ(French, Menu ? "Page de menu n°1" : "Temps de l'aperçu : " + Value);

        ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(test::English));
        EXPECT_EQ(P->DetailsLabel()->text().toStdString(), English);
    }
}

// Titles added while the menu pages are shown move the slider to the last page, in the range of
// the pages: after a 3-second source file was shown, one page of four entries leaves the slider
// at 0 of 0 (not at the end of the file's 3 seconds); pages of one entry give 0 to 1, at 1.
TEST(MainWindowPreview, AddedTitlesShowTheLastMenuPageWithTheSliderInThePagesRange) {
    ORV_REQUIRE_TOOL("ffmpeg");
    struct TCase {
        int PerPage, Maximum;
        bool Enabled;
        const char* Label;
    };
    for (const TCase& C : {TCase{4, 0, false, "Menu page #1"}, TCase{1, 1, true, "Menu page #2"}}) {
        SCOPED_TRACE(std::to_string(C.PerPage) + " entries a page");
        TWindowFixture F;
        auto W = WindowWith(F, Clip(F, 3));
        ASSERT_EQ(W->Project().Count(), 1);
        W->Menu().Setentries_per_pages(static_cast<std::uint8_t>(C.PerPage));
        W->DockPreview()->show();
        TProjectTree* Tree = TreeOf(*W);
        TPreviewPanel* P = W->PreviewWire()->Panel();
        QSlider* Slider = P->Slider();
        ClickRow(*Tree, Tree->model()->index(1, 0));
        ASSERT_EQ(P->Mode(), pmSourceFile);
        ASSERT_EQ(Slider->maximum(), 3);  // the file's seconds
        ClickRow(*Tree, Tree->Model()->MenuIndex());
        ASSERT_EQ(P->Mode(), pmMenuPages);

        W->AddFiles({Clip(F, 2)});
        ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 2 && !W->Pieces().AddBusy(); }));
        EXPECT_EQ(P->Mode(), pmMenuPages);
        EXPECT_EQ(Slider->minimum(), 0);
        EXPECT_EQ(Slider->maximum(), C.Maximum);
        EXPECT_EQ(Slider->value(), C.Maximum);
        EXPECT_EQ(Slider->isEnabled(), C.Enabled);
        EXPECT_EQ(P->DetailsLabel()->text().toStdString(), C.Label);
    }
}

// The options dialog opens centred on the window every time, measured once it is shown: at the
// first opening, after the window moved, and after the language changed to French, which widens
// it. It always lies within the screen.
TEST(MainWindowOptions, OpensCentredOnTheWindowEveryTimeAndInFrench) {
    TWindowFixture F;
    F.ConversionSettings();
    F.ProgramDataFolder = test::ProgramWithLanguages(F);
    F.RealDialogs = true;
    QRect Shown;
    F.RunModal = [&Shown](QDialog& D) {
        // Measured from the dialog's own loop, after it showed, then closed as Cancel would.
        QTimer::singleShot(0, &D, [&Shown, &D] {
            Shown = D.isVisible() ? D.frameGeometry() : QRect();
            D.reject();
        });
        return D.exec() == QDialog::Accepted;
    };
    auto W = F.Make();
    W->Lang().List().UserLanguage = [] { return std::uint16_t{test::English}; };
    W->show();
    ASSERT_TRUE(W->Startup());
    const QRect Screen = W->screen()->availableGeometry();
    // Opens the dialog over the window placed at TopLeft; false when it did not show.
    struct TOpening {
        QRect Dialog, Window;
    };
    auto OpenAt = [&](QPoint TopLeft) {
        W->move(TopLeft);
        QApplication::processEvents();
        Shown = QRect();
        W->ActOptions->trigger();
        return TOpening{Shown, W->frameGeometry()};
    };
    W->resize(Screen.width() * 3 / 4, Screen.height() * 3 / 4);
    const QPoint Far = Screen.topLeft() + QPoint(Screen.width() / 4, Screen.height() / 4);
    const TOpening English = OpenAt(Screen.topLeft());
    const TOpening Moved = OpenAt(Far);
    ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(test::French));
    const TOpening French = OpenAt(Screen.topLeft());
    EXPECT_GT(French.Dialog.width(), English.Dialog.width()) << "French texts are longer";
    for (const TOpening& O : {English, Moved, French}) {
        const QRect& D = O.Dialog;
        ASSERT_FALSE(D.isEmpty()) << "the dialog did not show";
        EXPECT_TRUE(Screen.contains(D)) << D.x() << "," << D.y() << " " << D.width() << "x" << D.height();
        // Centred on each axis, unless the screen's edge holds it back.
        const QPoint Centre = O.Window.center();
        if (D.left() > Screen.left() && D.right() < Screen.right()) {
            EXPECT_LE(std::abs(D.center().x() - Centre.x()), 1) << D.x() << " over " << O.Window.x();
        }
        if (D.top() > Screen.top() && D.bottom() < Screen.bottom()) {
            EXPECT_LE(std::abs(D.center().y() - Centre.y()), 1) << D.y() << " over " << O.Window.y();
        }
    }
    EXPECT_NE(Moved.Dialog.topLeft(), English.Dialog.topLeft()) << "it follows the window";
}

TEST(MainWindowOptions, TreeSettingsActionOpensItsPageAndOkSavesToTheStore) {
    TWindowFixture F;
    F.ConversionSettings();
    F.RealDialogs = true;
    std::vector<int> Pages;
    const std::string NewFolder = F.Dir.file("elsewhere");
    F.RunModal = [&](QDialog& D) {
        auto* O = qobject_cast<TFrm_Options*>(&D);
        if (!O) {
            ADD_FAILURE() << "not the options dialog";
            return false;
        }
        Pages.push_back(O->PageControl->currentIndex());
        O->Gen_WorkingFolder->setText(QString::fromStdString(NewFolder));
        return true;
    };
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    TProjectTree* Tree = TreeOf(*W);
    Tree->ActOptions[opAudio]->trigger();
    // The settings button opens the page shown last.
    W->ActOptions->trigger();
    Tree->ActOptions[opChapters]->trigger();
    EXPECT_EQ(Pages, (std::vector<int>{opAudio, opAudio, opChapters}));
    EXPECT_EQ(W->Settings().Gen_Workingfolder, NewFolder);
    const auto V = F.Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Gen_Workingfolder");
    ASSERT_TRUE(V.has_value());
    EXPECT_EQ(V->Text().value_or(""), NewFolder);
}

TEST(MainWindowDialogs, TreePromptsReachTheWindowsDialogs) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    auto W = WindowWith(F, Clip(F, 2));
    ASSERT_EQ(W->Project().Count(), 1);
    TProjectTree* Tree = TreeOf(*W);
    F.Dialogs.OnLanguage = [](std::string& Code) {
        Code = "fi";
        return true;
    };
    F.Dialogs.OnFont = [](TTextFont& Font) {
        Font.Name = "Liberation Serif";
        return true;
    };
    const QModelIndex Title = Tree->model()->index(Tree->model()->rowCount() - 1, 0);
    const QModelIndex Audio = Tree->model()->index(0, 0, Tree->model()->index(0, 0, Title));
    Tree->ActivateNode(Audio);  // a double-click on an audio stream
    EXPECT_EQ(W->Project()[0].AudioStream(0)->language, "fi");
    Tree->MenuButtonClicked(5);  // the menu's title font
    EXPECT_EQ(W->Menu().Title_Font().Name, "Liberation Serif");
    ASSERT_EQ(F.Dialogs.Calls.size(), 2u);
    EXPECT_EQ(F.Dialogs.Calls[0].rfind("Language ", 0), 0u);
    EXPECT_EQ(F.Dialogs.Calls[1].rfind("Font ", 0), 0u);
    W->findChild<QAction*>("ActAbout")->trigger();
    EXPECT_EQ(F.Dialogs.Calls.back(), "About");
}

TEST(MainWindowOptions, NoOptionsWhileConverting) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    auto W = WindowWith(F, Clip(F, 6));
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return W->Converting(); }));
    W->ActOptions->trigger();  // no handler: reaching the dialog fails the test
    EXPECT_TRUE(F.Dialogs.Calls.empty());
    F.Prompts.Answers = {true};
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return !W->Converting(); }, 60000));
}

TEST(MainWindowAudio, TreePlaysTheStreamIntoTheDeviceAndStops) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    const std::string Film = Clip(F, 2);
    auto W = WindowWith(F, Film);
    ASSERT_EQ(W->Project().Count(), 1);
    TProjectTree* Tree = TreeOf(*W);
    const std::string Raw = F.Dir.file("played.raw");
    W->AudioWire()->DeviceName = "file:'" + Raw + "',raw";
    // Title 0, its audio group, its first stream.
    const QModelIndex Title = Tree->model()->index(Tree->model()->rowCount() - 1, 0);  // after the menu node
    const QModelIndex Audio = Tree->model()->index(0, 0, Tree->model()->index(0, 0, Title));
    ASSERT_TRUE(Audio.isValid());
    ASSERT_NE(Tree->BuildContextMenu(Audio), nullptr);
    Tree->ActPlayAudio->trigger();
    ASSERT_NE(W->AudioWire()->Player(), nullptr);
    // Played to its end: the tree's action says "Play Audio" again.
    ASSERT_TRUE(test::WaitFor([&] { return !W->AudioWire()->Playing(); }, 20000));
    ASSERT_TRUE(test::WaitFor([&] { return Tree->ActPlayAudio->text().contains("Play"); }));
    // 16-bit streams play as 16 bits, float ones as 32.
    auto Reference = [&](const char* Format) {
        const test::TToolRun R =
            test::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", Film, "-map", "0:a:0", "-f", Format, "-"});
        EXPECT_TRUE(R.Exited && R.ExitCode == 0) << R.Err;
        return R.Out;
    };
    const std::string Got = test::ReadFile(Raw);
    ASSERT_FALSE(Got.empty());
    const std::string S16 = Reference("s16le"), S32 = Reference("s32le");
    EXPECT_TRUE(Got == S16 || Got == S32) << Got.size() << " bytes played, the tool decodes " << S16.size() << "/"
                                          << S32.size();

    // Again, stopped at once: the second request stops it.
    ASSERT_NE(Tree->BuildContextMenu(Audio), nullptr);
    Tree->ActPlayAudio->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return Tree->ActPlayAudio->text().contains("Stop"); }));
    Tree->ActPlayAudio->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return !W->AudioWire()->Playing(); }, 20000));
    ASSERT_TRUE(test::WaitFor([&] { return Tree->ActPlayAudio->text().contains("Play"); }));
    EXPECT_TRUE(F.Prompts.Boxes.empty());
}

TEST(MainWindowAudio, AStreamWithoutDecoderShowsTheBox) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    auto W = WindowWith(F, Clip(F, 2));
    ASSERT_EQ(W->Project().Count(), 1);
    // An ordinal with no stream behind it has no decoder.
    W->AudioWire()->PlayRequested(0, 5);
    ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
    EXPECT_EQ(F.Prompts.Boxes[0].Text,
              "There is no available decoder for this audio format.\r\nDuring conversion, this audio track will be voided.");
    EXPECT_FALSE(W->AudioWire()->Playing());
}

}  // namespace
}  // namespace orv
