// Qt's own dialogs speak the window's language: after a switch to French a message box's
// Yes/No buttons, the colour, font and file dialogs (Qt's own, not the desktop's) show Qt's
// French texts, and after the switch back to English its English ones again. The file dialog's
// list writes types, sizes and dates in the language too, under column titles that fit.
#include <QColorDialog>
#include <QFileDialog>
#include <QDateTime>
#include <QFontDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <utime.h>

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

// What Qt's file dialog lists for a folder: per name, its size, type and date as shown, and
// whether each column is as wide as its title needs.
struct TFileRows {
    std::map<std::string, std::vector<std::string>> Rows;
    std::vector<std::string> Titles;
    bool TitlesFit = true;
};

TFileRows ShowFileDialog(QWidget* Parent, const std::string& Folder) {
    QFileDialog File(Parent);
    File.setOption(QFileDialog::DontUseNativeDialog);
    File.setViewMode(QFileDialog::Detail);
    File.setWindowModality(Qt::NonModal);
    File.setDirectory(QString::fromStdString(Folder));
    File.show();
    TFileRows R;
    QTreeView* View = File.findChild<QTreeView*>();
    if (!View) return R;
    QAbstractItemModel* M = View->model();
    // Qt reads the folder and the files' types on a thread of its own.
    test::WaitFor([&] {
        const QModelIndex Root = View->rootIndex();
        if (M->rowCount(Root) < 3) return false;
        for (int Row = 0; Row < M->rowCount(Root); ++Row)
            if (M->index(Row, 2, Root).data().toString().isEmpty()) return false;
        return true;
    });
    const QModelIndex Root = View->rootIndex();
    for (int Row = 0; Row < M->rowCount(Root); ++Row) {
        auto& Cells = R.Rows[M->index(Row, 0, Root).data().toString().toStdString()];
        for (int C = 1; C < 4; ++C) Cells.push_back(M->index(Row, C, Root).data().toString().toStdString());
    }
    QHeaderView* H = View->header();
    for (int C = 0; C < H->count(); ++C) {
        R.Titles.push_back(M->headerData(C, Qt::Horizontal).toString().toStdString());
        if (C > 0 && H->sectionSize(C) < H->sectionSizeHint(C)) R.TitlesFit = false;
    }
    return R;
}

// A folder with a subfolder, a text file of 5000 bytes and an MPEG-4 file of 3,000,000 bytes,
// all last changed on 15 December 2023 at 10:00 local time.
std::string FilesFolder(test::TWindowFixture& F) {
    const std::string D = F.Dir.file("files");
    std::filesystem::create_directories(D + "/sub");
    std::ofstream(D + "/a.txt") << std::string(5000, 'a');
    std::ofstream(D + "/b.mp4") << std::string(3000000, '\0');
    const QDateTime When(QDate(2023, 12, 15), QTime(10, 0));
    const utimbuf Times{static_cast<time_t>(When.toSecsSinceEpoch()), static_cast<time_t>(When.toSecsSinceEpoch())};
    for (const char* N : {"/sub", "/a.txt", "/b.mp4"}) utime((D + N).c_str(), &Times);
    return D;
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

TEST_F(MainWindowLangQt, QtFileDialogListsTypesSizesAndDatesInTheWindowsLanguage) {
    test::TWindowFixture F;
    F.ProgramDataFolder = test::ProgramWithLanguages(F);
    const std::string Folder = FilesFolder(F);
    auto W = F.Make();
    W->Lang().List().UserLanguage = [] { return std::uint16_t{test::English}; };
    ASSERT_TRUE(W->Startup());

    ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(test::French));
    const TFileRows French = ShowFileDialog(W.get(), Folder);
    EXPECT_EQ(French.Titles, (std::vector<std::string>{"Nom", "Taille", "Type", "Dernière modification"}));
    EXPECT_TRUE(French.TitlesFit) << "a column narrower than its title";
    using Cells = std::vector<std::string>;
    EXPECT_EQ(French.Rows.at("sub"), (Cells{"", "Dossier", "15/12/2023 10:00"}));
    EXPECT_EQ(French.Rows.at("a.txt").at(0), "4,88 Kio");
    EXPECT_EQ(French.Rows.at("b.mp4").at(0), "2,86 Mio");
    EXPECT_EQ(French.Rows.at("b.mp4").at(2), "15/12/2023 10:00");
    // File types are the MIME database's comments in the language (shared-mime-info).
    EXPECT_EQ(French.Rows.at("b.mp4").at(1), "vidéo MPEG-4");

    ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(test::English));
    const TFileRows English = ShowFileDialog(W.get(), Folder);
    EXPECT_EQ(English.Titles, (std::vector<std::string>{"Name", "Size", "Type", "Date Modified"}));
    EXPECT_EQ(English.Rows.at("sub"), (Cells{"", "Folder", "12/15/23 10:00 AM"}));
    EXPECT_EQ(English.Rows.at("a.txt").at(0), "4.88 KiB");
    EXPECT_EQ(English.Rows.at("b.mp4").at(1), "MPEG-4 video");
}

// A window that goes takes its translation with it: the next window starts in Qt's English.
TEST_F(MainWindowLangQt, AWindowThatGoesLeavesQtInEnglish) {
    const QString LocaleBefore = QLocale().name();
    {
        test::TWindowFixture F;
        F.ProgramDataFolder = test::ProgramWithLanguages(F);
        auto W = F.Make();
        W->Lang().List().UserLanguage = [] { return std::uint16_t{test::French}; };
        ASSERT_TRUE(W->Startup());
        EXPECT_EQ(ShowQtDialogs(W.get()).Yes, "&Oui");
        EXPECT_EQ(QLocale().name(), "fr_FR");
    }
    EXPECT_EQ(ShowQtDialogs(nullptr).Yes, "&Yes");
    // Qt's default locale is the one the window found.
    EXPECT_EQ(QLocale().name(), LocaleBefore);
}

}  // namespace
}  // namespace orv
