// The main window's languages: our French and English files switch the window's texts both
// ways, the saved language applies before the window's own start-up, "-co" writes the
// reference file (a path such as /content/a.avi never does), the reference file matches our
// translation group for group, and the options dialog's language list switches the window.
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include <QDialog>
#include <QImage>
#include <QtTest/QTest>

#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "components/C_Etr.h"
#include "components/C_LangFile.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LangTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "ui/dialogs/F_AskForUpdatecheck.h"
#include "ui/options/F_Options.h"
#include "ui/main_window/F_TrevantoMain_LogModel.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/main_window/F_TrevantoMain_WireUpdate.h"
#include "ui/dialogs/Lang_langChoice.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TWindowFixture;

using test::English;
using test::French;
using test::ProgramWithLanguages;

std::string Text(QAction* A) { return A ? A->text().toStdString() : "<missing>"; }
std::string MenuTitle(QWidget& W, const char* Name) {
    auto* M = W.findChild<QMenu*>(Name);
    return M ? M->title().toStdString() : "<missing>";
}

struct TShown {
    std::string File, Log, AddAction, Convert, CheckUpdate, LogHeader, Status, Hours, MenuTitle;
};

TShown Shown(TFrm_TrevantoMain& W) {
    TShown S;
    S.File = MenuTitle(W, "MnuFile");
    S.Log = W.DockLog()->windowTitle().toStdString();
    S.AddAction = Text(W.findChild<QAction*>("ActAddSegment"));
    S.Convert = Text(W.findChild<QAction*>("ActConvert"));
    S.CheckUpdate = Text(W.findChild<QAction*>("ActCheckUpdate"));
    S.LogHeader = W.LogModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
    auto* Status = W.findChild<QLabel*>("LbProjectStatus");
    S.Status = Status ? Status->text().toStdString() : "<missing>";
    S.Hours = EtrWords().Hours;
    S.MenuTitle = W.Settings().Menu_Default_title;
    return S;
}

void ExpectEnglish(TFrm_TrevantoMain& W) {
    const TShown S = Shown(W);
    EXPECT_EQ(S.File, "&File");
    EXPECT_EQ(S.Log, "Log");
    EXPECT_EQ(S.AddAction, "Add video files");
    EXPECT_EQ(S.Convert, "Convert");
    EXPECT_EQ(S.CheckUpdate, "Check update");
    EXPECT_EQ(S.LogHeader, "When");
    EXPECT_EQ(S.Status, "Drag & drop video files to the list or click the add button");
    EXPECT_EQ(S.Hours, "hours");
    EXPECT_EQ(S.MenuTitle, "My DVD");
}

void ExpectFrench(TFrm_TrevantoMain& W) {
    const TShown S = Shown(W);
    EXPECT_EQ(S.File, "&Fichier");
    EXPECT_EQ(S.Log, "Journal");
    EXPECT_EQ(S.AddAction, "Ajouter des fichiers vidéo");  // excluded action: through the text table
    EXPECT_EQ(S.Convert, "Convertir");                     // the convert button redrawn
    EXPECT_EQ(S.CheckUpdate, "Rechercher une mise à jour");
    EXPECT_EQ(S.LogHeader, "Quand");
    EXPECT_EQ(S.Status, "Glissez-déposez des fichiers vidéo dans la liste ou cliquez sur le bouton d'ajout");
    EXPECT_EQ(S.Hours, "heures");
    // The settings keep the default menu title untranslated (a new project gets "Mon DVD").
    EXPECT_EQ(S.MenuTitle, "My DVD");
}

std::string SavedCode(TWindowFixture& F) { return F.Value("Lng_LangId"); }

class MainWindowLang : public ::testing::Test {
protected:
    void TearDown() override { EtrWords() = TEtrWords{}; }
};

TEST_F(MainWindowLang, SwitchesToFrenchAndBack) {
    TWindowFixture F;
    F.ProgramDataFolder = ProgramWithLanguages(F);
    auto W = F.Make();
    W->Lang().List().UserLanguage = [] { return std::uint16_t{English}; };
    ASSERT_TRUE(W->Startup());
    TLangList& L = W->Lang().List();
    ASSERT_EQ(L.Languages().size(), 2u);
    EXPECT_EQ(L.GetLanguageCode(L.LanguageIndex()), English);
    ExpectEnglish(*W);

    ASSERT_TRUE(L.SelectLanguageByCode(French));
    ASSERT_TRUE(L.LastApplied()) << L.LastError();
    ExpectFrench(*W);
    EXPECT_EQ(SavedCode(F), std::to_string(French));
    // Components named as data keep their texts.
    EXPECT_EQ(W->findChild<QLabel*>("LbStatus")->objectName().toStdString(), "LbStatus");

    ASSERT_TRUE(L.SelectLanguageByCode(English));
    ExpectEnglish(*W);
    EXPECT_EQ(SavedCode(F), std::to_string(English));
    EXPECT_TRUE(F.Prompts.Boxes.empty());
}

TEST_F(MainWindowLang, SavedLanguageAppliesBeforeTheWindowsOwnStartup) {
    TWindowFixture F;
    F.ProgramDataFolder = ProgramWithLanguages(F);
    F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel", "Lng_LangId", TRegValue::Dword(French));
    auto W = F.Make();
    ExpectEnglish(*W);
    ASSERT_TRUE(W->Startup());
    ExpectFrench(*W);
    // The start-up's own texts come after the language: the log file's hint is French.
    EXPECT_EQ(W->findChild<QAction*>("ActOpenLog")->statusTip().toStdString().rfind("Le fichier journal se trouve dans", 0),
              0u);
    // The filters filled by the start-up are the only ones (a switch fills them again, once).
    const std::size_t Groups = W->MediaFilter().Groups().size();
    W->Lang().List().SelectLanguageByCode(English);
    EXPECT_EQ(W->MediaFilter().Groups().size(), Groups);
}

TEST_F(MainWindowLang, FloatingPanelIsStillTheWindowsComponent) {
    TWindowFixture F;
    F.ProgramDataFolder = ProgramWithLanguages(F);
    auto W = F.Make();
    W->Lang().List().UserLanguage = [] { return std::uint16_t{English}; };
    W->show();
    ASSERT_TRUE(W->Startup());
    W->DockLog()->show();
    W->DockLog()->setFloating(true);
    ASSERT_TRUE(W->DockLog()->isWindow());
    ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(French));
    EXPECT_EQ(W->DockLog()->windowTitle().toStdString(), "Journal");
}

TEST_F(MainWindowLang, WithoutLanguageFilesTheWindowKeepsItsEnglish) {
    TWindowFixture F;
    auto W = F.Make();
    ASSERT_TRUE(W->Startup());
    EXPECT_TRUE(W->Lang().List().Languages().empty());
    ExpectEnglish(*W);
    EXPECT_EQ(SavedCode(F), "");
    EXPECT_TRUE(F.Prompts.Boxes.empty());
}

TEST_F(MainWindowLang, CoWritesTheReferenceFileAndAPathNeverDoes) {
    struct TCase {
        std::vector<std::string> Args;
        bool Writes;
    };
    for (const TCase& C : {TCase{{"-co"}, true}, TCase{{"/CO"}, true}, TCase{{"/content/a.avi"}, false},
                           TCase{{"film.avi"}, false}}) {
        TWindowFixture F;
        const std::string Program = F.Dir.file("program");
        fs::create_directories(Program + "/lang");
        auto W = F.Make(C.Args);
        ASSERT_TRUE(W->Startup());
        EXPECT_EQ(fs::exists(Program + "/lang/TRV_ORIGINAL.SPK"), C.Writes) << C.Args[0];
        // The window's log says where the file went.
        EXPECT_EQ(test::LogHas(W->Log(), EVT_INFO,
                               "Language reference file written: \"" + Program + "/lang/TRV_ORIGINAL.SPK\""),
                  C.Writes)
            << C.Args[0];
    }
}

// The reference file of the window and its dialogs as "-co" writes it now, against our French
// translation: the same groups in the same order with the same parts, every part translated,
// item lists of the same length. A text added to the window or a dialog without a new
// translation fails here.
TEST_F(MainWindowLang, ReferenceAndFrenchTranslationMatchGroupForGroup) {
    TWindowFixture F;
    const std::string Program = F.Dir.file("program");
    fs::create_directories(Program + "/lang");
    auto W = F.Make({"-co"});
    ASSERT_TRUE(W->Startup());
    const TLangFileData Ref = ReadLanguageFile(Program + "/lang/TRV_ORIGINAL.SPK");
    const std::vector<TLangGroup>& Window = Ref.Groups;
    // Every form of the window has its group, and every text table its own.
    std::set<std::string> Names;
    for (const TLangGroup& G : Ref.Groups) Names.insert(G.Name);
    for (const char* Name :
         {"Frm_TrevantoMain", "Frm_TrevantoMain.Ts", "Frm_Options", "Frm_Options.Ts_Options", "Frm_CheckMedia",
          "Frm_CheckMedia.TsBurn", "Frm_TypeSettings", "Frm_TypeSettings.sse_ts", "frmFont", "Frm_SearchUpdate",
          "Frm_SearchUpdate.TsUpdate", "Frm_About", "Frm_AddChapter", "Frm_MovieDuration", "Frm_TimeEdit",
          "Frm_SelectLang"})
        EXPECT_TRUE(Names.count(Name)) << Name;
    // The dialogs are made only while the file is written.
    EXPECT_TRUE(W->findChildren<QDialog*>().isEmpty());

    for (const char* File : {"TRV_0000040C.SPK", "TRV_00000409.SPK"}) {
        SCOPED_TRACE(File);
        const TLangFileData Tr = ReadLanguageFile(test::LanguageResources + File);
        EXPECT_EQ(Tr.Header.Format, 4u);
        ASSERT_EQ(Tr.Groups.size(), Window.size());
        for (std::size_t I = 0; I < Window.size(); ++I) {
            const TLangGroup& R = Window[I];
            const TLangGroup& T = Tr.Groups[I];
            SCOPED_TRACE(R.Name);
            EXPECT_EQ(T.Name, R.Name);
            EXPECT_EQ(T.NameType, R.NameType);
            ASSERT_EQ(T.Parts.size(), R.Parts.size());
            for (std::size_t P = 0; P < R.Parts.size(); ++P) {
                EXPECT_FALSE(R.Parts[P].Translated());
                if (R.Parts[P].Type == 0) {
                    EXPECT_EQ(T.Parts[P].Type, 0u);
                    continue;
                }
                EXPECT_TRUE(T.Parts[P].Translated());
                EXPECT_EQ(T.Parts[P].Type & ~LangPartTranslated, R.Parts[P].Type);
                const auto Lines = [](const std::string& S) { return std::count(S.begin(), S.end(), '\n'); };
                EXPECT_EQ(Lines(T.Parts[P].Text), Lines(R.Parts[P].Text));
            }
        }
    }
    // Our English file is the reference's texts themselves.
    const TLangFileData En = ReadLanguageFile(test::LanguageResources + "TRV_00000409.SPK");
    for (std::size_t I = 0; I < Window.size() && I < En.Groups.size(); ++I)
        for (std::size_t P = 0; P < Window[I].Parts.size() && P < En.Groups[I].Parts.size(); ++P)
            EXPECT_EQ(En.Groups[I].Parts[P].Text, Window[I].Parts[P].Text) << Window[I].Name;
}

// The default menu title: a new project gets it in the current language, the options dialog
// shows it so, but the settings (and the store) keep it in English, so that after French and
// back a new project is called "My DVD" again.
TEST_F(MainWindowLang, TheDefaultMenuTitleFollowsTheLanguageAndTheSettingsKeepItsEnglish) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    F.ProgramDataFolder = ProgramWithLanguages(F);
    F.RealDialogs = true;
    std::string Shown;
    F.RunModal = [&Shown](QDialog& D) {
        auto* O = qobject_cast<TFrm_Options*>(&D);
        if (!O) {
            ADD_FAILURE() << "not the options dialog";
            return false;
        }
        Shown = O->Menu_Default_title->text().toStdString();
        return true;  // OK, the title as shown
    };
    auto W = F.Make();
    W->Lang().List().UserLanguage = [] { return std::uint16_t{English}; };
    ASSERT_TRUE(W->Startup());
    const std::string Film = F.Dir.file("film.avi");
    ASSERT_TRUE(test::MakeClip(Film, 1));
    auto NewProjectTitle = [&] {
        W->Pieces().TreeAction("ActNewProject")->trigger();
        W->AddFiles({Film});
        EXPECT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
        return W->Menu().title;
    };

    ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(French));
    W->ActOptions->trigger();
    EXPECT_EQ(Shown, "Mon DVD");
    EXPECT_EQ(W->Settings().Menu_Default_title, "My DVD");
    const auto Stored = F.Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel\\settings", "Menu_Default_title");
    ASSERT_TRUE(Stored.has_value());
    EXPECT_EQ(Stored->Text().value_or(""), "My DVD");
    EXPECT_EQ(NewProjectTitle(), "Mon DVD");

    ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(English));
    EXPECT_EQ(NewProjectTitle(), "My DVD");
    W->ActOptions->trigger();
    EXPECT_EQ(Shown, "My DVD");
    // A title of the user's own is kept as typed in any language.
    W->Settings().Menu_Default_title = "Vacances";
    ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(French));
    EXPECT_EQ(NewProjectTitle(), "Vacances");
}

TEST_F(MainWindowLang, TheUpdateQuestionShowsInTheCurrentLanguage) {
    TWindowFixture F;
    F.ProgramDataFolder = ProgramWithLanguages(F);
    F.Store->WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel", "Lng_LangId", TRegValue::Dword(French));
    auto W = F.Make();
    ASSERT_TRUE(W->Startup());
    TFrm_SearchUpdate Question(W.get());
    W->Lang().Localize(&Question);
    Question.FormShow();
    EXPECT_EQ(Question.windowTitle().toStdString(), "Recherche de mise à jour");
    EXPECT_EQ(Question.BtYes->text().toStdString(), "Oui");
    EXPECT_EQ(Question.CkDontAsk->text().toStdString(), "Ne plus demander");
    EXPECT_EQ(Question.lb_searchupdatetitle->text().toStdString(),
              "Autorisez-vous Orvandel à se connecter à Internet pour rechercher une mise à jour ?");
    // The window itself stays as it was.
    ExpectFrench(*W);
}

TEST_F(MainWindowLang, TheOptionsDialogsLanguageListSwitchesTheWindow) {
    TWindowFixture F;
    F.ProgramDataFolder = ProgramWithLanguages(F);
    auto W = F.Make();
    W->Lang().List().UserLanguage = [] { return std::uint16_t{English}; };
    ASSERT_TRUE(W->Startup());
    TFrm_Options Dialog(*F.Store, W.get());
    W->Lang().AttachChoice(Dialog);
    auto* Choice = Dialog.findChild<TLanguageChoice*>();
    ASSERT_NE(Choice, nullptr);
    ASSERT_EQ(Choice->lb_languages->count(), 2);
    Choice->ItemClick(1);
    ExpectFrench(*W);
    EXPECT_EQ(Choice->lb_caption->text().toStdString(), "Français");
    // A switch made elsewhere moves the list's selection and still reaches the window.
    W->Lang().List().SelectLanguageByCode(English);
    EXPECT_EQ(Choice->lb_languages->currentRow(), 0);
    ExpectEnglish(*W);
}

// Every language file the build ships carries a flag (the source file's records with record r5
// drawn), and the options dialog's language list shows each row's flag as the file holds it.
TEST_F(MainWindowLang, TheShippedLanguagesShowTheirFlagsInTheOptionsList) {
    std::vector<std::string> Shipped;
    for (const auto& E : fs::directory_iterator(test::LanguageResources))
        if (E.path().extension() == ".SPK" && E.path().filename() != "TRV_ORIGINAL.SPK")
            Shipped.push_back(E.path().filename().string());
    ASSERT_EQ(Shipped.size(), 2u);
    std::map<std::uint16_t, QImage> Flags;
    for (const std::string& N : Shipped) {
        SCOPED_TRACE(N);
        const TLangFileData D = ReadLanguageFile(test::LanguageResources + N);
        QImage Flag;
        ASSERT_TRUE(Flag.loadFromData(reinterpret_cast<const uchar*>(D.Header.Flag.data()),
                                      static_cast<int>(D.Header.Flag.size()), "BMP"));
        EXPECT_EQ(Flag.height(), 28);  // centred in the list's 32-pixel rows
        EXPECT_GT(Flag.width(), Flag.height());
        std::set<QRgb> Colours;
        for (int Y = 0; Y < Flag.height(); ++Y)
            for (int X = 0; X < Flag.width(); ++X) Colours.insert(Flag.pixel(X, Y));
        EXPECT_GE(Colours.size(), 3u) << "a flag, not a plain area";
        Flags[D.Header.LanguageId] = Flag.convertToFormat(QImage::Format_RGB32);
        // Only the flag was added to what the translation script wrote.
        TLangFileData Source = ReadLanguageFile(test::LanguageSources + N);
        EXPECT_TRUE(Source.Header.Flag.empty());
        Source.Header.Flag = D.Header.Flag;
        EXPECT_TRUE(Source == D);
    }

    TWindowFixture F;
    F.ProgramDataFolder = ProgramWithLanguages(F);
    auto W = F.Make();
    W->Lang().List().UserLanguage = [] { return std::uint16_t{English}; };
    ASSERT_TRUE(W->Startup());
    TFrm_Options Dialog(*F.Store, W.get());
    W->Lang().AttachChoice(Dialog);
    Dialog.PageControl->setCurrentIndex(opLanguage);
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    auto* Choice = Dialog.findChild<TLanguageChoice*>();
    ASSERT_NE(Choice, nullptr);
    ASSERT_EQ(Choice->lb_languages->count(), 2);
    const QImage Shown = Choice->lb_languages->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int Row = 0; Row < 2; ++Row) {
        const auto Code = static_cast<std::uint16_t>(W->Lang().List().GetLanguageCode(Row));
        SCOPED_TRACE(Code);
        ASSERT_TRUE(Flags.count(Code));
        const QImage& Flag = Flags[Code];
        const QRect R = Choice->lb_languages->visualItemRect(Choice->lb_languages->item(Row));
        const int Top = (R.top() + R.bottom() + 1 - 28) / 2;
        int Same = 0, Seen = 0;
        for (int Y = 0; Y < Flag.height(); Y += 3)
            for (int X = 0; X < Flag.width(); X += 3) {
                ++Seen;
                if (Shown.pixel(R.left() + 4 + X, Top + Y) == Flag.pixel(X, Y)) ++Same;
            }
        EXPECT_EQ(Same, Seen);
        // The light frame around it.
        EXPECT_EQ(Shown.pixel(R.left() + 4 + Flag.width() / 2, Top - 1), qRgb(0xFF, 0xFB, 0xF0));
    }
    Dialog.hide();
}

}  // namespace
}  // namespace orv
