#include "ui/main_window/F_TrevantoMain_WireLang.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "components/C_Etr.h"
#include "components/U_ExtensionFilter_Known.h"
#include "engine/base/U_Format.h"
#include "ui/widgets/C_LangPack_Widgets.h"
#include "ui/options/F_Options.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_LangForms.h"
#include "ui/main_window/F_TrevantoMain_LogModel.h"
#include "ui/main_window/F_TrevantoMain_Texts.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/dialogs/Lang_langChoice.h"
#include "ui/preview/F_TrevantoMain_Preview.h"
#include "ui/project_tree/U_ProjectTree.h"
#include "ui/widgets/U_FileDialogLocale.h"
#include "ui/widgets/U_QtText.h"
#include "ui/widgets/U_QtTranslation.h"

namespace orv {

namespace {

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

// Sees every form shown in the application (a dialog made when needed included), and every
// Qt file dialog, on its own or inside a form (the folder browser).
class TMainLang::TFormShown : public QObject {
public:
    explicit TFormShown(TMainLang& Lang) : Lang_(Lang) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Show || !Watched->isWidgetType()) return false;
        if (auto* Files = qobject_cast<QFileDialog*>(Watched)) LocalizeFileDialog(*Files, Lang_.W_.Translator());
        if (TQtLangComponent::IsForm(Watched)) Lang_.FormShown(static_cast<QWidget*>(Watched));
        return false;
    }

private:
    TMainLang& Lang_;
};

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
    List_->Translate = W_.Translator();
    List_->Log = [this](TSeverity Severity, const std::string& Text) {
        if (Severity == EVT_ERROR)
            W_.Log().Error(Text);
        else if (Severity == EVT_WARNING)
            W_.Log().Warning(Text);
        else
            W_.Log().Info(Text);
    };

    // Excluded actions keep the captions the window gives them; remember the English ones.
    for (QAction* A : W_.findChildren<QAction*>()) {
        const std::string Dotted = "Frm_TrevantoMain." + A->objectName().toStdString();
        if (!A->objectName().isEmpty() && List_->ExcludedComps.Contains(Dotted))
            ActionTexts_[A] = A->text().toStdString();
    }
    ShowFilter_ = std::make_unique<TFormShown>(*this);
    qApp->installEventFilter(ShowFilter_.get());
    QtTranslation_ = std::make_unique<TQtTranslation>();
    WatchTables(&W_);
}

void TMainLang::WatchTables(QWidget* Form) {
    const auto& Report = W_.Setup().OnUntranslated;
    if (!Report || !Form) return;
    for (TTextStorageObject* T : Form->findChildren<TTextStorageObject*>()) {
        if (T->property("orvWatched").toBool()) continue;
        T->setProperty("orvWatched", true);
        T->Storage().SetOnMissing(
            [Report, Table = T->objectName().toStdString()](std::string_view English) { Report(Table, std::string(English)); });
    }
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
    std::vector<std::unique_ptr<QWidget>> Forms;
    for (const std::string& A : W_.Arguments())
        if (TLangList::IsWriteOriginalOption(A)) {
            Forms = MakeReferenceForms(W_);
            break;
        }
    List_->Activate(W_.Arguments());
}

QString TMainLang::Mark() const {
    return QStringLiteral("%1:%2").arg(reinterpret_cast<quintptr>(this)).arg(Applied_);
}

void TMainLang::Localize(QWidget* Form) {
    WatchTables(Form);
    // Before any language was applied the forms keep their built-in English.
    if (!Form || Applied_ == 0) return;
    // The language applied last, to this form or part alone (its own walk, under the names
    // its components have in the whole form).
    TQtLangPartTree Tree(&W_, Form);
    TLanguageRecord Record(&Tree, &List_->ExcludedComps);
    try {
        Record.ApplyLanguageFile(AppliedFile_);
    } catch (const std::exception&) {
        // A file that could not be read again leaves the form in English.
    }
    if (TQtLangComponent::IsForm(Form)) Form->setProperty("orvLanguage", Mark());
}

void TMainLang::FormShown(QWidget* Form) {
    WatchTables(Form);
    if (Applied_ > 0 && Form->property("orvLanguage").toString() != Mark()) Localize(Form);
}

void TMainLang::LanguageSwitched() {
    // Every form there is has the new language now; later ones get it when they are made.
    ++Applied_;
    const std::uint32_t Code = List_->GetLanguageCode(List_->LanguageIndex());
    AppliedFile_ = List_->FileNameOfCode(Code);
    // Qt's own dialogs and buttons speak the same language (English: Qt's own texts).
    std::string Missing;
    if (!QtTranslation_->Apply(static_cast<std::uint16_t>(Code & 0xFFFF), Missing))
        W_.Log().Warning(Format(W_.Translate("Qt's own texts stay in English: \"%s\" could not be loaded"), {Missing}));
    for (QWidget* F : QApplication::topLevelWidgets())
        if (TQtLangComponent::IsForm(F)) F->setProperty("orvLanguage", Mark());

    // The settings keep the default menu title untranslated (a new project gets it through the
    // text table); a translation of it left by an earlier run becomes the default again.
    std::string& Title = W_.Settings().Menu_Default_title;
    if (Title != "My DVD" && Title == W_.Translate("My DVD")) Title = "My DVD";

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
    if (auto* Preview = W_.findChild<TPreviewPanel*>()) Preview->RetranslateDetails();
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
