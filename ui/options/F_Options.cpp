// The options dialog's pages and controls.
#include "ui/options/F_Options.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/project/U_VTHelper.h"
#include "ui/widgets/C_LangPack_Widgets.h"
#include "ui/options/F_Options_Rules.h"
#include "ui/options/F_Options_Seams.h"
#include "ui/widgets/U_MinSecSpinEdit.h"

namespace orv {

namespace {

// The texts the dialog builds at run time.
const std::vector<std::string>& OptionsTexts() {
    // Built once, on the first call, and kept until the program ends, so the reference handed to
    // Ts_Options in the constructor stays valid for every dialog made afterwards.
    static const std::vector<std::string> Texts = {
        "Orvandel",
        "This will reset all settings to their default values. Do you want to continue?",
        "Creating folder",
        "The folder \"%s\" doesn't exist.",
        "If you continue, this folder will be created.",
        "Are you sure?",
        "Select folder",
        "Please select the working folder:",
        "The working folder must not be empty.",
        "The settings could not be saved: %s",
        "Pictures",
        "All files",
    };
    return Texts;
}

// A font color equal to this value is not converted to a color: FontColorIcon draws a black
// cross-hatched bar for it instead.
constexpr std::uint32_t clNoneColor = 0x1FFFFFFF;

// The check box belongs to Parent and is deleted with it; the object name lets lookups by name,
// such as a language's texts, reach it, as with Caption.
QCheckBox* Check(QWidget* Parent, const char* Name, const char* Text) {
    auto* C = new QCheckBox(Text, Parent);
    C->setObjectName(Name);
    return C;
}

// Items are added in the array's order, so item i of the combo box is Entries[i]. A string_view
// need not end in a zero, so the text is converted from its data and its exact size.
template <size_t N>
QComboBox* DropDown(QWidget* Parent, const char* Name, const std::array<std::string_view, N>& Entries) {
    auto* C = new QComboBox(Parent);
    C->setObjectName(Name);
    for (std::string_view E : Entries) C->addItem(QString::fromUtf8(E.data(), static_cast<qsizetype>(E.size())));
    return C;
}

// A caption of a field, named so that a language reaches it.
QLabel* Caption(QWidget* Parent, const char* Name, const char* Text) {
    auto* L = new QLabel(Text, Parent);
    L->setObjectName(Name);
    return L;
}

// Tabs are appended in call order, so a page's tab index is the order in which BuildPages creates
// it: General 0, Language 1, Chapters 2, and so on through Encoding 8.
QWidget* Page(QTabWidget* Tabs, const char* Name, const char* Caption) {
    auto* P = new QWidget(Tabs);
    P->setObjectName(Name);
    Tabs->addTab(P, Caption);
    return P;
}

}  // namespace

// Takes the color from ColorToRGB and reads red from the lowest byte, green from the next and blue
// from the third. For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the top byte
// is dropped.
QColor ToQColor(std::uint32_t Bgr) {
    const std::uint32_t C = ColorToRGB(Bgr);
    return QColor(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF), static_cast<int>((C >> 16) & 0xFF));
}

// Builds a 16-pixel icon: a bold black "A" in the top 12 rows, and a bar of the font color
// outlined in Frame along the bottom rows. Normal and Active modes show the bar; Disabled shows
// the letter alone.
QIcon FontColorIcon(std::uint32_t Color, const QColor& Frame) {
    constexpr int Size = 16;
    QPixmap Plain(Size, Size);
    Plain.fill(Qt::transparent);
    {
        QPainter P(&Plain);
        QFont F;
        F.setPixelSize(11);
        F.setBold(true);
        P.setFont(F);
        P.setPen(Qt::black);
        P.drawText(QRect(0, 0, Size, Size - 4), Qt::AlignCenter, "A");
    }
    // Painting on the copy leaves Plain untouched, so Plain keeps only the letter for the disabled
    // image.
    QPixmap Swatch = Plain;
    {
        QPainter P(&Swatch);
        // The fill covers 15 by 3 pixels from row 12. The one-pixel outline that drawRect adds
        // reaches column 15 and row 15, so the framed bar fills the icon's last four rows exactly.
        const QRect Bar(0, Size - 4, Size - 1, 3);
        if (Color == clNoneColor)
            P.fillRect(Bar, QBrush(Qt::black, Qt::DiagCrossPattern));
        else
            P.fillRect(Bar, ToQColor(Color));
        P.setPen(Frame);
        P.drawRect(Bar);
    }
    QIcon Icon;
    Icon.addPixmap(Swatch, QIcon::Normal);
    Icon.addPixmap(Swatch, QIcon::Active);
    // Drawn disabled: the image alone.
    Icon.addPixmap(Plain, QIcon::Disabled);
    return Icon;
}

// Languages_ must be filled before BuildPages, because the subtitle and audio language lists are
// built from it. Ts_Options is loaded and wrapped in a child object named "Ts_Options" before any
// page exists.
TFrm_Options::TFrm_Options(TRegStore& Store, QWidget* Parent)
    : QDialog(Parent), Ts_Options(OptionsTexts()), Store_(Store) {
    setObjectName("Frm_Options");
    setWindowTitle("Options");
    Ts_Options.Loaded();
    new TTextStorageObject("Ts_Options", Ts_Options, this);
    FillDvdLanguageList(Languages_, false);
    BuildPages();
}

TFrm_Options::~TFrm_Options() = default;

void TFrm_Options::BuildPages() {
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    // Every page's tab stays in sight: the dialog is as wide as the tabs.
    PageControl->setUsesScrollButtons(false);

    // General
    QWidget* G = Pages[opGeneral] = Page(PageControl, "Pg_General", "General");
    {
        auto* L = new QVBoxLayout(G);
        auto* Folder = new QGroupBox("Working folder", G);
        Folder->setObjectName("Gb_Working_Folder");
        auto* FL = new QHBoxLayout(Folder);
        Gen_WorkingFolder = new QLineEdit(Folder);
        Gen_WorkingFolder->setObjectName("Gen_WorkingFolder");
        Bt_Browse_Working_Folder = new QPushButton("...", Folder);
        Bt_Browse_Working_Folder->setObjectName("Bt_Browse_Working_Folder");
        // Only OK takes the Enter key: the other buttons are kept from becoming the default when
        // they have focus, so Enter in a field never opens a browse dialog.
        Bt_Browse_Working_Folder->setAutoDefault(false);
        FL->addWidget(Gen_WorkingFolder, 1);
        FL->addWidget(Bt_Browse_Working_Folder);
        L->addWidget(Folder);
        Gen_CheckForUpdate = Check(G, "Gen_CheckForUpdate", "Check internet for updates regularly");
        Gen_BypassPromptForUpdateDialog = Check(G, "Gen_BypassPromptForUpdateDialog", "Do not prompt for updates");
        Gen_FlipPreview = Check(G, "Gen_FlipPreview", "Flip preview");
        Gen_RememberLastOpenedFolder = Check(G, "Gen_RememberLastOpenedFolder", "Remember last folder");
        for (QWidget* W : {Gen_CheckForUpdate, Gen_BypassPromptForUpdateDialog, Gen_FlipPreview,
                           Gen_RememberLastOpenedFolder})
            L->addWidget(W);
        auto* ThemeLabel = new QLabel("Theme", G);
        ThemeLabel->setObjectName("Lb_Theme");
        L->addWidget(ThemeLabel);
        Gen_Theme = new QListWidget(G);
        Gen_Theme->setObjectName("Gen_Theme");
        Gen_Theme->setProperty("orvData", true);  // the themes' names, also the stored value
        Gen_Theme->setSelectionMode(QAbstractItemView::SingleSelection);
        L->addWidget(Gen_Theme, 1);
    }

    // Language: the window puts the language choice list here.
    QWidget* Lg = Pages[opLanguage] = Page(PageControl, "Pg_Language", "Language");
    // Stays empty until SetLanguageChoice adds the chooser that the window supplies.
    LanguageChoiceHost = new QVBoxLayout(Lg);

    // Chapters
    QWidget* Ch = Pages[opChapters] = Page(PageControl, "Pg_Chapters", "Chapters");
    {
        auto* L = new QGridLayout(Ch);
        chap_autoinsertchapter = Check(Ch, "chap_autoinsertchapter", "Insert Chapter every");
        sp_chap_duration = new TMinSecSpinEdit(Ch);
        sp_chap_duration->setObjectName("sp_chap_duration");
        // The interval and the minimum video length share the same maximum and step. The interval
        // cannot go below MinChapterIntervalSeconds, while the minimum length may be 0.
        sp_chap_duration->setRange(MinChapterIntervalSeconds, MaxChapterSpinSeconds);
        sp_chap_duration->setSingleStep(ChapterSpinStep);
        sp_chap_duration->SetRefuseOutOfRange(true);
        Chap_dont_insert_in_small_segments =
            Check(Ch, "Chap_dont_insert_in_small_segments", "For videos longer than");
        sp_min_chap_duration = new TMinSecSpinEdit(Ch);
        sp_min_chap_duration->setObjectName("sp_min_chap_duration");
        sp_min_chap_duration->setRange(0, MaxChapterSpinSeconds);
        sp_min_chap_duration->setSingleStep(ChapterSpinStep);
        sp_min_chap_duration->SetRefuseOutOfRange(true);
        // Rows 0 and 1 each hold a check box, its time field and a unit caption. The stretch on
        // row 2 keeps both rows at the top of the page.
        L->addWidget(chap_autoinsertchapter, 0, 0);
        L->addWidget(sp_chap_duration, 0, 1);
        L->addWidget(Caption(Ch, "Lb_Chap_Duration_Unit", "M:S"), 0, 2);
        L->addWidget(Chap_dont_insert_in_small_segments, 1, 0);
        L->addWidget(sp_min_chap_duration, 1, 1);
        L->addWidget(Caption(Ch, "Lb_Min_Chap_Duration_Unit", "M:S"), 1, 2);
        L->setRowStretch(2, 1);
    }

    // Menu
    QWidget* M = Pages[opMenu] = Page(PageControl, "Pg_Authoring", "Menu");
    {
        auto* L = new QVBoxLayout(M);
        Auth_Integrate_Menu = Check(M, "Auth_Integrate_Menu", "Include Menu");
        Auth_Auto_Start = Check(M, "Auth_Auto_Start", "Auto-start playback");
        Auth_Loop_Playback = Check(M, "Auth_Loop_Playback", "Loop playback");
        Auth_Sequential_Playback = Check(M, "Auth_Sequential_Playback", "Sequential Playback");
        for (QWidget* W : {Auth_Integrate_Menu, Auth_Auto_Start, Auth_Loop_Playback, Auth_Sequential_Playback})
            L->addWidget(W);
        auto* F = new QFormLayout;
        Menu_Default_title = new QLineEdit(M);
        Menu_Default_title->setObjectName("Menu_Default_title");
        F->addRow(Caption(M, "Lb_Menu_Title", "Title"), Menu_Default_title);
        auto* Pict = new QHBoxLayout;
        Menu_Default_Background = new QLineEdit(M);
        Menu_Default_Background->setObjectName("Menu_Default_Background");
        Bt_BrowsePict = new QPushButton("...", M);
        Bt_BrowsePict->setObjectName("Bt_BrowsePict");
        Bt_BrowsePict->setAutoDefault(false);
        Pict->addWidget(Menu_Default_Background, 1);
        Pict->addWidget(Bt_BrowsePict);
        F->addRow(Caption(M, "Lb_Menu_Background", "Background"), Pict);
        Menu_Entries_Per_Pages = new QSpinBox(M);
        Menu_Entries_Per_Pages->setObjectName("Menu_Entries_Per_Pages");
        // With a maximum of 10, the value always fits the uint8_t the valueChanged handler below
        // stores into the menu.
        Menu_Entries_Per_Pages->setRange(1, 10);
        F->addRow(Caption(M, "Lb_Entries_Per_Page", "Entries per page"), Menu_Entries_Per_Pages);
        L->addLayout(F);
        auto* Fonts = new QHBoxLayout;
        // Builds a tool button whose menu opens on a single click. It returns the font and color
        // actions through the referenced members, and both handlers receive Title, which is true
        // for the title button and false for the items button.
        auto MakeFontButton = [&](const char* Name, const char* Text, QAction*& FontItem, const char* FontName,
                                  QAction*& ColorItem, const char* ColorName, bool Title) {
            auto* B = new QToolButton(M);
            B->setObjectName(Name);
            B->setText(Text);
            B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            B->setPopupMode(QToolButton::InstantPopup);
            auto* Menu = new QMenu(B);
            FontItem = Menu->addAction("Change font");
            FontItem->setObjectName(FontName);
            ColorItem = Menu->addAction("Change color");
            ColorItem->setObjectName(ColorName);
            B->setMenu(Menu);
            connect(FontItem, &QAction::triggered, this, [this, Title] { ChangeFontClick(Title); });
            connect(ColorItem, &QAction::triggered, this, [this, Title] { ChangeColorClick(Title); });
            Fonts->addWidget(B);
            return B;
        };
        Submnu_Menu_Title = MakeFontButton("Submnu_Menu_Title", "Title", Mnu_Menu_Title_Font, "Mnu_Menu_Title_Font",
                                           Mnu_Menu_Title_Color, "Mnu_Menu_Title_Color", true);
        Submnu_Menu_Items = MakeFontButton("Submnu_Menu_Items", "Items", Mnu_Menu_Items_Font, "Mnu_Menu_Items_Font",
                                           Mnu_Menu_Items_Color, "Mnu_Menu_Items_Color", false);
        Fonts->addStretch(1);
        L->addLayout(Fonts);
        L->addStretch(1);
    }

    // TV format
    QWidget* Tv = Pages[opTvFormat] = Page(PageControl, "Pg_TvFormat", "TV Format");
    {
        auto* F = new QFormLayout(Tv);
        TvFmt_video_standard = DropDown(Tv, "TvFmt_video_standard", VideoStandardEntries);
        TvFmt_tv_screen = DropDown(Tv, "TvFmt_tv_screen", TvScreenEntries);
        F->addRow(Caption(Tv, "Lb_Video_Standard", "Video standard"), TvFmt_video_standard);
        F->addRow(Caption(Tv, "Lb_Tv_Screen", "TV screen"), TvFmt_tv_screen);
    }

    // Burning
    QWidget* B = Pages[opBurning] = Page(PageControl, "PG_Burning", "Burning");
    {
        auto* L = new QVBoxLayout(B);
        Burn_On_Dvd = Check(B, "Burn_On_Dvd", "Burn result to DVD");
        L->addWidget(Burn_On_Dvd);
        auto* F = new QFormLayout;
        dvd_writers_list = new QComboBox(B);
        dvd_writers_list->setObjectName("dvd_writers_list");
        // Created empty and disabled; nothing in this file fills or enables it.
        dvd_writers_list->setEnabled(false);
        dvd_speed_list = DropDown(B, "dvd_speed_list", SpeedEntries);
        F->addRow(Caption(B, "Lb_Writer", "Writer"), dvd_writers_list);
        F->addRow(Caption(B, "Lb_Speed", "Speed"), dvd_speed_list);
        L->addLayout(F);
        Burn_AddOriginalFilesToDvd =
            Check(B, "Burn_AddOriginalFilesToDvd", "Add original files to DVD (if possible)");
        Burn_Delete_Files = Check(B, "Burn_Delete_Files", "Delete folder after successful burn");
        Burn_Send_Stats = Check(B, "Burn_Send_Stats", "Send burn statistics to KVU online database");
        Burn_Dont_Eject_At_Completion =
            Check(B, "Burn_Dont_Eject_At_Completion", "Do not eject media when burn is complete");
        Burn_Prefer_SAO_Mode = Check(B, "Burn_Prefer_SAO_Mode", "Prefer SAO burning mode for DVD-R");
        for (QWidget* W : {Burn_AddOriginalFilesToDvd, Burn_Delete_Files, Burn_Send_Stats,
                           Burn_Dont_Eject_At_Completion, Burn_Prefer_SAO_Mode})
            L->addWidget(W);
        L->addStretch(1);
    }

    // Each list's entries follow Languages_ in order, so item i stands for Languages_[i]; the
    // subtitle and audio lists therefore share the same indices.
    auto LanguageList = [this](QWidget* Parent, const char* Name) {
        auto* C = new QComboBox(Parent);
        C->setObjectName(Name);
        for (const TDvdLanguageListEntry& E : Languages_) C->addItem(QString::fromStdString(E.Text));
        return C;
    };

    // Subtitles
    QWidget* S = Pages[opSubtitles] = Page(PageControl, "Pg_Subtitles", "Subtitles");
    {
        auto* L = new QVBoxLayout(S);
        auto* F = new QFormLayout;
        cb_stt_language = LanguageList(S, "cb_stt_language");
        F->addRow(Caption(S, "Lb_Stt_Language", "Default language"), cb_stt_language);
        L->addLayout(F);
        stt_auto_select_on_dvd = Check(S, "stt_auto_select_on_dvd", "Auto-select default subtitle ");
        L->addWidget(stt_auto_select_on_dvd);
        BtStt_Rendering_Settings = new QPushButton("Text subtitles rendering settings", S);
        BtStt_Rendering_Settings->setObjectName("BtStt_Rendering_Settings");
        BtStt_Rendering_Settings->setAutoDefault(false);
        L->addWidget(BtStt_Rendering_Settings);
        L->addStretch(1);
    }

    // Audio
    QWidget* A = Pages[opAudio] = Page(PageControl, "Pg_Audio", "Audio");
    {
        auto* L = new QVBoxLayout(A);
        auto* F = new QFormLayout;
        cb_aud_language = LanguageList(A, "cb_aud_language");
        F->addRow(Caption(A, "Lb_Aud_Language", "Default language"), cb_aud_language);
        aud_format = DropDown(A, "aud_format", AudioFormatEntries);
        aud_format->setEnabled(false);
        F->addRow(Caption(A, "Lb_Aud_Format", "Audio format"), aud_format);
        L->addLayout(F);
        aud_auto_select_on_dvd = Check(A, "aud_auto_select_on_dvd", "Auto-select DVD player's default audio");
        aud_auto_select_on_dvd->setEnabled(false);
        Aud_no_fix_gaps = Check(A, "Aud_no_fix_gaps", "Don't check/fix audio discontinuities");
        L->addWidget(aud_auto_select_on_dvd);
        L->addWidget(Aud_no_fix_gaps);
        L->addStretch(1);
    }

    // Encoding
    QWidget* E = Pages[opEncoding] = Page(PageControl, "Pg_Encoding", "Encoding");
    {
        auto* L = new QVBoxLayout(E);
        auto* F = new QFormLayout;
        CbTargetSize = DropDown(E, "CbTargetSize", TargetSizeEntries);
        // Editable, so a size outside the list can be typed. NoInsert keeps the typed text out of
        // the list's entries. Only choosing an entry emits activated and reaches
        // CbTargetSizeActivated.
        CbTargetSize->setEditable(true);
        CbTargetSize->setInsertPolicy(QComboBox::NoInsert);
        F->addRow(Caption(E, "Lb_Target_Size", "Target size"), CbTargetSize);
        Cb_Conv_Priority = DropDown(E, "Cb_Conv_Priority", PriorityEntries);
        F->addRow(Caption(E, "Lb_Conv_Priority", "Conversion priority"), Cb_Conv_Priority);
        cb_enc_quality = DropDown(E, "cb_enc_quality", QualityEntries);
        F->addRow(Caption(E, "Lb_Quality", "Quality"), cb_enc_quality);
        L->addLayout(F);
        enc_Log_Engine_Messages = Check(E, "enc_Log_Engine_Messages", "Log engine messages");
        L->addWidget(enc_Log_Engine_Messages);
        L->addStretch(1);
    }

    // Default button: Enter pressed in any field of the dialog triggers OK.
    BtOk = new QPushButton("OK", this);
    BtOk->setObjectName("BtOk");
    BtOk->setDefault(true);
    BtCancel = new QPushButton("Cancel", this);
    BtCancel->setObjectName("BtCancel");
    BtCancel->setAutoDefault(false);
    BtReset = new QPushButton("Reset to defaults", this);
    BtReset->setObjectName("BtReset");
    BtReset->setAutoDefault(false);
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(BtReset);
    Buttons->addStretch(1);
    Buttons->addWidget(BtOk);
    Buttons->addWidget(BtCancel);
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(PageControl, 1);
    Main->addLayout(Buttons);

    connect(BtOk, &QPushButton::clicked, this, &TFrm_Options::accept);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtReset, &QPushButton::clicked, this, &TFrm_Options::BtResetClick);
    connect(Bt_BrowsePict, &QPushButton::clicked, this, &TFrm_Options::Bt_BrowsePictClick);
    connect(Bt_Browse_Working_Folder, &QPushButton::clicked, this, &TFrm_Options::Bt_Browse_Working_FolderClick);
    connect(BtStt_Rendering_Settings, &QPushButton::clicked, this, &TFrm_Options::BtStt_Rendering_SettingsClick);
    connect(CbTargetSize, qOverload<int>(&QComboBox::activated), this, &TFrm_Options::CbTargetSizeActivated);
    // A mouse click applies the chosen theme at once; the itemActivated handler below covers the
    // keyboard and double-clicks, so a double-click may apply the same theme twice. Until
    // SetThemes supplies Themes_, neither handler does anything.
    connect(Gen_Theme, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) {
        if (Themes_ && Item) Themes_->Apply(Item->text().toStdString());
    });
    connect(Gen_Theme, &QListWidget::itemActivated, this, [this](QListWidgetItem* Item) {
        if (Themes_ && Item) Themes_->Apply(Item->text().toStdString());
    });
    // Assigning_ keeps the dialog's own filling of its controls from being written back into the
    // menu. Without a menu (Menu_ null), toggling changes only the check box.
    connect(Auth_Integrate_Menu, &QCheckBox::toggled, this, [this](bool On) {
        if (!Assigning_ && Menu_) Menu_->Setpresent(On);
    });
    // The value is held to the spin box's maximum and is stored only when it differs. For example,
    // 7 while the menu already holds 7 changes nothing.
    connect(Menu_Entries_Per_Pages, qOverload<int>(&QSpinBox::valueChanged), this, [this](int Value) {
        if (Assigning_ || !Menu_) return;
        const int V = std::min(Value, Menu_Entries_Per_Pages->maximum());
        if (V != Menu_->entries_per_pages()) Menu_->Setentries_per_pages(static_cast<std::uint8_t>(V));
    });
    // Must come after MakeFontButton, since it sets icons on the menu buttons and color actions
    // created there; the icons show whatever colors TitleFont_ and ItemsFont_ hold at that point.
    ShowFontColors();
}

// Each font's icon is shared by its menu button and its "Change color" action, outlined in the
// palette's Dark color. It must be called again whenever a font color changes for the buttons to
// show it.
void TFrm_Options::ShowFontColors() {
    const QColor Frame = palette().color(QPalette::Dark);
    const QIcon Title = FontColorIcon(TitleFont_.Color, Frame);
    const QIcon Items = FontColorIcon(ItemsFont_.Color, Frame);
    Submnu_Menu_Title->setIcon(Title);
    Mnu_Menu_Title_Color->setIcon(Title);
    Submnu_Menu_Items->setIcon(Items);
    Mnu_Menu_Items_Color->setIcon(Items);
}

// A null choice is ignored. Otherwise the widget moves onto the Language page and takes all of
// that page's free height through stretch 1.
void TFrm_Options::SetLanguageChoice(QWidget* Choice) {
    if (!Choice) return;
    Choice->setParent(Pages[opLanguage]);
    LanguageChoiceHost->addWidget(Choice, 1);
}

}  // namespace orv
