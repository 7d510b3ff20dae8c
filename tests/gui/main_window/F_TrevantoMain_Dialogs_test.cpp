// The window's preview panel, options dialog and audio preview, wired into the window: the
// conversion's pictures in the preview dock, the options dialog opened from the tree on its
// page with OK saving to the store, and a tree's audio stream played into ALSA's file device
// (compared with the ffmpeg tool's decoding) and stopped.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "engine/audio/U_AudioPlayer.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "ui/options/F_Options.h"
#include "ui/preview/F_TrevantoMain_Preview.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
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
