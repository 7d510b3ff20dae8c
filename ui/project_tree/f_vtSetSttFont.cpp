/*
 * Builds the subtitle settings row: a language list, a style list and two tool buttons in a tight
 * horizontal layout, with texts run through an optional Translate. SetSubtitle has to come before
 * FillStyles and the handlers, because each of them reaches the file through the File_ callback at
 * the moment it needs it and stops when that gives nullptr. Choosing a style reads an excerpt of
 * the stream decoded with that style and passes it to ShowBalloon. "..." runs EditStyles on a copy
 * of the file's style list, writes the copy back on OK, then refills the list and emits
 * StylesEdited.
 */
#include "ui/project_tree/f_vtSetSttFont.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>

#include "engine/project/U_VTHelper.h"
#include "engine/subtitles/U_SttBase.h"
#include "ui/project_tree/f_vtSetSttFont_Excerpt.h"
#include "ui/widgets/U_QtText.h"

namespace orv {

namespace {

// How long the excerpt balloon stays up, in milliseconds, handed to QToolTip::showText.
constexpr int ExcerptBalloonMs = 35000;
// Point size of the excerpt body in the balloon's rich text; the bold title line keeps the
// tooltip's own font.
constexpr int ExcerptPointSize = 18;


}  // namespace

TFrame_SetSttFont::TFrame_SetSttFont(QWidget* Parent) : QFrame(Parent) {
    setObjectName(QStringLiteral("Frame_SetSttFont"));
    setAutoFillBackground(true);
    auto* L = new QHBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(2);
    lb_lang = new QLabel(this);
    lb_lang->setObjectName(QStringLiteral("lb_lang"));
    Stt_lang = new QComboBox(this);
    Stt_lang->setObjectName(QStringLiteral("Stt_lang"));
    lb_style = new QLabel(this);
    lb_style->setObjectName(QStringLiteral("lb_style"));
    Stt_Style = new QComboBox(this);
    Stt_Style->setObjectName(QStringLiteral("Stt_Style"));
    for (QComboBox* C : {Stt_lang, Stt_Style}) {
        // The row is narrow: the lists shrink, their drop-downs show the whole texts.
        C->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Each list keeps at least six characters of width, and the stretch factors 3 and 4 below
        // share out the rest.
        C->setMinimumContentsLength(6);
        C->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bt_browseStyles = new QToolButton(this);
    bt_browseStyles->setObjectName(QStringLiteral("bt_browseStyles"));
    bt_close = new QToolButton(this);
    bt_close->setObjectName(QStringLiteral("bt_close"));
    bt_close->setToolButtonStyle(Qt::ToolButtonTextOnly);
    L->addWidget(lb_lang);
    L->addWidget(Stt_lang, 3);
    L->addWidget(lb_style);
    L->addWidget(Stt_Style, 4);
    L->addWidget(bt_browseStyles);
    L->addWidget(bt_close);
    // Focusing the frame puts the keyboard in the language list.
    setFocusProxy(Stt_lang);

    // The default balloon is a rich-text tooltip at the anchor's lower left corner. Title and text
    // are HTML-escaped first, so a '<' or '&' in a subtitle line shows as typed, and each newline
    // becomes <br>. ShowBalloon is a public member, so it can be replaced.
    ShowBalloon = [](QWidget* Anchor, const std::string& Title, const std::string& Text, int Ms) {
        QString Body = Q(Text).toHtmlEscaped();
        Body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        const QString Tip = "<b>" + Q(Title).toHtmlEscaped() + "</b><br><span style=\"font-size:" +
                            QString::number(ExcerptPointSize) + "pt\">" + Body + "</span>";
        QToolTip::showText(Anchor->mapToGlobal(QPoint(0, Anchor->height())), Tip, Anchor, QRect(), Ms);
    };

    // Filling_ silences this while FillStyles rebuilds the list: clear(), addItem and
    // setCurrentIndex move the current index, and without the guard each move would read the file
    // again for an excerpt.
    connect(Stt_Style, &QComboBox::currentIndexChanged, this, [this] {
        if (!Filling_) Stt_StyleChange();
    });
    connect(bt_browseStyles, &QToolButton::clicked, this, [this] { bt_browseStylesClick(); });
    connect(bt_close, &QToolButton::clicked, this, [this] { bt_closeClick(); });
    // Run once here, so the controls have English texts before any SetTranslate.
    Retranslate();
}

TFrame_SetSttFont::~TFrame_SetSttFont() = default;

// With no Translate set, the English text comes back unchanged.
std::string TFrame_SetSttFont::T(const char* English) const { return Translate_ ? Translate_(English) : English; }

void TFrame_SetSttFont::SetTranslate(TTranslate Translate) {
    Translate_ = std::move(Translate);
    Retranslate();
}

void TFrame_SetSttFont::Retranslate() {
    setWindowTitle(Q(T("Subtitle font settings")));
    lb_lang->setText(Q(T("Languages")));
    Stt_lang->setToolTip(Q(T("Language of the subtitle stream")));
    lb_style->setText(Q(T("Styles")));
    Stt_Style->setToolTip(Q(T("Rendering style of the subtitle stream")));
    bt_browseStyles->setText(QStringLiteral("..."));
    bt_browseStyles->setToolTip(Q(T("Click here to modify, delete, add rendering style")));
    bt_close->setText(Q(T("Save changes")));
}

TExternal_Subt* TFrame_SetSttFont::File() const { return File_ ? File_() : nullptr; }

void TFrame_SetSttFont::SetSubtitle(std::function<TExternal_Subt*()> File, int StreamNumber) {
    File_ = std::move(File);
    Stream_ = StreamNumber;
}

// With no file or no style list, the combo box is only cleared and stays empty.
void TFrame_SetSttFont::FillStyles(const std::string& Name) {
    Filling_ = true;
    Stt_Style->clear();
    TExternal_Subt* F = File();
    TTypeSettingList* L = F ? F->TypeSettingList() : nullptr;
    if (L) {
        const TTypeSettingEntry* Chosen = L->FindOrFirst(Name);
        for (int i = 0; i < L->Count(); ++i) Stt_Style->addItem(Q(L->GetItem(i)->DisplayName()));
        // The selection goes by the index of FindOrFirst's entry, so a Name that is not in the
        // list selects the first style.
        Stt_Style->setCurrentIndex(L->IndexOf(Chosen));
    }
    Filling_ = false;
}

TTypeSettingEntry* TFrame_SetSttFont::SelectedStyle() const {
    TExternal_Subt* F = File();
    TTypeSettingList* L = F ? F->TypeSettingList() : nullptr;
    // The combo box index maps straight onto the list index, because FillStyles adds every entry
    // in list order.
    return L ? L->GetItem(Stt_Style->currentIndex()) : nullptr;
}

std::string TFrame_SetSttFont::SelectedStyleName() const {
    const TTypeSettingEntry* E = SelectedStyle();
    return E ? E->Name() : std::string();
}

// Excerpt_ is stored even while the frame is hidden, so Excerpt() reports it; only the balloon
// waits for visibility and a non-empty text.
void TFrame_SetSttFont::ShowExcerpt() {
    TExternal_Subt* F = File();
    if (!F) return;
    Excerpt_ = SubtitleExcerpt(F->filename, Stream_, SelectedStyle());
    if (isVisible() && !Excerpt_.empty() && ShowBalloon)
        ShowBalloon(Stt_Style, T("Excerpt from the subtitle file with the selected codepage:"), Excerpt_,
                    ExcerptBalloonMs);
}

void TFrame_SetSttFont::Stt_StyleChange() { ShowExcerpt(); }

void TFrame_SetSttFont::bt_browseStylesClick() {
    TExternal_Subt* F = File();
    if (!F || !F->TypeSettingList() || !EditStyles) return;
    const TTypeSettingEntry* Selected = SelectedStyle();
    std::string Name = Selected ? Selected->Name() : std::string();
    // The sample is read with the current selection before the editor opens, so it is decoded in
    // that style's code page.
    const std::string Sample = FirstSubtitleText(F->filename, Stream_, Selected);
    // The editor works on a copy; the title's list changes only on OK, and only when the file
    // is still there after the dialog (the project may change while it is open).
    TTypeSettingList Styles;
    Styles.Assign(*F->TypeSettingList());
    // Guards against the frame itself being destroyed while EditStyles runs; it is checked before
    // any member is touched again.
    const QPointer<TFrame_SetSttFont> Self(this);
    const bool Ok = EditStyles(Styles, Name, Sample);
    if (!Self || !Ok) return;
    // The file is looked up again instead of reusing F, which may point to a file removed while
    // the editor was open.
    F = File();
    if (!F || !F->TypeSettingList()) return;
    F->TypeSettingList()->Assign(Styles);
    // Name holds whatever EditStyles left in it, so the refilled list selects the style the editor
    // showed last.
    FillStyles(Name);
    emit StylesEdited();
    ShowExcerpt();
}

// Only emits the signal; storing the choices is left to whoever connects to Changed.
void TFrame_SetSttFont::bt_closeClick() { emit Changed(); }

}  // namespace orv
