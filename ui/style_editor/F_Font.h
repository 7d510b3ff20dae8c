// The font dialog: face, size, style, character set and colour of a font, with a sample
// in that font. Serves the subtitle style editor and the menu font settings.
#pragma once

#include <QDialog>
#include <QFont>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/TextFont.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orv {

class TFontNameCombo;

class TfrmFont : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFont(QWidget* Parent = nullptr);

    // Shows Font modally. True on OK, and Font then takes over the dialog's font (face,
    // size, style bits, colour, character set); false leaves it as it was.
    bool Execute(TTextFont& Font);

    // Font into the controls (without rebuilding the working font from them).
    void ShowFont(const TTextFont& Font);
    // The working font, rebuilt from the controls after every change.
    const TTextFont& WorkingFont() const { return Font_; }
    // The colour button's colour (0x00BBGGRR).
    std::uint32_t ButtonColor() const { return Color_; }
    void SetButtonColor(std::uint32_t Bgr);

    // Seam: the colour dialog started on a colour (0x00BBGGRR); nothing when cancelled.
    std::function<std::optional<std::uint32_t>(QWidget* Parent, std::uint32_t Initial)> ChooseColor;

    // Handlers.
    void ControlsChanged();
    void cbFontChange();
    void ColorButtonClick();
    void edHtmlColorChange();
    void cbSizeExit();

    TFontNameCombo* cbFont = nullptr;
    QComboBox* cbSize = nullptr;
    QCheckBox* CxBold = nullptr;
    QCheckBox* CxItalic = nullptr;
    QCheckBox* cxUnderline = nullptr;
    QCheckBox* cxStrikeout = nullptr;
    QComboBox* cbCharset = nullptr;
    QGroupBox* gbColor = nullptr;
    QToolButton* ColorButton = nullptr;
    QLabel* lbHtmlColor = nullptr;
    QLineEdit* edHtmlColor = nullptr;
    QGroupBox* gbSample = nullptr;
    QLabel* pnlSample = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

private:
    void FillCharsets(std::uint8_t Select);
    void ShowSample();

    TTextFont Font_;
    std::uint32_t Color_ = 0;
    int Size_ = 8;
    bool Updating_ = false;
};

// The font sizes the font dialog offers.
inline constexpr int FontDialogSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// A QFont for a font (face, points, style bits) to show it on screen.
QFont ToQFont(const TTextFont& Font);

}  // namespace orv
