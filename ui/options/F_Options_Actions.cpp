// The options dialog's entry, its copying to and from the settings, and what its buttons do.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QTabWidget>

#include "engine/base/U_Format.h"
#include "engine/project/U_PublishedProperties.h"
#include "engine/project/U_VTHelper.h"
#include "platform/RegStore.h"
#include "ui/options/F_Options.h"
#include "ui/options/F_Options_Assign.h"
#include "ui/options/F_Options_Rules.h"
#include "ui/options/F_Options_Seams.h"
#include "ui/settings/U_TrevantoSettings.h"
#include "ui/widgets/U_Placement.h"

namespace orv {

// The prompts given through SetPrompts win whenever they are set. Otherwise the desktop dialogs
// are created on first use and kept until the dialog is destroyed.
TOptionsPrompts& TFrm_Options::Prompts() {
    if (Prompts_) return *Prompts_;
    if (!DesktopPrompts_) DesktopPrompts_ = std::make_unique<TOptionsDialogs>();
    return *DesktopPrompts_;
}

void TFrm_Options::SetPrompts(TOptionsPrompts* Prompts) { Prompts_ = Prompts; }

void TFrm_Options::SetWriters(const TEngineLines* Writers) {
    Writers_ = Writers ? *Writers : TEngineLines();
    dvd_writers_list->clear();
    dvd_writers_list->setEnabled(Writers != nullptr);
    const QIcon Drive = QIcon::fromTheme("drive-optical");
    for (const TEngineLine& L : Writers_) dvd_writers_list->addItem(Drive, QString::fromStdString(L.Text));
}

// Assigning_ is raised while the list is rebuilt, so change handlers that check it treat the
// refill as the dialog filling itself, not as a user choice. The previous value is restored rather
// than cleared, because AssignToForm may already have set it. If the applied theme's name is not
// among the names, no item is selected.
void TFrm_Options::FillThemes() {
    if (!Themes_) return;
    const bool Was = Assigning_;
    Assigning_ = true;
    Gen_Theme->clear();
    for (const std::string& Name : Themes_->Names()) Gen_Theme->addItem(QString::fromStdString(Name));
    const QList<QListWidgetItem*> Found =
        Gen_Theme->findItems(QString::fromStdString(Themes_->Current()), Qt::MatchExactly);
    if (!Found.isEmpty()) Gen_Theme->setCurrentItem(Found.front());
    Assigning_ = Was;
}

// The TFormBinding passes the dialog both as the form whose controls are searched and as the
// object of its own property table. Each setting therefore lands either in the dialog property of
// that name or in the control of that name.
void TFrm_Options::AssignToForm(const TTrevantoSettings& Settings) {
    const bool Was = Assigning_;
    Assigning_ = true;
    AssignPropertiesToForm(&Settings, TTrevantoSettings::Properties(), {this, &Properties(), this});
    StoredTitle_ = ShownTitle_ = Settings.Menu_Default_title;
    if (TranslateTitle) {
        ShownTitle_ = TranslateTitle(StoredTitle_);
        Menu_Default_title->setText(QString::fromStdString(ShownTitle_));
    }
    // The font properties hand out references to TitleFont_ and ItemsFont_, so the copy above
    // writes into them without going through SetMenu_Title_Font or SetMenu_Font. The swatches are
    // therefore redrawn here.
    ShowFontColors();
    Assigning_ = Was;
}

void TFrm_Options::AssignFromForm(TTrevantoSettings& Settings) {
    AssignPropertiesFromForm(&Settings, TTrevantoSettings::Properties(), {this, &Properties(), this});
    // A title left exactly as shown goes back untranslated. For example, stored "Menu" shown as
    // "Menü" stays "Menu" if untouched, but any other typed text is kept. Without TranslateTitle
    // the two titles are equal, so this does nothing.
    if (Settings.Menu_Default_title == ShownTitle_) Settings.Menu_Default_title = StoredTitle_;
}

// The page changes only for 0..8, so -1 keeps the tab that was current at the last opening.
// Writers are listed before AssignToForm because Setburn_writer looks up the stored letter in
// Writers_.
void TFrm_Options::Prepare(TTrevantoSettings& Settings, TAbstractHeadlessEngine* Engine, int Page,
                           TMenuStorage* MenuSettings) {
    Settings_ = &Settings;
    Menu_ = MenuSettings;
    if (Page >= 0 && Page < OptionsPageCount) PageControl->setCurrentIndex(Page);
    if (Engine) {
        TEngineLines Lines;
        Engine->ListWriters(Lines);
        SetWriters(&Lines);
    } else {
        SetWriters(nullptr);
    }
    FillThemes();
    AssignToForm(Settings);
}

// Without a prior Prepare there is nothing to commit. The form is copied in before saving. A save
// that throws is only reported, so the in-memory settings keep the new values and Execute still
// returns true.
void TFrm_Options::Commit() {
    if (!Settings_) return;
    AssignFromForm(*Settings_);
    try {
        Settings_->Save(Store_);
    } catch (const std::exception& E) {
        Prompts().ShowError(this, T("Orvandel"), Format(T("The settings could not be saved: %s"), {E.what()}));
    }
}

// Menu_ is cleared after the modal loop, whether the dialog was accepted or not, so the dialog
// holds no pointer to the caller's menu once Execute returns.
bool TFrm_Options::Execute(TTrevantoSettings& Settings, TAbstractHeadlessEngine* Engine, int Page,
                           TMenuStorage* MenuSettings) {
    Prepare(Settings, Engine, Page, MenuSettings);
    const bool Ok = exec() == QDialog::Accepted;
    if (Ok) Commit();
    Menu_ = nullptr;
    return Ok;
}

// The theme list is refilled on every showing, so themes installed since the last opening appear.
void TFrm_Options::showEvent(QShowEvent* Event) {
    // Activation: the installed themes, the applied one selected.
    FillThemes();
    QDialog::showEvent(Event);
    // Every opening is centred on the parent (on the screen without one) with the size the
    // dialog has now, which a change of language since the last opening may have changed:
    // the texts changed while it was hidden are measured now, not after it appeared.
    if (Event->spontaneous()) return;
    if (layout()) layout()->activate();
    CentreOnParent(*this);
}

// The trimmed folder is written back into the edit, so it is the text AssignFromForm copies later;
// for example, "/data/work/" becomes "/data/work". The folder is not created here: answering Yes
// only lets the dialog close with the missing folder as the setting.
void TFrm_Options::accept() {
    const std::string Folder = ExcludeTrailingSeparator(Gen_WorkingFolder->text().toStdString());
    Gen_WorkingFolder->setText(QString::fromStdString(Folder));
    if (Folder.empty()) {
        Prompts().ShowError(this, T("Orvandel"), T("The working folder must not be empty."));
        return;
    }
    if (!QFileInfo(QString::fromStdString(Folder)).isDir()) {
        const std::string Text = Format(T("The folder \"%s\" doesn't exist."), {Folder}) + "\n" +
                                 T("If you continue, this folder will be created.") + "\n" + T("Are you sure?");
        if (!Prompts().AskYesNo(this, T("Creating folder"), Text)) return;
    }
    QDialog::accept();
}

// The settings object itself is reset, not only the form, so cancelling the dialog afterwards does
// not bring back the old values. Without Settings_ the question is still asked, but nothing
// changes. The theme that the refilled list now selects is applied at once.
void TFrm_Options::BtResetClick() {
    if (!Prompts().AskYesNo(this, T("Orvandel"),
                            T("This will reset all settings to their default values. Do you want to continue?")))
        return;
    if (!Settings_) return;
    Settings_->SetDefaults();
    AssignToForm(*Settings_);
    if (Themes_) {
        const QList<QListWidgetItem*> Sel = Gen_Theme->selectedItems();
        if (!Sel.isEmpty()) Themes_->Apply(Sel.front()->text().toStdString());
    }
}

// The current path is passed as the starting file only when it names an existing file; otherwise
// an empty start is passed. An empty result leaves the field unchanged.
void TFrm_Options::Bt_BrowsePictClick() {
    const std::string Current = Menu_Default_Background->text().toStdString();
    const bool Exists = QFileInfo(QString::fromStdString(Current)).isFile();
    const std::string Filter = T("Pictures") + " (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.webp);;" +
                               T("All files") + " (*)";
    if (auto Chosen = Prompts().BrowsePicture(this, Filter, Exists ? Current : std::string()))
        Menu_Default_Background->setText(QString::fromStdString(*Chosen));
}

// The current text is passed as the starting folder only when it is an existing directory. An
// empty result leaves the field as it was.
void TFrm_Options::Bt_Browse_Working_FolderClick() {
    const std::string Current = Gen_WorkingFolder->text().toStdString();
    const bool Exists = QFileInfo(QString::fromStdString(Current)).isDir();
    if (auto Chosen = Prompts().BrowseFolder(this, T("Select folder"), T("Please select the working folder:"),
                                             Exists ? Current : std::string()))
        Gen_WorkingFolder->setText(QString::fromStdString(*Chosen));
}

// The style list is passed straight from Settings_ by reference. The name handed along is the
// first entry's, or "default" when GetItem(0) gives null.
void TFrm_Options::BtStt_Rendering_SettingsClick() {
    if (!Settings_) return;
    TTypeSettingList& Styles = Settings_->Stt_TypeSettings();
    const TTypeSettingEntry* First = Styles.GetItem(0);
    Prompts().EditSubtitleStyles(this, Styles, First ? First->Name() : std::string("default"));
}

// Choosing the custom entry replaces the edit text with TargetSizeCustomText. Enc_target_size
// later reads whatever text stands there and takes its digits.
void TFrm_Options::CbTargetSizeActivated(int Index) {
    if (Index == TargetSizeCustomEntry)
        CbTargetSize->setEditText(QString::fromUtf8(TargetSizeCustomText.data(),
                                                    static_cast<qsizetype>(TargetSizeCustomText.size())));
}

// Both font and colour changes act on the dialog's copies. The settings receive them only on OK,
// through the Menu_Title_Font and Menu_Font properties.
void TFrm_Options::ChangeFontClick(bool Title) {
    TTextFont& Font = Title ? TitleFont_ : ItemsFont_;
    if (Prompts().ChangeFont(this, Font)) ShowFontColors();
}

void TFrm_Options::ChangeColorClick(bool Title) {
    TTextFont& Font = Title ? TitleFont_ : ItemsFont_;
    // An empty result, such as a cancelled colour choice, leaves the colour and the swatches
    // unchanged.
    if (auto Color = Prompts().ChooseColor(this, Font.Color)) {
        Font.Color = *Color;
        ShowFontColors();
    }
}

}  // namespace orv
