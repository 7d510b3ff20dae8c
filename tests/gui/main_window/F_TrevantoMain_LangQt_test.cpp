// Qt's own dialogs speak the window's language: after a switch to French a message box's
// Yes/No buttons, the colour, font and file dialogs (Qt's own, not the desktop's) show Qt's
// French texts, and after the switch back to English its English ones again.
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LangTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/widgets/U_QtTranslation.h"

namespace orv {
namespace {

// What Qt's dialogs show, each made and shown (not modal) over Parent.
struct TQtDialogTexts {
    std::string Yes, No, ColourTitle, FontTitle;
    std::set<std::string> FileLabels;
};

TQtDialogTexts ShowQtDialogs(QWidget* Parent) {
    TQtDialogTexts R;
    QMessageBox Box(QMessageBox::Question, "Orvandel", "?", QMessageBox::Yes | QMessageBox::No, Parent);
    Box.setWindowModality(Qt::NonModal);
    Box.show();
    R.Yes = Box.button(QMessageBox::Yes)->text().toStdString();
    R.No = Box.button(QMessageBox::No)->text().toStdString();
    QColorDialog Colour(Parent);
    Colour.setOption(QColorDialog::DontUseNativeDialog);
    Colour.setWindowModality(Qt::NonModal);
    Colour.show();
    R.ColourTitle = Colour.windowTitle().toStdString();
    QFontDialog Font(Parent);
    Font.setOption(QFontDialog::DontUseNativeDialog);
    Font.setWindowModality(Qt::NonModal);
    Font.show();
    R.FontTitle = Font.windowTitle().toStdString();
    QFileDialog File(Parent);
    File.setOption(QFileDialog::DontUseNativeDialog);
    File.setWindowModality(Qt::NonModal);
    File.show();
    for (QLabel* L : File.findChildren<QLabel*>()) R.FileLabels.insert(L->text().toStdString());
    return R;
}

// Every test here reads Qt's French translation.
class MainWindowLangQt : public ::testing::Test {
protected:
    void SetUp() override {
        ORV_REQUIRE(std::filesystem::exists(TQtTranslation::Folder() + "/qtbase_fr.qm"),
                    "Qt's French translation (Debian package qt6-translations-l10n) is not installed in " +
                        TQtTranslation::Folder());
    }
};

TEST_F(MainWindowLangQt, QtOwnDialogsFollowTheWindowsLanguageBothWays) {
    test::TWindowFixture F;
    F.ProgramDataFolder = test::ProgramWithLanguages(F);
    auto W = F.Make();
    W->Lang().List().UserLanguage = [] { return std::uint16_t{test::English}; };
    ASSERT_TRUE(W->Startup());

    const TQtDialogTexts Before = ShowQtDialogs(W.get());
    EXPECT_EQ(Before.Yes, "&Yes");
    EXPECT_EQ(Before.No, "&No");
    EXPECT_EQ(Before.ColourTitle, "Select Color");
    EXPECT_EQ(Before.FontTitle, "Select Font");
    EXPECT_TRUE(Before.FileLabels.count("Look in:"));

    ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(test::French));
    ASSERT_TRUE(W->Lang().List().LastApplied()) << W->Lang().List().LastError();
    const TQtDialogTexts French = ShowQtDialogs(W.get());
    EXPECT_EQ(French.Yes, "&Oui");
    EXPECT_EQ(French.No, "&Non");
    EXPECT_EQ(French.ColourTitle, "Sélectionner une couleur");
    EXPECT_EQ(French.FontTitle, "Choisir une police");
    EXPECT_TRUE(French.FileLabels.count("Voir dans :")) << French.FileLabels.size();
    EXPECT_TRUE(French.FileLabels.count("&Nom de fichier :")) << French.FileLabels.size();

    ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(test::English));
    const TQtDialogTexts After = ShowQtDialogs(W.get());
    EXPECT_EQ(After.Yes, Before.Yes);
    EXPECT_EQ(After.No, Before.No);
    EXPECT_EQ(After.ColourTitle, Before.ColourTitle);
    EXPECT_EQ(After.FontTitle, Before.FontTitle);
    EXPECT_EQ(After.FileLabels, Before.FileLabels);
}

// A window that goes takes its translation with it: the next window starts in Qt's English.
TEST_F(MainWindowLangQt, AWindowThatGoesLeavesQtInEnglish) {
    {
        test::TWindowFixture F;
        F.ProgramDataFolder = test::ProgramWithLanguages(F);
        auto W = F.Make();
        W->Lang().List().UserLanguage = [] { return std::uint16_t{test::French}; };
        ASSERT_TRUE(W->Startup());
        EXPECT_EQ(ShowQtDialogs(W.get()).Yes, "&Oui");
    }
    EXPECT_EQ(ShowQtDialogs(nullptr).Yes, "&Yes");
}

}  // namespace
}  // namespace orv
