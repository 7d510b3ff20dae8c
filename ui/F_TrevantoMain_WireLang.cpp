#include "ui/F_TrevantoMain_WireLang.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "components/C_Etr.h"
#include "components/U_ExtensionFilter_Known.h"
#include "ui/C_LangPack_Widgets.h"
#include "ui/F_AskForUpdatecheck.h"
#include "ui/F_Options.h"
#include "ui/F_TrevantoMain.h"
#include "ui/F_TrevantoMain_LogModel.h"
#include "ui/F_TrevantoMain_Texts.h"
#include "ui/F_TrevantoMain_Wire.h"
#include "ui/Lang_langChoice.h"
#include "ui/U_ProjectTree.h"

namespace orv {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// The window's objects under the names its language files use.
void NameObjects(TFrm_TrevantoMain& W) {
    static const std::pair<const char*, const char*> Renames[] = {
        {"ActAdd", "ActAddSegment"},       {"ActOptions", "ActSettings"},   {"ActMoveUp", "ActUp"},
        {"ActMoveDown", "ActDown"},        {"ActExpandCollapse", "ActToggleExpand"},
        {"LbSegments", "LBNumberOfSegments"},
    };
    for (const auto& [From, To] : Renames)
        for (QObject* O : W.findChildren<QObject*>(From)) O->setObjectName(To);
    // The menus of the menu bar, by their English titles.
    static const std::pair<const char*, const char*> Menus[] = {
        {"&File", "MnuFile"}, {"&Edit", "MnuEdit"}, {"&Conversion", "MnuConversion"},
        {"&View", "MnuView"}, {"&Help", "MnuHelp"},
    };
    for (QAction* A : W.menuBar()->actions()) {
        QMenu* M = A->menu();
        if (!M || !M->objectName().isEmpty()) continue;
        for (const auto& [Title, Name] : Menus)
            if (M->title() == QLatin1String(Title)) M->setObjectName(Name);
    }
}

}  // namespace

TMainLang::TMainLang(TFrm_TrevantoMain& Window, std::shared_ptr<TRegStore> Store, const std::string& ProgramFolder)
    : W_(Window) {
    NameObjects(W_);
    W_.Ts().SetItems(MainWindowTexts());
    W_.Ts().Loaded();
    TsObject_ = new TTextStorageObject("Ts", W_.Ts(), &W_);

    Tree_ = std::make_unique<TQtLangTree>(&W_);
    List_ = std::make_unique<TLangList>("Lng_LangId", std::move(Store), ProgramFolder);
    SetupMainWindowLangList(*List_);
    List_->SetTree(Tree_.get());
    List_->Loaded();
    List_->Beep = [] { QApplication::beep(); };
    List_->ShowMessage = [this](const std::string& M) { W_.Prompts().Message("Orvandel", M, TPromptIcon::Warning); };
    List_->AfterLanguageSwitch = [this](TLangList&) { LanguageSwitched(); };

    // Excluded actions keep the captions the window gives them; remember the English ones.
    for (QAction* A : W_.findChildren<QAction*>()) {
        const std::string Dotted = "Frm_TrevantoMain." + A->objectName().toStdString();
        if (!A->objectName().isEmpty() && List_->ExcludedComps.Contains(Dotted))
            ActionTexts_[A] = A->text().toStdString();
    }
    LastDefaultTitle_ = "My DVD";
}

TMainLang::~TMainLang() {
    // Lists still bound (an options dialog that outlives this) let go of the component first.
    for (QWidget* Wd : QApplication::allWidgets())
        if (auto* C = qobject_cast<TLanguageChoice*>(Wd); C && C->LanguageList() == List_.get())
            C->SetLanguageList(nullptr);
    // No switch reaches the window while it is being taken apart.
    if (List_) List_->AfterLanguageSwitch = nullptr;
}

void TMainLang::Activate() {
    if (List_->Started()) return;
    // The reference file holds the texts of the dialogs the window makes when it needs them too:
    // they exist while it is written.
    std::unique_ptr<TFrm_SearchUpdate> Question;
    for (const std::string& A : W_.Arguments())
        if (TLangList::IsWriteOriginalOption(A)) {
            Question = std::make_unique<TFrm_SearchUpdate>(&W_);
            NameTexts(*Question);
            break;
        }
    List_->Activate(W_.Arguments());
}

void TMainLang::NameTexts(TFrm_SearchUpdate& Dialog) {
    if (!Dialog.findChild<TTextStorageObject*>("TsUpdate")) new TTextStorageObject("TsUpdate", Dialog.TsUpdate, &Dialog);
}

void TMainLang::Localize(QWidget* Form) {
    if (!Form || !List_->Started() || List_->GetLanguageName().empty()) return;
    // The language applied last, again: the new form is among the forms it walks now.
    TLangList& L = *List_;
    try {
        L.Applied()->ApplyLanguageFile(L.FileNameOfCode(L.GetLanguageCode(L.LanguageIndex())));
    } catch (const std::exception&) {
        // A file that could not be read again leaves the form in English.
    }
}

void TMainLang::LanguageSwitched() {
    // The default menu title follows the language while it is the default one.
    std::string& Title = W_.Settings().Menu_Default_title;
    if (Title == "My DVD" || Title == LastDefaultTitle_)
        Title = LastDefaultTitle_ = W_.Translate("My DVD");
    else
        Title = W_.Translate(Title);

    // The filters are filled by the start-up once the engine is there; later they are filled again.
    if (W_.EngineLoaded()) {
        W_.MediaFilter().Clear();
        W_.SubtitleFilter().Clear();
        FillMediaFilter(W_.MediaFilter(), W_.Translator());
        FillSubtitleFilter(W_.SubtitleFilter(), W_.Translator());
    }

    W_.UpdateSummary();
    W_.ShowSourceDetails(W_.Pieces().CurrentTitle());

    if (TLogListModel* M = W_.LogModel())
        M->SetCaptions(Q(W_.Translate("When")), Q(W_.Translate("Time when the log entry has been added - most recent first")),
                       Q(W_.Translate("Description")), Q(W_.Translate("Short description of the logged event")));

    TEtrWords& E = EtrWords();
    E.Hours = W_.Translate("hours");
    E.Hour = W_.Translate("hour");
    E.Minutes = W_.Translate("minutes");
    E.Minute = W_.Translate("minute");
    E.Seconds = W_.Translate("seconds");
    E.Second = W_.Translate("second");

    // The tree's texts and its actions' captions.
    if (auto* Tree = W_.findChild<TProjectTree*>()) Tree->SetTranslate(W_.Translator());
    for (const auto& [A, English] : ActionTexts_)
        if (A) A->setText(Q(W_.Translate(English)));
    // The convert button and the busy words.
    W_.UpdateBusyState();
}

QWidget* TMainLang::MakeChoice(QWidget* Parent) {
    auto* C = new TLanguageChoice(Parent);
    C->setObjectName("Lang_Choice");
    C->SetLanguageList(List_.get());
    return C;
}

void TMainLang::AttachChoice(TFrm_Options& Dialog) { Dialog.SetLanguageChoice(MakeChoice(nullptr)); }

void TFrm_TrevantoMain::CreateLang() {
    Lang_ = decltype(Lang_)(new TMainLang(*this, Store_, Setup_.ProgramDataFolder), [](TMainLang* P) { delete P; });
}

void TFrm_TrevantoMain::StartupLanguage() { Lang_->Activate(); }

}  // namespace orv
