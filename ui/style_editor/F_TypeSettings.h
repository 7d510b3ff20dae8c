// The subtitle style editor: a list of named styles, each with font, colours and their
// contrast, margins, alignment, outline, shadow, wrap style, line length and code page,
// with a live preview. It works on a copy of the caller's list and writes it back on OK.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/subtitles/U_SttBase.h"

class QCheckBox;
class QComboBox;
class QDockWidget;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace orv {

class TFontNameCombo;
class TTextStorageObject;
class TfrmFont;
class Tstt_preview_frame;

// The four colours of a style, in the order of the colour items and contrast fields.
enum TStyleColorItem : int { sciText, sciOutline, sciShadow, sciBack, StyleColorItemCount };

class TFrm_TypeSettings : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_TypeSettings(QWidget* Parent = nullptr);
    ~TFrm_TypeSettings() override;

    // Edits a copy of Styles modally, opened on the style named StyleName (the first style
    // when no style has that name). A non-empty SampleText replaces the preview's sample.
    // On OK, Styles becomes the edited list and StyleName the name of the style shown then
    // (empty when none) and the result is true; Cancel leaves both untouched. Afterwards the
    // dialog holds no styles.
    bool Execute(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText = {});

    // The steps of Execute around its modal loop, for callers and tests that drive the form.
    void Prepare(const TTypeSettingList& Styles, const std::string& StyleName, const std::string& SampleText = {});
    void Commit(TTypeSettingList& Styles, std::string& StyleName);
    void Finish();

    // Fills the controls from Entry and hands it to the preview (none: disables them).
    // Showing the entry already shown does nothing.
    void ShowEntry(TTypeSettingEntry* Entry);
    // Copies every control into Entry and refreshes the preview (not while controls are
    // being filled).
    void ReadEntry(TTypeSettingEntry* Entry);
    TTypeSettingEntry* CurrentEntry() const { return Current_; }
    TTypeSettingList& WorkingList() { return *Working_; }

    // Seams (the desktop's dialogs unless replaced): the colour dialog on a colour
    // 0x00BBGGRR (nothing when cancelled), the font dialog (true on OK), and the balloon
    // hint next to a control.
    std::function<std::optional<std::uint32_t>(QWidget* Parent, std::uint32_t Initial)> ChooseColor;
    std::function<bool(QWidget* Parent, TTextFont& Font)> EditFont;
    std::function<void(QWidget* Anchor, const std::string& Title, const std::string& Text, int Ms)> ShowBalloon;
    // A message box over Parent (a refused style name says why through it).
    std::function<void(QWidget* Parent, const std::string& Text)> ShowMessage;

    // The colour of a colour item (0x00RRGGBB, as the style keeps it).
    std::uint32_t ItemColor(TStyleColorItem Item) const { return Colors_[static_cast<std::size_t>(Item)]; }

    // Handlers.
    void bt_new_styleClick();
    void bt_delete_styleClick();
    void cb_style_nameSelect(int Index);
    // Renames the shown style; refused (false, the text goes back, ShowMessage says why) when
    // another style has that name in any case, or the name is empty. Enter in the name box
    // renames (it does not close the dialog); so does leaving the box, whose refusal is said
    // once the focus has moved.
    bool RenameStyle(const QString& Name);
    void bt_defaultClick();
    void ColorItemClick(TStyleColorItem Item);
    void bt_fontdlgClick();
    void cb_font_sizeSelect();
    void SlCodePageSelect();
    void bt_previewClick();
    void ControlChanged();

    // Texts the dialog builds at run time (in the current language).
    std::string T(std::string_view English) const;

    QGroupBox* gb_style_name = nullptr;
    QComboBox* cb_style_name = nullptr;
    QPushButton* bt_new_style = nullptr;
    QPushButton* bt_delete_style = nullptr;
    QWidget* pnl_controls = nullptr;
    QGroupBox* gb_font = nullptr;
    TFontNameCombo* cb_font_name = nullptr;
    QComboBox* cb_font_size = nullptr;
    QPushButton* bt_fontdlg = nullptr;
    QToolButton* bt_bold = nullptr;
    QToolButton* bt_italic = nullptr;
    QToolButton* bt_underline = nullptr;
    QToolButton* bt_strikeout = nullptr;
    QLabel* SubMnu_CodePage = nullptr;
    QComboBox* SlCodePage = nullptr;
    QGroupBox* gb_text_align = nullptr;
    std::array<QRadioButton*, 9> rbta{};  // rbta_topleft ... rbta_bottomright, in button order
    QGroupBox* gb_colors = nullptr;
    std::array<QToolButton*, StyleColorItemCount> bt_color{};  // bt_color_text, _outline, _shadow, _back
    QGroupBox* gb_contrast = nullptr;
    std::array<QSpinBox*, StyleColorItemCount> spe_contrast{};  // spe_contrast_text, ... _background
    QGroupBox* gb_margin = nullptr;
    QSpinBox* spe_left = nullptr;
    QSpinBox* spe_right = nullptr;
    QSpinBox* spe_vertical = nullptr;
    QGroupBox* gb_outline = nullptr;
    QSpinBox* spe_outline_size = nullptr;
    QCheckBox* ck_full_connexity = nullptr;
    QGroupBox* gb_shadow = nullptr;
    std::array<QRadioButton*, 9> rbs{};  // rbs_topleft ... rbs_bottomright, in button order
    QSpinBox* spe_shadow_offset = nullptr;
    QCheckBox* ck_opaque = nullptr;
    QGroupBox* gb_text_rendering = nullptr;
    QComboBox* cb_wrap_style = nullptr;
    QSpinBox* spe_spacing = nullptr;
    QSpinBox* spe_line_length = nullptr;
    QGroupBox* gb_misc = nullptr;
    QSpinBox* spe_xscale = nullptr;
    QSpinBox* spe_yscale = nullptr;
    QDoubleSpinBox* spe_angle = nullptr;
    QPushButton* bt_preview = nullptr;
    QPushButton* bt_default = nullptr;
    QPushButton* Bt_ok = nullptr;
    QPushButton* bt_cancel = nullptr;
    QDockWidget* Dkp_Preview = nullptr;
    Tstt_preview_frame* fr_preview = nullptr;
    TTextStorageObject* sse_ts = nullptr;

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override;

private:
    // RenameStyle, the refusal's message said at once or (Later) from the event loop.
    bool Rename(const QString& Name, bool Later);
    void BuildControls();
    void FillFromEntry(const TTypeSettingEntry& Entry);
    void SetItemColor(TStyleColorItem Item, std::uint32_t Rgb);
    void SetWrapStyleItem(int WrapStyle);
    void SetCodePageItem(std::uint32_t CodePage);
    void UpdateCaption();
    void UpdateButtons();
    int ComboIndexOf(const TTypeSettingEntry* Entry) const;

    std::unique_ptr<TTypeSettingList> Working_;
    TTypeSettingEntry* Current_ = nullptr;
    std::array<std::uint32_t, StyleColorItemCount> Colors_{};
    bool Filling_ = false;
    TfrmFont* FontDialog_ = nullptr;
};

}  // namespace orv
