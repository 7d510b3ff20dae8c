// Every dialog of the window in French: each form the reference file is written from, made
// after the switch and given the current language as the window gives it, shows no text that
// our French file does not hold (names and numbers aside), its text table included; a dialog
// nobody localizes gets the language when it is first shown.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>

#include <gtest/gtest.h>

#include "components/C_LangFile.h"
#include "engine/subtitles/U_SttBase.h"
#include "tests/gui/LangTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "ui/widgets/C_LangPack_Widgets.h"
#include "ui/dialogs/F_AddChapter.h"
#include "ui/options/F_Options.h"
#include "ui/main_window/F_TrevantoMain_LangForms.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/style_editor/F_TypeSettings.h"
#include "ui/settings/U_TrevantoSettings.h"
#include "ui/dialogs/Lang_langChoice.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TWindowFixture;

using test::English;
using test::French;
using test::ProgramWithLanguages;

QString WithoutAccelerators(QString T) {
    T.remove(QRegularExpression("&(?=[^&])"));
    return T;
}

// The texts of our French file, each as a pattern (a format's fields match anything).
class TFrenchTexts {
public:
    TFrenchTexts() {
        const TLangFileData D = ReadLanguageFile(test::LanguageResources + "TRV_0000040C.SPK");
        for (const TLangGroup& G : D.Groups)
            for (const TLangPart& P : G.Parts)
                if (P.Translated())
                    for (const std::string& L : SplitLangLines(P.Text)) Add(QString::fromStdString(L));
    }
    bool Holds(const QString& Text) const {
        const QString T = WithoutAccelerators(Text);
        for (const QRegularExpression& R : Patterns_)
            if (R.match(T).hasMatch()) return true;
        return false;
    }

private:
    void Add(const QString& Text) {
        static const QRegularExpression Field("%[-+ #0]*[0-9]*(\\.[0-9]+)?[sdiuxXf]");
        QString Pattern;
        const QString T = WithoutAccelerators(Text);
        qsizetype At = 0;
        for (auto M = Field.globalMatch(T); M.hasNext();) {
            const auto F = M.next();
            Pattern += QRegularExpression::escape(T.mid(At, F.capturedStart() - At)) + ".*";
            At = F.capturedEnd();
        }
        Pattern += QRegularExpression::escape(T.mid(At));
        Pattern.replace("%%", "%");
        Patterns_.emplace_back(QRegularExpression::anchoredPattern(Pattern),
                               QRegularExpression::DotMatchesEverythingOption);
    }
    std::vector<QRegularExpression> Patterns_;
};

// Every text a form shows in its widgets (one "name: text" per text): titles, captions, tabs,
// items, column titles, tool tips, spin box words, multi-line texts and its text tables. Line
// edits and spin box values are the user's data; components the language component leaves out
// (ExcludedComps), components marked as data and Qt's own inner parts show names and numbers.
std::vector<std::pair<std::string, QString>> ShownTexts(QWidget& Form, const TLangNameList& Excluded) {
    std::vector<std::pair<std::string, QString>> R;
    const std::string FormName = Form.objectName().toStdString();
    auto Put = [&R](const QObject* O, const QString& T) {
        if (!T.trimmed().isEmpty()) R.push_back({O->objectName().toStdString(), T});
    };
    Put(&Form, Form.windowTitle());
    QList<QObject*> All = Form.findChildren<QObject*>();
    for (QObject* O : All) {
        bool Skip = O->objectName().startsWith("qt_") ||
                    Excluded.Contains(FormName + "." + O->objectName().toStdString());
        // Another form's widgets are that form's; the language list shows the languages' names.
        for (QObject* P = O; P && P != &Form && !Skip; P = P->parent())
            Skip = TQtLangComponent::IsForm(P) || qobject_cast<TLanguageChoice*>(P) != nullptr;
        if (Skip) continue;
        if (auto* W = qobject_cast<QWidget*>(O)) Put(O, W->toolTip());
        if (O->property("orvData").toBool()) continue;
        if (auto* L = qobject_cast<QLabel*>(O)) Put(O, L->text());
        if (auto* B = qobject_cast<QAbstractButton*>(O)) Put(O, B->text());
        if (auto* G = qobject_cast<QGroupBox*>(O)) Put(O, G->title());
        if (auto* D = qobject_cast<QDockWidget*>(O)) Put(O, D->windowTitle());
        if (auto* M = qobject_cast<QMenu*>(O)) Put(O, M->title());
        if (auto* A = qobject_cast<QAction*>(O)) Put(O, A->text());
        if (auto* T = qobject_cast<QTabWidget*>(O))
            for (int I = 0; I < T->count(); ++I) Put(O, T->tabText(I));
        if (auto* C = qobject_cast<QComboBox*>(O))
            for (int I = 0; I < C->count(); ++I) Put(O, C->itemText(I));
        if (auto* L = qobject_cast<QListWidget*>(O))
            for (int I = 0; I < L->count(); ++I) Put(O, L->item(I)->text());
        if (auto* T = qobject_cast<QTreeWidget*>(O))  // its rows are file names and versions
            for (int I = 0; I < T->columnCount(); ++I) Put(O, T->headerItem()->text(I));
        if (auto* E = qobject_cast<QPlainTextEdit*>(O)) Put(O, E->toPlainText());
        if (auto* S = qobject_cast<QSpinBox*>(O)) {
            Put(O, S->prefix());
            Put(O, S->suffix());
            Put(O, S->specialValueText());
        }
        if (auto* S = qobject_cast<QDoubleSpinBox*>(O)) {
            Put(O, S->prefix());
            Put(O, S->suffix());
            Put(O, S->specialValueText());
        }
        if (auto* Ts = qobject_cast<TTextStorageObject*>(O))
            for (const std::string& Line : Ts->Storage().Items()) Put(O, QString::fromStdString(Line));
    }
    return R;
}

bool HasLetters(const QString& T) {
    for (QChar C : T)
        if (C.isLetter()) return true;
    return false;
}

struct TFrenchWindow {
    TWindowFixture F;
    std::unique_ptr<TFrm_TrevantoMain> W;
    TFrenchWindow() {
        F.ProgramDataFolder = ProgramWithLanguages(F);
        W = F.Make();
        W->Lang().List().UserLanguage = [] { return std::uint16_t{English}; };
        EXPECT_TRUE(W->Startup());
        EXPECT_TRUE(W->Lang().List().SelectLanguageByCode(French));
        EXPECT_TRUE(W->Lang().List().LastApplied());
    }
};

TEST(MainWindowLangDialogs, EveryDialogShowsOnlyFrenchTexts) {
    TFrenchWindow Fw;
    TFrm_TrevantoMain& W = *Fw.W;
    const TFrenchTexts Fr;
    const TLangNameList& Excluded = W.Lang().List().ExcludedComps;

    std::vector<std::unique_ptr<QWidget>> Forms = MakeReferenceForms(W);
    ASSERT_GE(Forms.size(), 10u);
    std::set<std::string> Seen;
    TTypeSettingList Styles;
    Styles.Add()->SetName("default");
    for (auto& Form : Forms) {
        const std::string Name = Form->objectName().toStdString();
        SCOPED_TRACE(Name);
        Seen.insert(Name);
        // As the window makes them: the current language first, then what the caller fills in.
        W.Lang().Localize(Form.get());
        if (auto* O = qobject_cast<TFrm_Options*>(Form.get())) {
            O->TranslateTitle = W.Translator();
            W.Lang().AttachChoice(*O);
            O->Prepare(W.Settings(), nullptr, 0, nullptr);
            EXPECT_EQ(O->Menu_Default_title->text().toStdString(), "Mon DVD");
        }
        if (auto* S = qobject_cast<TFrm_TypeSettings*>(Form.get())) S->Prepare(Styles, "default");
        int Checked = 0;
        for (const auto& [Where, Text] : ShownTexts(*Form, Excluded)) {
            if (!HasLetters(Text)) continue;  // numbers, sizes, "..."
            ++Checked;
            EXPECT_TRUE(Fr.Holds(Text)) << Where << ": \"" << Text.toStdString() << "\" is not French";
        }
        EXPECT_GT(Checked, 0);
    }
    for (const char* Name : {"Frm_Options", "Frm_CheckMedia", "Frm_TypeSettings", "frmFont", "Frm_About",
                             "Frm_AddChapter", "Frm_MovieDuration", "Frm_TimeEdit", "Frm_SelectLang",
                             "Frm_SearchUpdate"})
        EXPECT_TRUE(Seen.count(Name)) << Name;

    // The window itself, too.
    int Checked = 0;
    for (const auto& [Where, Text] : ShownTexts(W, Excluded)) {
        if (!HasLetters(Text)) continue;
        ++Checked;
        EXPECT_TRUE(Fr.Holds(Text)) << Where << ": \"" << Text.toStdString() << "\" is not French";
    }
    EXPECT_GT(Checked, 20);
}

// The options dialog in French reads its translated entries as the English ones, and a switch
// made while it is open (from its own language page) keeps the values it shows.
TEST(MainWindowLangDialogs, TheOptionsDialogKeepsItsValuesInAnyLanguage) {
    TFrenchWindow Fw;
    TFrm_TrevantoMain& W = *Fw.W;
    TFrm_Options O(*Fw.F.Store, &W);
    W.Lang().Localize(&O);
    TTrevantoSettings S{"/opt/orvandel"};
    S.Enc_target_size = 8100;
    O.Prepare(S, nullptr, 0, nullptr);
    EXPECT_EQ(O.CbTargetSize->currentText().toStdString(), "DVD-9 (8200 Mo)");
    TTrevantoSettings Read{"/opt/orvandel"};
    Read.Enc_target_size = 0;
    O.AssignFromForm(Read);
    EXPECT_EQ(Read.Enc_target_size, 8100);

    S.Enc_target_size = 5000;
    O.Prepare(S, nullptr, 0, nullptr);
    ASSERT_TRUE(W.Lang().List().SelectLanguageByCode(English));
    EXPECT_EQ(O.findChild<QLabel*>("Lb_Target_Size")->text().toStdString(), "Target size");
    EXPECT_EQ(O.CbTargetSize->currentText().toStdString(), "5000 MB");
    O.AssignFromForm(Read);
    EXPECT_EQ(Read.Enc_target_size, 5000);
}

// A part of the window made (or reset) after the switch gets the language on its own, under the
// names its components have in the window; the rest of the window is left as it is.
TEST(MainWindowLangDialogs, APartOfTheWindowGetsTheLanguageAlone) {
    TFrenchWindow Fw;
    TFrm_TrevantoMain& W = *Fw.W;
    auto* Reactivate = W.findChild<QAction*>("ActReactivatePreview");
    ASSERT_NE(Reactivate, nullptr);
    ASSERT_EQ(Reactivate->text().toStdString(), "Réactiver l'aperçu");
    Reactivate->setText("Reactivate preview");
    W.DockPreview()->setWindowTitle("Video Preview");
    W.DockLog()->setWindowTitle("Log");
    W.Lang().Localize(W.DockPreview());
    EXPECT_EQ(W.DockPreview()->windowTitle().toStdString(), "Aperçu vidéo");
    EXPECT_EQ(Reactivate->text().toStdString(), "Réactiver l'aperçu");
    EXPECT_EQ(W.DockLog()->windowTitle().toStdString(), "Log");
}

TEST(MainWindowLangDialogs, ADialogNobodyLocalizesGetsTheLanguageWhenShown) {
    TFrenchWindow Fw;
    TFrm_AddChapter D(Fw.W.get());
    EXPECT_EQ(D.windowTitle().toStdString(), "Chapter edition");
    D.show();
    EXPECT_EQ(D.windowTitle().toStdString(), "Modification du chapitre");
    EXPECT_EQ(D.Lb_AddChapterTitle->text().toStdString(), "Temps du chapitre");
    EXPECT_EQ(D.Bt_Cancel->text().toStdString(), "Annuler");
    D.hide();
    // Shown again, it is left as it is (a text its caller set stays).
    D.Lb_AddChapterTitle->setText("12:00");
    D.show();
    EXPECT_EQ(D.Lb_AddChapterTitle->text().toStdString(), "12:00");
    D.hide();
    // A text the style editor makes from its table follows the table when it gets the language.
    TFrm_TypeSettings E(Fw.W.get());
    TTypeSettingList Styles;
    Styles.Add()->SetName("default");
    E.Prepare(Styles, "default");
    EXPECT_EQ(E.gb_style_name->title().toStdString().rfind("Current Style [default]", 0), 0u);
    E.show();
    EXPECT_EQ(E.gb_style_name->title().toStdString().rfind("Style actuel [default]", 0), 0u);
    E.hide();

    // Back in English, the dialogs that exist follow the switch.
    ASSERT_TRUE(Fw.W->Lang().List().SelectLanguageByCode(English));
    EXPECT_EQ(D.windowTitle().toStdString(), "Chapter edition");
    EXPECT_EQ(E.gb_style_name->title().toStdString().rfind("Current Style [default]", 0), 0u);
    E.Finish();
}

}  // namespace
}  // namespace orv
