// The language pack over real widgets: the reference file of two small forms, our French
// translation applied to them and an English file applied back.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "components/C_LangPack.h"
#include "tests/support/TempDir.h"
#include "ui/widgets/C_LangPack_Widgets.h"

namespace orv {
namespace {

using test::TempDir;

// The French translation made for these two forms, taken from the source tree so that the test
// does not depend on where it is built.
const char* const FrenchFixture = ORV_SOURCE_DIR "/tests/gui/fixtures/lang/TRV_0000040C.SPK";

// The language dialog and a form of ours with the kinds of widgets language files reach.
struct TForms {
    // Both top-level windows are owned here; every other widget below is parented through a layout
    // or, for the action and the text table, through Demo, so destroying the two pointers frees
    // them all.
    std::unique_ptr<QDialog> SelectLang;
    std::unique_ptr<QWidget> Demo;
    // Plain pointers into the forms, kept only so that Texts() and the checks can read the widgets
    // back after a language is applied.
    QLabel* Prompt;
    QComboBox* Languages;
    QPushButton *Ok, *Cancel;
    QGroupBox* Group;
    QCheckBox* Autoload;
    QComboBox* Kind;
    QTabWidget* Pages;
    QAction* Check;
    QPlainTextEdit* Info;
    QLineEdit* Value;
    QLabel* Excluded;
    QLabel* InFrame;
    // A named table of texts that is not a widget; the test expects it as its own group,
    // "Frm_LangDemo.TsUpdate", in the reference file.
    TTextStorageObject* TsUpdate;

    TForms() {
        SelectLang = std::make_unique<QDialog>();
        SelectLang->setObjectName("Frm_SelectLang");
        SelectLang->setWindowTitle("Language selection");
        auto* L = new QVBoxLayout(SelectLang.get());
        Prompt = new QLabel("Select a Language");
        Prompt->setObjectName("Lb_SelectLang");
        Languages = new QComboBox;
        Languages->setObjectName("cb_languages");
        Ok = new QPushButton("OK");
        Ok->setObjectName("Bt_OK");
        Cancel = new QPushButton("Cancel");
        Cancel->setObjectName("Bt_Cancel");
        // Adding to the layout reparents each widget to SelectLang, which is why they can be
        // created without a parent.
        for (QWidget* W : {static_cast<QWidget*>(Prompt), static_cast<QWidget*>(Languages),
                           static_cast<QWidget*>(Ok), static_cast<QWidget*>(Cancel)})
            L->addWidget(W);

        Demo = std::make_unique<QWidget>();
        Demo->setObjectName("Frm_LangDemo");
        Demo->setWindowTitle("Language test");
        auto* D = new QVBoxLayout(Demo.get());
        Group = new QGroupBox("Options");
        Group->setObjectName("Gb_Options");
        auto* G = new QVBoxLayout(Group);
        Autoload = new QCheckBox("Load the saved language at start-up");
        Autoload->setObjectName("Cb_Autoload");
        Autoload->setToolTip("Applies the language chosen last time");
        G->addWidget(Autoload);
        Kind = new QComboBox;
        Kind->setObjectName("cb_kind");
        Kind->addItems({"Video", "Audio", "Subtitles"});
        // A selection other than the first item, so that the test can see it survive when the item
        // texts are replaced.
        Kind->setCurrentIndex(2);
        G->addWidget(Kind);
        D->addWidget(Group);
        Pages = new QTabWidget;
        Pages->setObjectName("Pc_Pages");
        auto* General = new QWidget;
        General->setObjectName("Ts_General");
        auto* Language = new QWidget;
        Language->setObjectName("Ts_Language");
        Pages->addTab(General, "General");
        Pages->addTab(Language, "Language");
        D->addWidget(Pages);
        Info = new QPlainTextEdit("Choose the language of the program.\nThe change is immediate.");
        Info->setObjectName("Mm_Info");
        auto* GL = new QVBoxLayout(General);
        GL->addWidget(Info);
        Value = new QLineEdit("1234");
        Value->setObjectName("tb_value");
        GL->addWidget(Value);
        // Its object name is excluded in SetUp, so its text must stay English in every language.
        Excluded = new QLabel("Not translated");
        Excluded->setObjectName("Lb_Status");
        D->addWidget(Excluded);
        // A frame that owns its inner widgets: they are named through it.
        auto* Frame = new QWidget;
        Frame->setObjectName("Fr_Choice");
        // With this property the frame's name becomes part of its children's names, so the label
        // is "Frm_LangDemo.Fr_Choice.Lb_Current" in the reference and never
        // "Frm_LangDemo.Lb_Current".
        Frame->setProperty("orvOwner", true);
        auto* FL = new QVBoxLayout(Frame);
        InFrame = new QLabel("Current language");
        InFrame->setObjectName("Lb_Current");
        FL->addWidget(InFrame);
        auto* LangPage = new QVBoxLayout(Language);
        LangPage->addWidget(Frame);
        Check = new QAction("Check for updates", Demo.get());
        Check->setObjectName("ActCheckUpdate");
        Check->setToolTip("Look for a newer version");
        Demo->addAction(Check);
        TsUpdate = new TTextStorageObject(
            "TsUpdate",
            {"Do you want to check Internet for an updated version ? ", "An updated version is available on Internet. ",
             "Do you want to open the download page ?", "Unable to reach the Internet update site.",
             "Tx error: Irrelevant update data", "File copying completed"},
            Demo.get());
    }

    // Reads back every text a language file can reach, plus two that it must not, under fixed
    // keys, so that whole states can be compared as maps.
    std::map<std::string, std::string> Texts() const {
        return {{"dialog", SelectLang->windowTitle().toStdString()},
                {"prompt", Prompt->text().toStdString()},
                {"ok", Ok->text().toStdString()},
                {"cancel", Cancel->text().toStdString()},
                {"demo", Demo->windowTitle().toStdString()},
                {"group", Group->title().toStdString()},
                {"autoload", Autoload->text().toStdString()},
                {"autoload tip", Autoload->toolTip().toStdString()},
                {"kind", Kind->itemText(0).toStdString() + "|" + Kind->itemText(1).toStdString() + "|" +
                             Kind->itemText(2).toStdString()},
                {"tab 0", Pages->tabText(0).toStdString()},
                {"tab 1", Pages->tabText(1).toStdString()},
                {"check", Check->text().toStdString()},
                {"check tip", Check->toolTip().toStdString()},
                {"info", Info->toPlainText().toStdString()},
                {"value", Value->text().toStdString()},
                {"excluded", Excluded->text().toStdString()},
                {"in frame", InFrame->text().toStdString()},
                {"table", TsUpdate->Translate("unable to reach the internet update site.")}};
    }
};

class LangPackWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings store and the "bin/lang" folder both live in the temporary folder, so
        // reference and language files never touch a real installation.
        Store = std::make_shared<TRegStore>(TRegStorePaths{Dir.file("reg/user.reg"), Dir.file("reg/machine.reg")});
        std::filesystem::create_directories(Dir.path() / "bin/lang");
        Tree = std::make_unique<TQtLangTree>(Forms.Demo.get());
        List = std::make_unique<TLangList>("Lng_LangId", Store, Dir.file("bin"));
        List->FilePrefix = "TRV_";
        List->SubDir = "lang";
        List->RegKey = "Software\\KVU\\Orvandel";
        // Written in other letter cases than the object names; the checks on the reference file
        // show that both entries still exclude their widgets.
        List->ExcludedComps.Assign({"frm_langdemo.LB_STATUS", "Frm_LangDemo.tb_value"});
        List->SetTree(Tree.get());
        // Fixed version and user language, so that file names and list texts do not depend on the
        // machine that runs the test.
        List->ProgramVersion = [] { return 0x0201006Eu; };
        List->UserLanguage = [] { return std::uint16_t(0x0409); };
        // Called only after every property and the tree are set.
        List->Loaded();
    }
    TempDir Dir;
    TForms Forms;
    std::shared_ptr<TRegStore> Store;
    std::unique_ptr<TQtLangTree> Tree;
    std::unique_ptr<TLangList> List;
};

TEST_F(LangPackWidgets, ReferenceFileNamesTheFormsComponents) {
    // The same switch as "-co" in the next test, spelt differently; both make Activate produce the
    // reference file that is read next.
    List->Activate({"/CO"});
    const auto D = ReadLanguageFile(List->OriginalFileName());
    std::map<std::string, const TLangGroup*> ByName;
    for (const auto& G : D.Groups) ByName[G.Name] = &G;
    for (const char* Name : {"Frm_SelectLang", "Frm_SelectLang.Lb_SelectLang", "Frm_SelectLang.Bt_OK",
                             "Frm_LangDemo.Cb_Autoload", "Frm_LangDemo.cb_kind", "Frm_LangDemo.Ts_General",
                             "Frm_LangDemo.Mm_Info", "Frm_LangDemo.Fr_Choice.Lb_Current",
                             "Frm_LangDemo.ActCheckUpdate", "Frm_LangDemo.TsUpdate"})
        EXPECT_TRUE(ByName.count(Name)) << Name;
    EXPECT_FALSE(ByName.count("Frm_LangDemo.Lb_Status"));
    EXPECT_FALSE(ByName.count("Frm_LangDemo.tb_value"));
    EXPECT_FALSE(ByName.count("Frm_LangDemo.Lb_Current"));
    // Qt's own internal child widgets, whose names start with "qt_", must not show up as groups.
    for (const auto& [Name, G] : ByName) EXPECT_EQ(Name.find("qt_"), std::string::npos) << Name;
    const TLangGroup& Cb = *ByName.at("Frm_LangDemo.Cb_Autoload");
    EXPECT_EQ(Cb.Parts[0], (TLangPart{1, "Load the saved language at start-up"}));
    EXPECT_EQ(Cb.Parts[1], (TLangPart{0x12, "Applies the language chosen last time"}));
    // A combo box's items form a single text, each item ended by CR LF.
    EXPECT_EQ(ByName.at("Frm_LangDemo.cb_kind")->Parts[2], (TLangPart{3, "Video\r\nAudio\r\nSubtitles\r\n"}));

    // Our French file was made for exactly these texts: every group it has is in the
    // reference, and it translates every part the reference holds.
    const auto Fr = ReadLanguageFile(FrenchFixture);
    // Each group in the French file must match a group of the reference by name, and it must hold
    // the same number of parts with the same number of lines, so that no text is shifted onto
    // another widget.
    EXPECT_EQ(Fr.Groups.size(), D.Groups.size());
    for (const auto& G : Fr.Groups) {
        SCOPED_TRACE(G.Name);
        ASSERT_TRUE(ByName.count(G.Name));
        const TLangGroup& R = *ByName.at(G.Name);
        ASSERT_EQ(G.Parts.size(), 3u);
        for (std::size_t K = 0; K < 3; ++K) {
            // A part's type in the French file is the reference's type with the translated bit
            // added, and that bit is set exactly where the reference part is not empty (type 0).
            EXPECT_EQ(G.Parts[K].Type & ~LangPartTranslated, R.Parts[K].Type) << K;
            EXPECT_EQ(G.Parts[K].Translated(), R.Parts[K].Type != 0) << K;
            EXPECT_EQ(SplitLangLines(G.Parts[K].Text).size(), SplitLangLines(R.Parts[K].Text).size()) << K;
        }
    }
}

TEST_F(LangPackWidgets, FrenchAndBackToEnglish) {
    const auto English = Forms.Texts();
    // The reference with every part marked translated: the English "translation".
    List->Activate({"-co"});
    TLangFileData En = ReadLanguageFile(List->OriginalFileName());
    En.Header.LanguageId = 0x0409;
    En.Header.LanguageName = "English";
    for (auto& G : En.Groups)
        for (auto& P : G.Parts)
            if (P.Type) P.Type |= LangPartTranslated;
    WriteLanguageFile(List->FileNameOfCode(0x0409), En);
    std::filesystem::copy_file(FrenchFixture, List->FileNameOfCode(0x040C));
    List->ScanLanguageFiles();
    ASSERT_EQ(List->Languages().size(), 2u);
    // The list text joins the language name, a bracketed version and a second name; the French
    // file is the second of the two entries.
    EXPECT_EQ(List->Languages()[1].Text, "Français [2.1.0.110] - Français (France)");

    List->SetLanguageIndex(1);
    // LastError gives the reason when applying the file failed.
    ASSERT_TRUE(List->LastApplied()) << List->LastError();
    EXPECT_EQ(List->GetLanguageName(), "Français");
    const auto French = Forms.Texts();
    const std::map<std::string, std::string> Expected = {
        {"dialog", "Choix de la langue"},
        {"prompt", "Choisissez une langue"},
        {"ok", "OK"},
        {"cancel", "Annuler"},
        {"demo", "Essai de langue"},
        {"group", "Options"},
        {"autoload", "Charger la langue enregistrée au démarrage"},
        {"autoload tip", "Applique la dernière langue choisie"},
        {"kind", "Vidéo|Audio|Sous-titres"},
        {"tab 0", "Général"},
        {"tab 1", "Langue"},
        {"check", "Rechercher une mise à jour"},
        {"check tip", "Chercher une version plus récente"},
        {"info", "Choisissez la langue du programme.\nLe changement est immédiat."},
        {"value", "1234"},
        {"excluded", "Not translated"},
        {"in frame", "Langue actuelle"},
        {"table", "Impossible de joindre le site de mise à jour sur Internet."},
    };
    EXPECT_EQ(French, Expected);
    // Replacing the item texts must keep the selected item.
    EXPECT_EQ(Forms.Kind->currentIndex(), 2);

    List->SetLanguageIndex(0);
    ASSERT_TRUE(List->LastApplied()) << List->LastError();
    // The excluded label, the excluded edit box and the table text come back equal too.
    EXPECT_EQ(Forms.Texts(), English);
}

}  // namespace
}  // namespace orv
