/*
 * Edits a list of subtitle styles on a working copy: Prepare copies the caller's list into
 * Working_ and fills the style combo, storing each entry's address as its item data. Execute runs
 * the dialog modally, copies the working list back only when it is accepted, then calls Finish to
 * clear everything. ShowEntry fills the controls from one entry with Filling_ set, so the change
 * signals this causes do not write back. After that, every control signal reaches ReadEntry
 * through ControlChanged, which writes all the controls into the current entry and refreshes the
 * preview. Colours are held in Colors_ as 0x00RRGGBB and are swapped to red-in-the-low-byte order
 * only for the colour chooser and the font dialog. Picking colours and fonts, balloons and
 * messages go through function members set in the constructor, each tested for emptiness before
 * use.
 */
#include "ui/style_editor/F_TypeSettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <limits>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/subtitles/U_SubtitleMap8.h"
#include "ui/widgets/C_LangPack_Widgets.h"
#include "ui/style_editor/F_Font.h"
#include "ui/style_editor/F_Font_NameCombo.h"
#include "ui/style_editor/F_TypeSettingsPreview.h"
#include "ui/style_editor/F_TypeSettings_Rules.h"

namespace orv {

namespace {

// The texts the dialog builds at run time.
std::vector<std::string> TypeSettingsTexts() {
    // The English keys that T is later asked for, handed to the text storage object when the
    // dialog is built.
    return {StyleCaptionFormat,
            StyleCaptionNone,
            "Line length:",
            "With the current font settings, we recommend a value of %d",
            "Suggestion",
            "Text written with Code Page #%d: %s",
            "Text written no Code Page",
            "Wrap style %d",
            "Code page %d",
            StyleNameTakenText,
            StyleNameEmptyText,
            "Pictures",
            "All files"};
}

const char* const AlignNames[AlignButtonCount] = {"topleft",   "middleleft", "bottomleft", "topcenter", "middlecenter",
                                                  "bottomcenter", "topright", "middleright", "bottomright"};

// Reads 0x00RRGGBB and ignores the top byte; for example 0x00FF8000 gives red 255, green 128, blue
// 0.
QColor QColorOfRgb(std::uint32_t Rgb) { return QColor((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF); }

// 0x00RRGGBB <-> 0x00BBGGRR.
std::uint32_t SwapRedBlue(std::uint32_t C) {
    // For example 0x00123456 becomes 0x00563412; the top byte is dropped, and applying the swap
    // twice gives back the low 24 bits.
    return ((C >> 16) & 0xFFu) | (C & 0xFF00u) | ((C & 0xFFu) << 16);
}

// The spin box is owned by Parent; its range also bounds the casts ReadEntry applies to its value.
QSpinBox* Spin(QWidget* Parent, const char* Name, int Min, int Max) {
    auto* S = new QSpinBox(Parent);
    S->setObjectName(Name);
    S->setRange(Min, Max);
    return S;
}

// A checkable tool button, used as an on/off switch for one font style bit.
QToolButton* CheckItem(QWidget* Parent, const char* Name, const char* Caption) {
    auto* B = new QToolButton(Parent);
    B->setObjectName(Name);
    B->setText(Caption);
    B->setCheckable(true);
    return B;
}

// A field with its caption before it.
void AddLabelled(QBoxLayout* Row, QWidget* Field, const char* Name, const char* Caption) {
    // The label shares the field's parent, and as the field's buddy its mnemonic moves focus to
    // the field; the field takes the row's spare width.
    auto* L = new QLabel(Caption, Field->parentWidget());
    L->setObjectName(Name);
    L->setBuddy(Field);
    Row->addWidget(L);
    Row->addWidget(Field, 1);
}

// The item of a combo whose data is Value; -1 when none.
int ItemOfData(const QComboBox* Box, int Value) { return Box->findData(Value); }

}  // namespace

TFrm_TypeSettings::TFrm_TypeSettings(QWidget* Parent)
    : QDialog(Parent), Working_(std::make_unique<TTypeSettingList>()) {
    setObjectName("Frm_TypeSettings");
    setWindowTitle("Subtitle style editor");
    // The text store owns the run-time texts; T translates through it.
    sse_ts = new TTextStorageObject("sse_ts", TypeSettingsTexts(), this);
    // The style list's title is made from the table: it follows a language applied later.
    connect(sse_ts, &TTextStorageObject::Changed, this, [this] { UpdateCaption(); });
    // Initial and the result both keep red in the low byte; the value is swapped to 0x00RRGGBB for
    // the Qt dialog and rebuilt as red | green << 8 | blue << 16. A cancelled dialog gives an
    // invalid colour and so nullopt.
    ChooseColor = [](QWidget* P, std::uint32_t Initial) -> std::optional<std::uint32_t> {
        const QColor C = QColorDialog::getColor(QColorOfRgb(SwapRedBlue(Initial)), P);
        if (!C.isValid()) return std::nullopt;
        return static_cast<std::uint32_t>(C.red()) | (static_cast<std::uint32_t>(C.green()) << 8) |
               (static_cast<std::uint32_t>(C.blue()) << 16);
    };
    // One font dialog is created on first use and reused afterwards; it is a child of this dialog.
    EditFont = [this](QWidget*, TTextFont& Font) {
        if (!FontDialog_) FontDialog_ = new TfrmFont(this);
        return FontDialog_->Execute(Font);
    };
    // Shows an HTML tooltip centred under the anchor for Ms milliseconds, with the title in bold;
    // both texts are escaped, and newlines become line breaks.
    ShowBalloon = [](QWidget* Anchor, const std::string& Title, const std::string& Text, int Ms) {
        const QString Tip = "<b>" + QString::fromStdString(Title).toHtmlEscaped() + "</b><br>" +
                            QString::fromStdString(Text).toHtmlEscaped().replace("\n", "<br>");
        QToolTip::showText(Anchor->mapToGlobal(QPoint(Anchor->width() / 2, Anchor->height())), Tip, Anchor, QRect(),
                           Ms);
    };
    // The warning box uses the dialog's own title.
    ShowMessage = [this](QWidget* P, const std::string& Text) {
        QMessageBox::warning(P, windowTitle(), QString::fromStdString(Text));
    };
    BuildControls();
    // No style is shown until Prepare, so the controls start out disabled.
    ShowEntry(nullptr);
}

TFrm_TypeSettings::~TFrm_TypeSettings() = default;

std::string TFrm_TypeSettings::T(std::string_view English) const { return sse_ts->Translate(English); }

void TFrm_TypeSettings::BuildControls() {
    // 65535, the upper bound for every spin box whose value ReadEntry casts to std::uint16_t.
    constexpr int U16 = std::numeric_limits<std::uint16_t>::max();

    // Style list.
    gb_style_name = new QGroupBox(this);
    gb_style_name->setObjectName("gb_style_name");
    // Its title is made from the style shown (through sse_ts): a language file never sets it.
    gb_style_name->setProperty("orvData", true);
    cb_style_name = new QComboBox(gb_style_name);
    cb_style_name->setObjectName("cb_style_name");
    cb_style_name->setProperty("orvData", true);  // the styles' names
    cb_style_name->setEditable(true);
    // NoInsert keeps typed text from adding items; a typed name is applied by Rename instead.
    cb_style_name->setInsertPolicy(QComboBox::NoInsert);
    // Typing renames the shown style; completing to another style's name would choose that
    // style instead (names compare without regard to case).
    cb_style_name->setCompleter(nullptr);
    bt_new_style = new QPushButton("New", gb_style_name);
    bt_new_style->setObjectName("bt_new_style");
    bt_delete_style = new QPushButton("Delete", gb_style_name);
    bt_delete_style->setObjectName("bt_delete_style");
    auto* StyleRow = new QHBoxLayout(gb_style_name);
    StyleRow->addWidget(cb_style_name, 1);
    StyleRow->addWidget(bt_new_style);
    StyleRow->addWidget(bt_delete_style);

    pnl_controls = new QWidget(this);
    pnl_controls->setObjectName("pnl_controls");

    // Font.
    gb_font = new QGroupBox("Font", pnl_controls);
    gb_font->setObjectName("gb_font");
    cb_font_name = new TFontNameCombo(gb_font);
    cb_font_name->setObjectName("cb_font_name");
    cb_font_size = new QComboBox(gb_font);
    cb_font_size->setObjectName("cb_font_size");
    cb_font_size->setEditable(true);
    cb_font_size->setInsertPolicy(QComboBox::NoInsert);
    // The size box stays editable, so sizes that are not listed can be typed in.
    for (int S : StyleFontSizes) cb_font_size->addItem(QString::number(S));
    cb_font_size->setProperty("orvData", true);
    cb_font_size->setToolTip("Size of the font, 18-24 recommended");
    bt_fontdlg = new QPushButton("Font ...", gb_font);
    bt_fontdlg->setObjectName("bt_fontdlg");
    bt_bold = CheckItem(gb_font, "bt_bold", "Bold");
    bt_italic = CheckItem(gb_font, "bt_italic", "Italic");
    bt_underline = CheckItem(gb_font, "bt_underline", "Underline");
    bt_strikeout = CheckItem(gb_font, "bt_strikeout", "Strikeout");
    SubMnu_CodePage = new QLabel("Code Page", gb_font);
    SubMnu_CodePage->setObjectName("SubMnu_CodePage");
    SubMnu_CodePage->setToolTip("Code page (SRT file encoding)");
    SlCodePage = new QComboBox(gb_font);
    SlCodePage->setObjectName("SlCodePage");
    // Each item's data is the code page number, which SetCodePageItem looks up and ReadEntry reads
    // back.
    for (const TCodePageEntry& E : CodePageList()) SlCodePage->addItem(QString::fromStdString(E.Text), E.CodePage);
    SlCodePage->setProperty("orvData", true);
    auto* FontGrid = new QGridLayout(gb_font);
    FontGrid->addWidget(cb_font_name, 0, 0, 1, 3);
    FontGrid->addWidget(cb_font_size, 0, 3);
    FontGrid->addWidget(bt_fontdlg, 0, 4);
    auto* Checks = new QHBoxLayout;
    for (QToolButton* B : {bt_bold, bt_italic, bt_underline, bt_strikeout}) Checks->addWidget(B);
    Checks->addStretch(1);
    FontGrid->addLayout(Checks, 1, 0, 1, 5);
    FontGrid->addWidget(SubMnu_CodePage, 2, 0);
    FontGrid->addWidget(SlCodePage, 2, 1, 1, 4);

    // Alignment, and the shadow's direction: three columns of left, centre and right.
    auto MakeAlign = [](QGroupBox* Box, std::array<QRadioButton*, 9>& Buttons, const char* Prefix) {
        auto* Grid = new QGridLayout;
        for (int I = 0; I < AlignButtonCount; ++I) {
            auto* R = new QRadioButton(AlignButtonCaptions[static_cast<std::size_t>(I)], Box);
            R->setObjectName(QString(Prefix) + AlignNames[I]);
            Buttons[static_cast<std::size_t>(I)] = R;
            // For example I = 4 lands in row 1, column 1, which is the middle-centre button.
            Grid->addWidget(R, I % 3, I / 3);
        }
        return Grid;
    };
    gb_text_align = new QGroupBox("Text Align", pnl_controls);
    gb_text_align->setObjectName("gb_text_align");
    new QVBoxLayout(gb_text_align);
    // The box's layout is created unnamed and fetched back through layout() to nest the button
    // grid inside it.
    static_cast<QVBoxLayout*>(gb_text_align->layout())->addLayout(MakeAlign(gb_text_align, rbta, "rbta_"));

    // Colours and their contrast.
    gb_colors = new QGroupBox("Colors", pnl_controls);
    gb_colors->setObjectName("gb_colors");
    gb_contrast = new QGroupBox("Colors - Contrast", pnl_controls);
    gb_contrast->setObjectName("gb_contrast");
    const char* ColorNames[] = {"bt_color_text", "bt_color_outline", "bt_color_shadow", "bt_color_back"};
    const char* ColorCaptions[] = {"Text", "Outline", "Shadow", "Back"};
    const char* ContrastNames[] = {"spe_contrast_text", "spe_contrast_outline", "spe_contrast_shadow",
                                   "spe_contrast_background"};
    auto* ColorGrid = new QGridLayout(gb_colors);
    auto* ContrastGrid = new QGridLayout(gb_contrast);
    // The loop index doubles as a TStyleColorItem, so the four name arrays must stay in the order
    // of text, outline, shadow and back.
    for (int I = 0; I < StyleColorItemCount; ++I) {
        const auto K = static_cast<std::size_t>(I);
        auto* B = new QToolButton(gb_colors);
        B->setObjectName(ColorNames[I]);
        B->setText(ColorCaptions[I]);
        B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        B->setIconSize(QSize(20, 12));
        bt_color[K] = B;
        // One row each, the contrast of a colour beside it: narrow enough for the preview
        // beside the controls on a screen 1024 wide.
        ColorGrid->addWidget(B, 0, I);
        spe_contrast[K] = Spin(gb_contrast, ContrastNames[I], 0, ContrastMax);
        spe_contrast[K]->setToolTip("0 = Transparent, 256=Opaque");
        ContrastGrid->addWidget(spe_contrast[K], 0, I);
        const auto Item = static_cast<TStyleColorItem>(I);
        // Item is captured by value, so each button reports its own colour slot.
        connect(B, &QToolButton::clicked, this, [this, Item] { ColorItemClick(Item); });
    }

    // Margins, outline, shadow.
    gb_margin = new QGroupBox("Margin", pnl_controls);
    gb_margin->setObjectName("gb_margin");
    spe_left = Spin(gb_margin, "spe_left", 0, U16);
    spe_right = Spin(gb_margin, "spe_right", 0, U16);
    spe_vertical = Spin(gb_margin, "spe_vertical", 0, U16);
    // Two rows: the sides, then the vertical margin.
    auto* MarginRows = new QVBoxLayout(gb_margin);
    auto* MarginSides = new QHBoxLayout;
    AddLabelled(MarginSides, spe_left, "lb_left", "Left");
    AddLabelled(MarginSides, spe_right, "lb_right", "Right");
    auto* MarginVertical = new QHBoxLayout;
    AddLabelled(MarginVertical, spe_vertical, "lb_vertical", "Vertical");
    MarginVertical->addStretch(1);
    MarginRows->addLayout(MarginSides);
    MarginRows->addLayout(MarginVertical);

    gb_outline = new QGroupBox("Outline", pnl_controls);
    gb_outline->setObjectName("gb_outline");
    spe_outline_size = Spin(gb_outline, "spe_outline_size", 0, U16);
    ck_full_connexity = new QCheckBox("Full connexity", gb_outline);
    ck_full_connexity->setObjectName("ck_full_connexity");
    auto* OutlineRow = new QHBoxLayout(gb_outline);
    AddLabelled(OutlineRow, spe_outline_size, "lb_outline_size", "Size");
    OutlineRow->addWidget(ck_full_connexity);

    gb_shadow = new QGroupBox("Shadow", pnl_controls);
    gb_shadow->setObjectName("gb_shadow");
    spe_shadow_offset = Spin(gb_shadow, "spe_shadow_offset", 0, U16);
    ck_opaque = new QCheckBox("Opaque box", gb_shadow);
    ck_opaque->setObjectName("ck_opaque");
    auto* ShadowBox = new QHBoxLayout(gb_shadow);
    ShadowBox->addLayout(MakeAlign(gb_shadow, rbs, "rbs_"));
    auto* ShadowRight = new QVBoxLayout;
    auto* OffsetRow = new QHBoxLayout;
    AddLabelled(OffsetRow, spe_shadow_offset, "lb_shadow_offset", "Offset");
    ShadowRight->addLayout(OffsetRow);
    ShadowRight->addWidget(ck_opaque);
    ShadowRight->addStretch(1);
    ShadowBox->addLayout(ShadowRight);

    // Text rendering and formatting.
    gb_text_rendering = new QGroupBox("Text rendering", pnl_controls);
    gb_text_rendering->setObjectName("gb_text_rendering");
    cb_wrap_style = new QComboBox(gb_text_rendering);
    cb_wrap_style->setObjectName("cb_wrap_style");
    for (int I = 0; I < WrapStyleItemCount; ++I) cb_wrap_style->addItem(WrapStyleTexts[static_cast<std::size_t>(I)], I);
    // Capped at 255 to match the std::uint8_t that ReadEntry stores.
    spe_spacing = Spin(gb_text_rendering, "spe_spacing", 0, std::numeric_limits<std::uint8_t>::max());
    spe_line_length = Spin(gb_text_rendering, "spe_line_length", 0, U16);
    auto* RenderGrid = new QGridLayout(gb_text_rendering);
    RenderGrid->addWidget(cb_wrap_style, 0, 0, 1, 2);
    auto* RenderRow = new QHBoxLayout;
    AddLabelled(RenderRow, spe_spacing, "lb_spacing", "Spacing");
    AddLabelled(RenderRow, spe_line_length, "lb_line_length", "Line length");
    RenderGrid->addLayout(RenderRow, 1, 0, 1, 2);

    gb_misc = new QGroupBox("Misc. formatting", pnl_controls);
    gb_misc->setObjectName("gb_misc");
    spe_xscale = Spin(gb_misc, "spe_xscale", 0, U16);
    spe_yscale = Spin(gb_misc, "spe_yscale", 0, U16);
    spe_angle = new QDoubleSpinBox(gb_misc);
    spe_angle->setObjectName("spe_angle");
    spe_angle->setDecimals(1);
    // One decimal over the 32-bit integer range divided by ten, matching a field value that is a
    // tenth of the stored angle's unit.
    spe_angle->setRange(std::numeric_limits<std::int32_t>::min() / 10.0,
                        std::numeric_limits<std::int32_t>::max() / 10.0);
    auto* MiscRow = new QHBoxLayout(gb_misc);
    AddLabelled(MiscRow, spe_xscale, "lb_xscale", "Scale X");
    AddLabelled(MiscRow, spe_yscale, "lb_yscale", "Scale Y");
    AddLabelled(MiscRow, spe_angle, "lb_angle", "Angle");

    auto* Grid = new QGridLayout(pnl_controls);
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->addWidget(gb_font, 0, 0, 1, 2);
    Grid->addWidget(gb_text_align, 1, 0);
    Grid->addWidget(gb_shadow, 1, 1);
    Grid->addWidget(gb_colors, 2, 0);
    Grid->addWidget(gb_contrast, 2, 1);
    Grid->addWidget(gb_margin, 3, 0);
    Grid->addWidget(gb_outline, 3, 1);
    Grid->addWidget(gb_text_rendering, 4, 0, 1, 2);
    Grid->addWidget(gb_misc, 5, 0, 1, 2);

    // Buttons and the preview panel.
    bt_preview = new QPushButton("&Preview", this);
    bt_preview->setObjectName("bt_preview");
    bt_default = new QPushButton("&Default", this);
    bt_default->setObjectName("bt_default");
    Bt_ok = new QPushButton("&Ok", this);
    Bt_ok->setObjectName("Bt_ok");
    // The Enter key in the style name box is kept from this default button by eventFilter.
    Bt_ok->setDefault(true);
    bt_cancel = new QPushButton("&Cancel", this);
    bt_cancel->setObjectName("bt_cancel");
    Dkp_Preview = new QDockWidget("Subtitle Preview", this);
    Dkp_Preview->setObjectName("Dkp_Preview");
    // The preview can be closed and floated but not moved to another dock area.
    Dkp_Preview->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
    fr_preview = new Tstt_preview_frame(Dkp_Preview);
    fr_preview->setObjectName("fr_preview");
    // The preview translates its own texts through the same store as the dialog.
    fr_preview->Translate = [this](const std::string& English) { return T(English); };
    Dkp_Preview->setWidget(fr_preview);

    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(bt_preview);
    Buttons->addWidget(bt_default);
    Buttons->addStretch(1);
    Buttons->addWidget(Bt_ok);
    Buttons->addWidget(bt_cancel);
    auto* Left = new QVBoxLayout;
    Left->addWidget(gb_style_name);
    Left->addWidget(pnl_controls, 1);
    Left->addLayout(Buttons);
    auto* Main = new QHBoxLayout(this);
    Main->addLayout(Left);
    // The dock sits in the dialog's layout like a plain widget; the preview takes the spare width.
    Main->addWidget(Dkp_Preview, 1);

    // Every control change reads the style back.
    auto Changed = [this] { ControlChanged(); };
    // During ShowEntry these signals fire too, but ReadEntry ignores them while Filling_ is set.
    connect(cb_font_name, &QComboBox::currentIndexChanged, this, Changed);
    connect(cb_font_size, &QComboBox::currentTextChanged, this, Changed);
    // activated fires only on a user's pick from the list; it adds the line-length suggestion on
    // top of the plain read.
    connect(cb_font_size, &QComboBox::activated, this, [this] { cb_font_sizeSelect(); });
    for (QToolButton* B : {bt_bold, bt_italic, bt_underline, bt_strikeout})
        connect(B, &QToolButton::toggled, this, Changed);
    // Only activated is connected here, so setting the item from code in SetCodePageItem never
    // reads the style back or changes the hint.
    connect(SlCodePage, &QComboBox::activated, this, [this] { SlCodePageSelect(); });
    for (QRadioButton* R : rbta) connect(R, &QRadioButton::toggled, this, Changed);
    for (QRadioButton* R : rbs) connect(R, &QRadioButton::toggled, this, Changed);
    for (QSpinBox* S : spe_contrast) connect(S, &QSpinBox::valueChanged, this, Changed);
    for (QSpinBox* S : {spe_left, spe_right, spe_vertical, spe_outline_size, spe_shadow_offset, spe_spacing,
                        spe_line_length, spe_xscale, spe_yscale})
        connect(S, &QSpinBox::valueChanged, this, Changed);
    connect(spe_angle, &QDoubleSpinBox::valueChanged, this, Changed);
    for (QCheckBox* C : {ck_full_connexity, ck_opaque}) connect(C, &QCheckBox::toggled, this, Changed);
    connect(cb_wrap_style, &QComboBox::currentIndexChanged, this, Changed);

    // activated fires only on a user's choice, so the setCurrentIndex calls in ShowEntry do not
    // re-enter cb_style_nameSelect.
    connect(cb_style_name, &QComboBox::activated, this, &TFrm_TypeSettings::cb_style_nameSelect);
    // Enter in the name box renames the style instead of reaching the dialog's default button.
    // The keys of a user go to the focused combo box (its line edit's focus proxy), which hands
    // them to the line edit past any filter; a key sent to the line edit itself comes in there.
    cb_style_name->installEventFilter(this);
    // Both filters are needed because a key can arrive at either object, as the comment above
    // explains.
    cb_style_name->lineEdit()->installEventFilter(this);
    connect(cb_style_name->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { Rename(cb_style_name->lineEdit()->text(), true); });
    connect(bt_new_style, &QPushButton::clicked, this, &TFrm_TypeSettings::bt_new_styleClick);
    connect(bt_delete_style, &QPushButton::clicked, this, &TFrm_TypeSettings::bt_delete_styleClick);
    connect(bt_default, &QPushButton::clicked, this, &TFrm_TypeSettings::bt_defaultClick);
    connect(bt_fontdlg, &QPushButton::clicked, this, &TFrm_TypeSettings::bt_fontdlgClick);
    connect(bt_preview, &QPushButton::clicked, this, &TFrm_TypeSettings::bt_previewClick);
    connect(Bt_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(bt_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Dkp_Preview, &QDockWidget::topLevelChanged, this, [this](bool Floating) {
        // A floating preview no longer needs room in the layout, so the dialog shrinks to the
        // controls.
        if (Floating) adjustSize();
    });
}

// --- list ---

int TFrm_TypeSettings::ComboIndexOf(const TTypeSettingEntry* Entry) const {
    // A linear search for the item whose data holds Entry's address; it gives -1 when no item
    // holds it.
    for (int I = 0; I < cb_style_name->count(); ++I)
        if (cb_style_name->itemData(I).value<quintptr>() == reinterpret_cast<quintptr>(Entry)) return I;
    return -1;
}

void TFrm_TypeSettings::Prepare(const TTypeSettingList& Styles, const std::string& StyleName,
                                const std::string& SampleText) {
    // Current_ is dropped before Assign rebuilds Working_, so no pointer into the old contents is
    // left behind.
    ShowEntry(nullptr);
    Working_->Assign(Styles);
    cb_style_name->clear();
    for (int I = 0; I < Working_->Count(); ++I) {
        TTypeSettingEntry* E = Working_->GetItem(I);
        // Each item carries the address of its entry in Working_, which stays valid until the
        // entry is deleted or the list is reassigned.
        cb_style_name->addItem(QString::fromStdString(E->Name()), QVariant::fromValue(reinterpret_cast<quintptr>(E)));
    }
    TTypeSettingEntry* Shown = Working_->FindByName(StyleName);
    // A name that matches no style falls back to the first style.
    if (!Shown) Shown = Working_->GetItem(0);
    // An empty sample text keeps the preview's present text.
    if (!SampleText.empty()) fr_preview->SetSampleText(QString::fromStdString(SampleText));
    ShowEntry(Shown);
}

void TFrm_TypeSettings::Commit(TTypeSettingList& Styles, std::string& StyleName) {
    // The controls have already been read into Working_ on each change, so the copy needs no final
    // read.
    Styles.Assign(*Working_);
    StyleName = Current_ ? Current_->Name() : std::string();
}

void TFrm_TypeSettings::Finish() {
    // Clearing the shown entry first keeps Current_ from pointing into the list that is about to
    // be cleared.
    ShowEntry(nullptr);
    cb_style_name->clear();
    Working_->Clear();
}

bool TFrm_TypeSettings::Execute(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) {
    Prepare(Styles, StyleName, SampleText);
    // Whether the dialog was accepted decides whether the caller's list is overwritten at all; on
    // cancel the list and name stay as they were.
    const bool Ok = exec() == QDialog::Accepted;
    if (Ok) Commit(Styles, StyleName);
    Finish();
    return Ok;
}

void TFrm_TypeSettings::bt_new_styleClick() {
    // The shown style is written from the controls before the new style replaces it on screen.
    ReadEntry(Current_);
    TTypeSettingEntry* E = Working_->Add();
    cb_style_name->addItem(QString::fromStdString(E->Name()), QVariant::fromValue(reinterpret_cast<quintptr>(E)));
    ShowEntry(E);
}

void TFrm_TypeSettings::bt_delete_styleClick() {
    // Deleting is refused with no style shown or with only one left, the same rule UpdateButtons
    // applies to the button.
    if (!Current_ || Working_->Count() <= 1) return;
    // Index is the position before deletion; for example, deleting position 3 then shows the style
    // now at position 2, and deleting position 0 shows the new first style.
    const int Index = Working_->IndexOf(Current_);
    const int Item = ComboIndexOf(Current_);
    TTypeSettingEntry* Gone = Current_;
    // The entry is unshown before it is deleted, so Current_ never points at a deleted entry.
    ShowEntry(nullptr);
    if (Item >= 0) cb_style_name->removeItem(Item);
    Working_->Delete(Working_->IndexOf(Gone));
    ShowEntry(Working_->GetItem(Index > 0 ? Index - 1 : 0));
}

void TFrm_TypeSettings::cb_style_nameSelect(int Index) {
    // An invalid index gives an empty variant and so a null pointer, which the next line rejects.
    auto* Chosen = reinterpret_cast<TTypeSettingEntry*>(cb_style_name->itemData(Index).value<quintptr>());
    if (!Chosen || Chosen == Current_) return;
    ReadEntry(Current_);
    ShowEntry(Chosen);
}

bool TFrm_TypeSettings::RenameStyle(const QString& Name) { return Rename(Name, false); }

bool TFrm_TypeSettings::Rename(const QString& Name, bool Later) {
    // No shown style means nothing to rename.
    if (!Current_) return false;
    const std::string New = Name.toStdString();
    // An unchanged name succeeds without any checks.
    if (New == Current_->Name()) return true;
    const int Item = ComboIndexOf(Current_);
    if (New.empty() || Current_->NameInUse(New)) {
        // A rejected name puts the style's present name back in the edit box before the reason is
        // reported.
        cb_style_name->setEditText(QString::fromStdString(Current_->Name()));
        const std::string Why = New.empty() ? T(StyleNameEmptyText) : Format(T(StyleNameTakenText), {New});
        // With no message function, a rejected name fails silently.
        if (!ShowMessage) return false;
        if (Later)
            QTimer::singleShot(0, this, [this, Why] {
                if (ShowMessage) ShowMessage(this, Why);
            });
        else
            ShowMessage(this, Why);
        return false;
    }
    Current_->SetName(New);
    // The combo item takes the name exactly as typed.
    if (Item >= 0) cb_style_name->setItemText(Item, Name);
    UpdateCaption();
    fr_preview->SetTypeSetting(*Current_);
    return true;
}

bool TFrm_TypeSettings::eventFilter(QObject* Object, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress && cb_style_name &&
        (Object == cb_style_name || Object == cb_style_name->lineEdit())) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            Rename(cb_style_name->lineEdit()->text(), false);
            // Consuming the key keeps Enter from reaching the default OK button.
            return true;
        }
    }
    return QDialog::eventFilter(Object, Event);
}

void TFrm_TypeSettings::bt_defaultClick() {
    TTypeSettingEntry* E = Current_;
    if (!E) return;
    // Defaults may change the name too, so the combo item is refreshed from the entry.
    E->SetDefaults();
    const int Item = ComboIndexOf(E);
    if (Item >= 0) cb_style_name->setItemText(Item, QString::fromStdString(E->Name()));
    // Clearing Current_ stops ShowEntry's early return for the same entry, so the controls are
    // refilled from the defaults.
    Current_ = nullptr;
    ShowEntry(E);
}

// --- entry and controls ---

void TFrm_TypeSettings::UpdateCaption() {
    // The caption is built from whichever style is shown, or from the no-style text, using the
    // translated format.
    gb_style_name->setTitle(QString::fromStdString(StyleCaption(Current_, T(StyleCaptionFormat), T(StyleCaptionNone))));
}

void TFrm_TypeSettings::UpdateButtons() {
    // Deleting is possible only while more than one style exists.
    bt_delete_style->setEnabled(Current_ && Working_->Count() > 1);
}

void TFrm_TypeSettings::SetItemColor(TStyleColorItem Item, std::uint32_t Rgb) {
    const auto K = static_cast<std::size_t>(Item);
    // The stored colour keeps its top byte cleared; ReadEntry adds the contrast back through
    // WithTransparency.
    Colors_[K] = Rgb & 0x00FFFFFFu;
    // Sized to match the 20 by 12 icon size of the colour buttons, with a one-pixel black frame
    // drawn inside its edges.
    QPixmap P(20, 12);
    P.fill(QColorOfRgb(Colors_[K]));
    QPainter G(&P);
    G.setPen(Qt::black);
    G.drawRect(0, 0, 19, 11);
    bt_color[K]->setIcon(QIcon(P));
}

void TFrm_TypeSettings::SetWrapStyleItem(int WrapStyle) {
    // A wrap style the list does not offer gets an item of its own, so it is shown and kept.
    while (cb_wrap_style->count() > WrapStyleItemCount) cb_wrap_style->removeItem(cb_wrap_style->count() - 1);
    // The fixed items were added with data equal to their index.
    int I = ItemOfData(cb_wrap_style, WrapStyle);
    if (I < 0) {
        cb_wrap_style->addItem(QString::fromStdString(Format(T("Wrap style %d"), {WrapStyle})), WrapStyle);
        I = cb_wrap_style->count() - 1;
    }
    cb_wrap_style->setCurrentIndex(I);
}

void TFrm_TypeSettings::SetCodePageItem(std::uint32_t CodePage) {
    // Likewise a code page this system does not list.
    const int Listed = static_cast<int>(CodePageList().size());
    while (SlCodePage->count() > Listed) SlCodePage->removeItem(SlCodePage->count() - 1);
    // The code page is looked up through the item data, as an int.
    int I = ItemOfData(SlCodePage, static_cast<int>(CodePage));
    if (I < 0) {
        SlCodePage->addItem(QString::fromStdString(Format(T("Code page %d"), {static_cast<unsigned>(CodePage)})),
                            static_cast<int>(CodePage));
        I = SlCodePage->count() - 1;
    }
    SlCodePage->setCurrentIndex(I);
}

void TFrm_TypeSettings::FillFromEntry(const TTypeSettingEntry& E) {
    const TTextFont& F = E.Font();
    // A face that is not installed is added to the font list so its name is kept.
    cb_font_name->SetFontName(F.Name);
    cb_font_size->setEditText(QString::number(F.Size()));
    bt_bold->setChecked((F.Style & fsBold) != 0);
    bt_italic->setChecked((F.Style & fsItalic) != 0);
    bt_underline->setChecked((F.Style & fsUnderline) != 0);
    bt_strikeout->setChecked((F.Style & fsStrikeOut) != 0);
    SetCodePageItem(E.CodePage());
    const TSttColor Colors[StyleColorItemCount] = {E.CText(), E.COutline(), E.CShadow(), E.CBackground()};
    for (int I = 0; I < StyleColorItemCount; ++I) {
        SetItemColor(static_cast<TStyleColorItem>(I), Colors[I]);
        // Each contrast box shows the transparency of its colour, converted to a contrast value.
        spe_contrast[static_cast<std::size_t>(I)]->setValue(ContrastOfTransparency(SttTransparency(Colors[I])));
    }
    spe_left->setValue(E.LeftMargin());
    spe_right->setValue(E.RightMargin());
    spe_vertical->setValue(E.VertMargin());
    spe_outline_size->setValue(E.OutlineSize());
    ck_full_connexity->setChecked(E.FullConnexity());
    auto Check = [](std::array<QRadioButton*, 9>& Buttons, E_Subtitle_Align A) {
        // An alignment with no button gives -1, which leaves every button in the group unchecked.
        const int B = AlignButtonOf(A);
        // An exclusive group cannot show "none" by unchecking: lift the rule for a moment.
        for (QRadioButton* R : Buttons) {
            R->setAutoExclusive(false);
            R->setChecked(false);
        }
        if (B >= 0) Buttons[static_cast<std::size_t>(B)]->setChecked(true);
        for (QRadioButton* R : Buttons) R->setAutoExclusive(true);
    };
    Check(rbta, E.Align());
    Check(rbs, E.ShadowAlign());
    spe_shadow_offset->setValue(E.ShadowOffset());
    ck_opaque->setChecked(E.OpaqueBox());
    SetWrapStyleItem(E.WrapStyle());
    spe_spacing->setValue(E.Spacing());
    spe_line_length->setValue(E.LineBreak());
    spe_xscale->setValue(E.ScaleX());
    spe_yscale->setValue(E.ScaleY());
    spe_angle->setValue(AngleFieldOf(E.Angle()));
}

void TFrm_TypeSettings::ShowEntry(TTypeSettingEntry* Entry) {
    if (Entry && Entry == Current_) return;
    // While Filling_ is set, the signals raised by filling the controls are ignored by ReadEntry.
    Filling_ = true;
    Current_ = Entry;
    if (Entry) FillFromEntry(*Entry);
    const int Item = ComboIndexOf(Entry);
    // Setting the index from code does not emit activated, so no style switch is triggered.
    if (Entry && Item >= 0) cb_style_name->setCurrentIndex(Item);
    pnl_controls->setEnabled(Entry != nullptr);
    cb_style_name->setEnabled(Entry != nullptr);
    // With no style shown, the controls, the name box and the default button are all disabled.
    bt_default->setEnabled(Entry != nullptr);
    UpdateCaption();
    UpdateButtons();
    Filling_ = false;
    // The preview is updated after Filling_ is cleared, using the entry as it was filled.
    if (Entry) fr_preview->SetTypeSetting(*Entry);
}

void TFrm_TypeSettings::ReadEntry(TTypeSettingEntry* Entry) {
    // Reads are ignored while controls are being filled, and when no entry is given.
    if (Filling_ || !Entry) return;
    TTextFont& F = Entry->FontRef();
    const std::string Face = cb_font_name->FontName();
    // With no face selected, the entry keeps its present face.
    if (!Face.empty()) F.Name = Face;
    // The present size is passed along as FontSizeOfText's second argument.
    const int Size = FontSizeOfText(cb_font_size->currentText().toStdString(), F.Size());
    // Setting the same size again could move a height that is no exact point size.
    if (Size != F.Size()) F.SetSize(Size);
    // Only the four style bits are taken from the buttons; any other bits in Style are kept.
    F.Style = (F.Style & ~(fsBold | fsItalic | fsUnderline | fsStrikeOut)) | (bt_bold->isChecked() ? fsBold : 0) |
              (bt_italic->isChecked() ? fsItalic : 0) | (bt_underline->isChecked() ? fsUnderline : 0) |
              (bt_strikeout->isChecked() ? fsStrikeOut : 0);
    TSttColor Colors[StyleColorItemCount];
    for (int I = 0; I < StyleColorItemCount; ++I) {
        const auto K = static_cast<std::size_t>(I);
        // Each colour is combined with the transparency taken from its contrast box.
        Colors[I] = WithTransparency(Colors_[K], TransparencyOfContrast(spe_contrast[K]->value()));
    }
    Entry->SetCText(Colors[sciText]);
    Entry->SetCOutline(Colors[sciOutline]);
    Entry->SetCShadow(Colors[sciShadow]);
    Entry->SetCBackground(Colors[sciBack]);
    // The wrap style is written only while some item is selected.
    if (cb_wrap_style->currentIndex() >= 0) Entry->SetWrapStyle(cb_wrap_style->currentData().toInt());
    // These casts stay in range because each spin box's maximum matches the width of its target
    // type.
    Entry->SetLineBreak(static_cast<std::uint16_t>(spe_line_length->value()));
    Entry->SetSpacing(static_cast<std::uint8_t>(spe_spacing->value()));
    Entry->SetLeftMargin(static_cast<std::uint16_t>(spe_left->value()));
    Entry->SetRightMargin(static_cast<std::uint16_t>(spe_right->value()));
    Entry->SetVertMargin(static_cast<std::uint16_t>(spe_vertical->value()));
    Entry->SetOutlineSize(static_cast<std::uint16_t>(spe_outline_size->value()));
    Entry->SetFullConnexity(ck_full_connexity->isChecked());
    Entry->SetScaleX(static_cast<std::uint16_t>(spe_xscale->value()));
    Entry->SetScaleY(static_cast<std::uint16_t>(spe_yscale->value()));
    Entry->SetAngle(AngleOfField(spe_angle->value()));
    auto Checked = [](const std::array<QRadioButton*, 9>& Buttons) {
        for (int I = 0; I < AlignButtonCount; ++I)
            if (Buttons[static_cast<std::size_t>(I)]->isChecked()) return I;
        return -1;
    };
    // Checked gives -1 when no button in the group is checked, and AlignOfButton gets that value
    // as it is.
    Entry->SetAlign(AlignOfButton(Checked(rbta)));
    Entry->SetShadowAlign(AlignOfButton(Checked(rbs)));
    Entry->SetShadowOffset(static_cast<std::uint16_t>(spe_shadow_offset->value()));
    Entry->SetOpaqueBox(ck_opaque->isChecked());
    const std::uint32_t CodePage =
        SlCodePage->currentIndex() >= 0 ? static_cast<std::uint32_t>(SlCodePage->currentData().toInt()) : 0;
    // The reading order follows a new code page; an unchanged one keeps the style's own.
    if (CodePage != Entry->CodePage()) Entry->SetCodePage(CodePage);
    // The preview follows only the shown entry.
    if (Entry == Current_) fr_preview->SetTypeSetting(*Entry);
}

void TFrm_TypeSettings::ControlChanged() { ReadEntry(Current_); }

// --- buttons ---

void TFrm_TypeSettings::ColorItemClick(TStyleColorItem Item) {
    // Nothing happens with no style shown or with no colour function set.
    if (!Current_ || !ChooseColor) return;
    // The chooser works with red in the low byte, so the stored colour is swapped on the way in
    // and the result is swapped back on the way out.
    if (auto Chosen = ChooseColor(this, SwapRedBlue(ItemColor(Item)))) {
        SetItemColor(Item, SwapRedBlue(*Chosen));
        ReadEntry(Current_);
    }
}

void TFrm_TypeSettings::bt_fontdlgClick() {
    if (!Current_ || !EditFont) return;
    // The font starts from the entry, then takes its face, size, colour and style bits from the
    // controls; 24 is passed to FontSizeOfText as its second argument here.
    TTextFont F = Current_->Font();
    F.Name = cb_font_name->FontName();
    F.SetSize(FontSizeOfText(cb_font_size->currentText().toStdString(), 24));
    F.Color = SwapRedBlue(ItemColor(sciText));
    F.Style = (F.Style & ~(fsBold | fsItalic | fsUnderline | fsStrikeOut)) | (bt_bold->isChecked() ? fsBold : 0) |
              (bt_italic->isChecked() ? fsItalic : 0) | (bt_underline->isChecked() ? fsUnderline : 0) |
              (bt_strikeout->isChecked() ? fsStrikeOut : 0);
    // If the font dialog is cancelled, the controls and the entry are left unchanged.
    if (!EditFont(this, F)) return;
    // Filling_ stops each control's signal from writing a partly updated font; a single read at
    // the end writes everything.
    Filling_ = true;
    cb_font_name->SetFontName(F.Name);
    cb_font_size->setEditText(QString::number(F.Size()));
    // The font's colour is turned into RGB by ColorToRGB, then swapped into the 0x00RRGGBB order
    // that Colors_ keeps.
    SetItemColor(sciText, SwapRedBlue(ColorToRGB(F.Color)));
    bt_bold->setChecked((F.Style & fsBold) != 0);
    bt_italic->setChecked((F.Style & fsItalic) != 0);
    bt_underline->setChecked((F.Style & fsUnderline) != 0);
    bt_strikeout->setChecked((F.Style & fsStrikeOut) != 0);
    Filling_ = false;
    ReadEntry(Current_);
}

void TFrm_TypeSettings::cb_font_sizeSelect() {
    // The controls are read first, so the suggestion uses the size just chosen.
    ReadEntry(Current_);
    if (!Current_) return;
    const TTextFont& F = Current_->Font();
    const int Recommended = DefaultLineBreak(F.Name, F.Size(), F.Bold(), F.Italic());
    const std::string Text =
        T("Line length:") + "\n" +
        Format(T("With the current font settings, we recommend a value of %d"), {Recommended});
    spe_line_length->setToolTip(QString::fromStdString(Text));
    // The suggestion stays as the field's tooltip and is also shown as a balloon for 15 seconds.
    if (ShowBalloon) ShowBalloon(spe_line_length, T("Suggestion"), Text, 15000);
}

void TFrm_TypeSettings::SlCodePageSelect() {
    ReadEntry(Current_);
    // The selected code page number, or 0 when nothing is selected.
    const int Number = SlCodePage->currentIndex() >= 0 ? SlCodePage->currentData().toInt() : 0;
    std::string Hint = T("Text written no Code Page");
    for (const TCodePageEntry& E : CodePageList())
        if (E.CodePage == Number) Hint = Format(T("Text written with Code Page #%d: %s"), {Number, E.Text});
    SubMnu_CodePage->setToolTip(QString::fromStdString(Hint));
}

void TFrm_TypeSettings::bt_previewClick() {
    // The button toggles the preview: hiding it shrinks the dialog, and showing it docks it back
    // first.
    if (Dkp_Preview->isVisible()) {
        Dkp_Preview->hide();
        adjustSize();
    } else {
        Dkp_Preview->setFloating(false);
        Dkp_Preview->show();
    }
}

}  // namespace orv
