// The options dialog: the settings on nine pages (General, Language, Chapters, Menu, TV
// Format, Burning, Subtitles, Audio, Encoding). Opening copies every setting into the
// control or dialog property of the same name; OK copies them back and saves the settings.
// A few controls act at once: the theme list switches the theme, "Include Menu" and the
// entries-per-page spinner change the current project's menu settings (only when the user
// changes them), and "Reset to defaults" resets the settings object.
#pragma once

#include <QColor>
#include <QDialog>
#include <QIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "components/C_EngineBase.h"
#include "components/C_TextStorage.h"
#include "engine/convert/U_av_convert_50.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "platform/TextFont.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QAction;
class QVBoxLayout;

namespace orv {

class TMenuStorage;
class TMinSecSpinEdit;
class TOptionsPrompts;
class TOptionsThemes;
class TPropertyTable;
class TRegStore;
class TTrevantoSettings;

// Page indexes of Execute.
enum TOptionsPage : int {
    opGeneral,
    opLanguage,
    opChapters,
    opMenu,
    opTvFormat,
    opBurning,
    opSubtitles,
    opAudio,
    opEncoding,
    OptionsPageCount
};

class TFrm_Options : public QDialog {
    Q_OBJECT
public:
    // Store: where OK saves the settings.
    explicit TFrm_Options(TRegStore& Store, QWidget* Parent = nullptr);
    ~TFrm_Options() override;

    // Edits Settings modally. Page 0 .. 8 shows that page (a negative page keeps the page
    // shown last). With an engine the writer list holds its writers, else it is disabled.
    // MenuSettings (may be null) is the current project's menu, changed at once by "Include
    // Menu" and the entries-per-page spinner. On OK the dialog is copied into Settings and
    // they are saved (a failed save is shown; the settings keep the new values). True on OK.
    bool Execute(TTrevantoSettings& Settings, TAbstractHeadlessEngine* Engine, int Page, TMenuStorage* MenuSettings);

    // The steps of Execute around the modal loop, for callers and tests that drive the form.
    void Prepare(TTrevantoSettings& Settings, TAbstractHeadlessEngine* Engine, int Page, TMenuStorage* MenuSettings);
    void Commit();

    // Settings into the dialog's controls and properties, and back (through the settings'
    // setters, so their clamps apply).
    void AssignToForm(const TTrevantoSettings& Settings);
    void AssignFromForm(TTrevantoSettings& Settings);

    // The writers to offer (lines of the engine's ListWriters, the object a drive letter);
    // null disables the list.
    void SetWriters(const TEngineLines* Writers);
    // Not owned; null: the desktop's dialogs (TOptionsDialogs) / no themes.
    void SetPrompts(TOptionsPrompts* Prompts);
    void SetThemes(TOptionsThemes* Themes) { Themes_ = Themes; }
    // The language choice list of the program's language component, shown on the language
    // page (the dialog takes it over).
    void SetLanguageChoice(QWidget* Choice);
    // Fills the theme list with the installed themes and selects the applied one.
    void FillThemes();
    // The program's translation of the default menu title: the field shows the translated
    // title, and a title left as shown goes back into the settings untranslated.
    std::function<std::string(const std::string& English)> TranslateTitle;

    // Dialog properties (in the settings' units).
    std::string Aud_default_language() const;
    void SetAud_default_language(const std::string& Code);
    std::string Stt_default_language() const;
    void SetStt_default_language(const std::string& Code);
    std::uint8_t burn_writer() const;
    void Setburn_writer(std::uint8_t Letter);
    std::string burn_speed() const;
    void Setburn_speed(const std::string& Speed);
    std::int32_t Enc_target_size() const;
    void SetEnc_target_size(std::int32_t Value);
    std::int64_t Chap_Duration_Ms() const;
    void SetChap_Duration_Ms(std::int64_t Value);
    std::int64_t Chap_Minimum_Segment_Duration_Ms() const;
    void SetChap_Minimum_Segment_Duration_Ms(std::int64_t Value);
    TThreadPriority Enc_Conversion_priority() const;
    void SetEnc_Conversion_priority(TThreadPriority Value);
    std::int32_t Enc_video_qmin() const;
    void SetEnc_video_qmin(std::int32_t Value);
    TTextFont& Menu_Title_Font() { return TitleFont_; }
    void SetMenu_Title_Font(const TTextFont& Font);
    TTextFont& Menu_Font() { return ItemsFont_; }
    void SetMenu_Font(const TTextFont& Font);
    static const TPropertyTable& Properties();

    // Handlers.
    void BtResetClick();
    void Bt_BrowsePictClick();
    void Bt_Browse_Working_FolderClick();
    void BtStt_Rendering_SettingsClick();
    void CbTargetSizeActivated(int Index);
    void ChangeFontClick(bool Title);
    void ChangeColorClick(bool Title);

    TTextStorage Ts_Options;

    QTabWidget* PageControl = nullptr;
    QWidget* Pages[OptionsPageCount] = {};
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;
    QPushButton* BtReset = nullptr;
    // General
    QLineEdit* Gen_WorkingFolder = nullptr;
    QPushButton* Bt_Browse_Working_Folder = nullptr;
    QCheckBox* Gen_CheckForUpdate = nullptr;
    QCheckBox* Gen_BypassPromptForUpdateDialog = nullptr;
    QCheckBox* Gen_FlipPreview = nullptr;
    QCheckBox* Gen_RememberLastOpenedFolder = nullptr;
    QListWidget* Gen_Theme = nullptr;
    // Language
    QVBoxLayout* LanguageChoiceHost = nullptr;
    // Chapters
    QCheckBox* chap_autoinsertchapter = nullptr;
    TMinSecSpinEdit* sp_chap_duration = nullptr;
    QCheckBox* Chap_dont_insert_in_small_segments = nullptr;
    TMinSecSpinEdit* sp_min_chap_duration = nullptr;
    // Menu
    QCheckBox* Auth_Integrate_Menu = nullptr;
    QCheckBox* Auth_Auto_Start = nullptr;
    QCheckBox* Auth_Loop_Playback = nullptr;
    QCheckBox* Auth_Sequential_Playback = nullptr;
    QLineEdit* Menu_Default_title = nullptr;
    QLineEdit* Menu_Default_Background = nullptr;
    QPushButton* Bt_BrowsePict = nullptr;
    QSpinBox* Menu_Entries_Per_Pages = nullptr;
    QToolButton* Submnu_Menu_Title = nullptr;
    QToolButton* Submnu_Menu_Items = nullptr;
    QAction* Mnu_Menu_Title_Font = nullptr;
    QAction* Mnu_Menu_Title_Color = nullptr;
    QAction* Mnu_Menu_Items_Font = nullptr;
    QAction* Mnu_Menu_Items_Color = nullptr;
    // TV format
    QComboBox* TvFmt_video_standard = nullptr;
    QComboBox* TvFmt_tv_screen = nullptr;
    // Burning
    QCheckBox* Burn_On_Dvd = nullptr;
    QComboBox* dvd_writers_list = nullptr;
    QComboBox* dvd_speed_list = nullptr;
    QCheckBox* Burn_AddOriginalFilesToDvd = nullptr;
    QCheckBox* Burn_Delete_Files = nullptr;
    QCheckBox* Burn_Send_Stats = nullptr;
    QCheckBox* Burn_Dont_Eject_At_Completion = nullptr;
    QCheckBox* Burn_Prefer_SAO_Mode = nullptr;
    // Subtitles
    QComboBox* cb_stt_language = nullptr;
    QCheckBox* stt_auto_select_on_dvd = nullptr;
    QPushButton* BtStt_Rendering_Settings = nullptr;
    // Audio
    QComboBox* cb_aud_language = nullptr;
    QCheckBox* aud_auto_select_on_dvd = nullptr;
    QComboBox* aud_format = nullptr;
    QCheckBox* Aud_no_fix_gaps = nullptr;
    // Encoding
    QComboBox* CbTargetSize = nullptr;
    QComboBox* Cb_Conv_Priority = nullptr;
    QComboBox* cb_enc_quality = nullptr;
    QCheckBox* enc_Log_Engine_Messages = nullptr;

public slots:
    // OK: the working folder loses its trailing separators; a folder that does not exist
    // is asked about, and anything but Yes keeps the dialog open.
    void accept() override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void BuildPages();
    void ShowFontColors();
    std::string T(std::string_view English) const { return Ts_Options.Translate(English); }
    TOptionsPrompts& Prompts();

    TRegStore& Store_;
    TTrevantoSettings* Settings_ = nullptr;
    TMenuStorage* Menu_ = nullptr;
    TOptionsPrompts* Prompts_ = nullptr;
    std::unique_ptr<TOptionsPrompts> DesktopPrompts_;
    TOptionsThemes* Themes_ = nullptr;
    TEngineLines Writers_;
    TDvdLanguageList Languages_;
    TTextFont TitleFont_;
    TTextFont ItemsFont_;
    // Set while the dialog fills its controls: their change handlers then leave the project alone.
    bool Assigning_ = false;
    // The menu title as the settings hold it and as the field showed it.
    std::string StoredTitle_, ShownTitle_;
};

// A stored colour (Windows order, 0x00BBGGRR) as Qt's.
QColor ToQColor(std::uint32_t Bgr);
// A font colour swatch over a button image (the platform's no-colour value draws a pattern).
QIcon FontColorIcon(std::uint32_t Color, const QColor& Frame);

}  // namespace orv
