/*
 * A modal font dialog that edits a working copy of a TTextFont. ShowFont loads a font into the
 * controls while Updating_ is set, so the signals those writes fire do not rebuild the copy from
 * half-filled controls. After that, every control change runs ControlsChanged, which rebuilds the
 * whole working font from the controls and repaints the sample. The colour is kept in Color_ as
 * 0x00BBGGRR and converted to QColor only for display. The character-set list is rebuilt from the
 * face's writing systems whenever the face changes.
 */
#include "ui/style_editor/F_Font.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/style_editor/F_Font_Charsets.h"
#include "ui/style_editor/F_Font_NameCombo.h"
#include "ui/style_editor/F_TypeSettings_Rules.h"

namespace orv {

namespace {
// The low byte is red, the next green and the third blue; the top byte is ignored. For example,
// 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor QColorOfBgr(std::uint32_t Bgr) { return QColor(Bgr & 0xFF, (Bgr >> 8) & 0xFF, (Bgr >> 16) & 0xFF); }

// The 24×14 size matches the icon size set on ColorButton. With a pen, drawRect(0, 0, 23, 13)
// covers the outermost pixel ring, giving a one-pixel black frame.
QIcon Swatch(std::uint32_t Bgr) {
    QPixmap P(24, 14);
    P.fill(QColorOfBgr(Bgr));
    QPainter G(&P);
    G.setPen(Qt::black);
    G.drawRect(0, 0, 23, 13);
    return QIcon(P);
}
}  // namespace

// A positive size is taken as points and a negative one as pixels of its magnitude, so -16 gives
// 16 px. Zero leaves QFont's default size.
QFont ToQFont(const TTextFont& Font) {
    QFont F(QString::fromStdString(Font.Name));
    const int Points = Font.Size();
    if (Points > 0) F.setPointSize(Points);
    else if (Points < 0) F.setPixelSize(-Points);
    F.setBold(Font.Bold());
    F.setItalic(Font.Italic());
    F.setUnderline((Font.Style & fsUnderline) != 0);
    F.setStrikeOut((Font.Style & fsStrikeOut) != 0);
    return F;
}

TfrmFont::TfrmFont(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmFont");
    setWindowTitle("Font");
    // This is the default colour picker; assigning ChooseColor replaces it. An invalid QColor
    // means the dialog was cancelled. The colour is repacked as BGR, so red 0x12, green 0x34 and
    // blue 0x56 give 0x00563412.
    ChooseColor = [](QWidget* P, std::uint32_t Initial) -> std::optional<std::uint32_t> {
        const QColor C = QColorDialog::getColor(QColorOfBgr(Initial), P);
        if (!C.isValid()) return std::nullopt;
        return static_cast<std::uint32_t>(C.red()) | (static_cast<std::uint32_t>(C.green()) << 8) |
               (static_cast<std::uint32_t>(C.blue()) << 16);
    };

    cbFont = new TFontNameCombo(this);
    cbFont->setObjectName("cbFont");
    cbSize = new QComboBox(this);
    cbSize->setObjectName("cbSize");
    cbSize->setEditable(true);
    for (int S : FontDialogSizes) cbSize->addItem(QString::number(S));
    cbSize->setProperty("orvData", true);
    // The validator accepts up to four digits, including empty text, so no sign can be typed. Text
    // that is not a number is left to FontSizeOfText, with Size_ as the fallback.
    cbSize->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), cbSize));
    CxBold = new QCheckBox("Bold", this);
    CxBold->setObjectName("CxBold");
    CxItalic = new QCheckBox("Italic", this);
    CxItalic->setObjectName("CxItalic");
    cxUnderline = new QCheckBox("Underline", this);
    cxUnderline->setObjectName("cxUnderline");
    cxStrikeout = new QCheckBox("Strikeout", this);
    cxStrikeout->setObjectName("cxStrikeout");
    cbCharset = new QComboBox(this);
    cbCharset->setObjectName("cbCharset");
    cbCharset->setProperty("orvData", true);
    gbColor = new QGroupBox("Color", this);
    gbColor->setObjectName("gbColor");
    ColorButton = new QToolButton(gbColor);
    ColorButton->setObjectName("ColorButton");
    ColorButton->setIconSize(QSize(24, 14));
    lbHtmlColor = new QLabel("HTML Code:", gbColor);
    lbHtmlColor->setObjectName("lbHtmlColor");
    edHtmlColor = new QLineEdit(gbColor);
    edHtmlColor->setObjectName("edHtmlColor");
    edHtmlColor->setMaxLength(7);
    gbSample = new QGroupBox("Sample", this);
    gbSample->setObjectName("gbSample");
    pnlSample = new QLabel(gbSample);
    pnlSample->setObjectName("pnlSample");
    // The sample letters of the chosen character set, never a language's text.
    pnlSample->setProperty("orvData", true);
    pnlSample->setAlignment(Qt::AlignCenter);
    pnlSample->setMinimumSize(260, 70);
    btOK = new QPushButton("OK", this);
    btOK->setObjectName("btOK");
    btOK->setDefault(true);
    btCancel = new QPushButton("Cancel", this);
    btCancel->setObjectName("btCancel");

    auto* Top = new QGridLayout;
    Top->addWidget(cbFont, 0, 0, 1, 2);
    Top->addWidget(cbSize, 0, 2);
    Top->addWidget(CxBold, 1, 0);
    Top->addWidget(CxItalic, 1, 1);
    Top->addWidget(cxUnderline, 2, 0);
    Top->addWidget(cxStrikeout, 2, 1);
    Top->addWidget(cbCharset, 3, 0, 1, 3);
    auto* ColorRow = new QHBoxLayout(gbColor);
    ColorRow->addWidget(ColorButton);
    ColorRow->addWidget(lbHtmlColor);
    ColorRow->addWidget(edHtmlColor);
    auto* SampleBox = new QVBoxLayout(gbSample);
    SampleBox->addWidget(pnlSample);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(btOK);
    Buttons->addWidget(btCancel);
    auto* Main = new QVBoxLayout(this);
    Main->addLayout(Top);
    Main->addWidget(gbColor);
    // Stretch factor 1 gives any extra dialog height to the sample.
    Main->addWidget(gbSample, 1);
    Main->addLayout(Buttons);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbFont, &QComboBox::currentIndexChanged, this, [this] { cbFontChange(); });
    // Typed size text rebuilds the font live. Picking a list entry (activated) also runs
    // cbSizeExit, which rewrites the text as the normalised number.
    connect(cbSize, &QComboBox::currentTextChanged, this, [this] { ControlsChanged(); });
    connect(cbSize, &QComboBox::activated, this, [this] { cbSizeExit(); });
    for (QCheckBox* C : {CxBold, CxItalic, cxUnderline, cxStrikeout})
        connect(C, &QCheckBox::toggled, this, [this] { ControlsChanged(); });
    connect(cbCharset, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
    connect(ColorButton, &QToolButton::clicked, this, &TfrmFont::ColorButtonClick);
    // textEdited fires only for user edits and not for setText. So writing the field in ShowFont
    // or ColorButtonClick does not loop back into edHtmlColorChange.
    connect(edHtmlColor, &QLineEdit::textEdited, this, &TfrmFont::edHtmlColorChange);
    SetButtonColor(0);
}

void TfrmFont::SetButtonColor(std::uint32_t Bgr) {
    // The mask keeps Color_ in 0x00BBGGRR form; for example, 0xFF123456 is stored as 0x00123456.
    Color_ = Bgr & 0x00FFFFFFu;
    ColorButton->setIcon(Swatch(Color_));
}

void TfrmFont::FillCharsets(std::uint8_t Select) {
    // Updating_ is saved and restored rather than cleared, so this works both inside ShowFont
    // (already true) and from cbFontChange (false). Clearing and refilling the list fires
    // currentIndexChanged, which would otherwise rebuild the font from a half-filled list.
    const bool Was = Updating_;
    Updating_ = true;
    cbCharset->clear();
    const QString Face = QString::fromStdString(cbFont->FontName());
    for (std::uint8_t C : CharsetsOfWritingSystems(QFontDatabase::writingSystems(Face)))
        cbCharset->addItem(QString::fromStdString(FontCharsetName(C)), static_cast<int>(C));
    const int I = cbCharset->findData(static_cast<int>(Select));
    // Selects Select if the face offers it, else the first entry, else no row (-1) for an empty
    // list.
    cbCharset->setCurrentIndex(I >= 0 ? I : (cbCharset->count() > 0 ? 0 : -1));
    Updating_ = Was;
}

void TfrmFont::ShowSample() {
    pnlSample->setFont(ToQFont(Font_));
    pnlSample->setStyleSheet(QString("color: %1").arg(QColorOfBgr(ColorToRGB(Font_.Color)).name()));
    // A character set with no table row shows the sample of the table's first row.
    pnlSample->setText(QString::fromStdString(FontCharsetSample(Font_.Charset)));
}

void TfrmFont::ShowFont(const TTextFont& Font) {
    Updating_ = true;
    // Copies the whole font, so the working copy starts with the given font's fields before any
    // control change rebuilds it.
    Font_ = Font;
    cbFont->SetFontName(Font.Name);
    CxBold->setChecked((Font.Style & fsBold) != 0);
    CxItalic->setChecked((Font.Style & fsItalic) != 0);
    cxUnderline->setChecked((Font.Style & fsUnderline) != 0);
    cxStrikeout->setChecked((Font.Style & fsStrikeOut) != 0);
    // A size of zero or below, such as a pixel size of -16, is shown as 8, and Size_ becomes 8.
    Size_ = Font.Size() > 0 ? Font.Size() : 8;
    cbSize->setEditText(QString::number(Size_));
    SetButtonColor(ColorToRGB(Font.Color));
    edHtmlColor->setText(QString::fromStdString(HtmlColorText(Color_)));
    // Runs after SetFontName because the list depends on the face in cbFont.
    FillCharsets(Font.Charset);
    Updating_ = false;
    // Runs after Updating_ is cleared; the sample shows the font as given, not rebuilt from the
    // controls.
    ShowSample();
}

void TfrmFont::ControlsChanged() {
    if (Updating_) return;
    Font_.Name = cbFont->FontName();
    // Style is rebuilt from the four check boxes alone, so any other bits of the loaded Style are
    // dropped at the first change.
    Font_.Style = (CxBold->isChecked() ? fsBold : 0) | (CxItalic->isChecked() ? fsItalic : 0) |
                  (cxUnderline->isChecked() ? fsUnderline : 0) | (cxStrikeout->isChecked() ? fsStrikeOut : 0);
    Size_ = FontSizeOfText(cbSize->currentText().toStdString(), Size_);
    Font_.SetSize(Size_);
    Font_.Color = Color_;
    // With no character-set row selected, the previous Charset is kept.
    if (cbCharset->currentIndex() >= 0) Font_.Charset = static_cast<std::uint8_t>(cbCharset->currentData().toInt());
    ShowSample();
}

void TfrmFont::cbFontChange() {
    if (Updating_) return;
    // Refills the list for the new face before the rebuild, so the current charset stays selected
    // if the new face offers it and the first entry is selected otherwise.
    FillCharsets(Font_.Charset);
    ControlsChanged();
}

void TfrmFont::ColorButtonClick() {
    // An empty ChooseColor makes the button do nothing.
    if (!ChooseColor) return;
    if (auto C = ChooseColor(this, Color_)) {
        SetButtonColor(*C);
        edHtmlColor->setText(QString::fromStdString(HtmlColorText(Color_)));
        ControlsChanged();
    }
}

// Runs on every keystroke. Text that ParseHtmlColor rejects leaves the colour and the font
// unchanged.
void TfrmFont::edHtmlColorChange() {
    // A colour read from the field sets the button without writing the field again.
    if (auto C = ParseHtmlColor(edHtmlColor->text().toStdString())) {
        SetButtonColor(*C);
        ControlsChanged();
    }
}

void TfrmFont::cbSizeExit() {
    // A size that is not a number keeps the last valid size.
    Size_ = FontSizeOfText(cbSize->currentText().toStdString(), Size_);
    // Rewrites the field so it always shows Size_; empty text, for example, shows the last valid
    // size again.
    cbSize->setEditText(QString::number(Size_));
    ControlsChanged();
}

bool TfrmFont::Execute(TTextFont& Font) {
    ShowFont(Font);
    if (exec() != QDialog::Accepted) return false;
    // Commits and normalises the size text before the working font is copied out. On cancel, Font
    // is never written.
    cbSizeExit();
    Font = Font_;
    return true;
}

}  // namespace orv
