/*
 * Measures each shown text of a widget tree with its widget's font metrics and compares it with
 * the room the widget and its parents leave, collecting one message per cut text. CutTexts walks
 * Root and its visible children, skips other windows and Qt's internal parts, and hands each
 * label, button, combo box, group box and dock to its checker. Each checker works out a Need and a
 * Room in pixels and reports through Line. InSight narrows the room to what the ancestors leave in
 * sight, and Shown takes shortcut marks off before a text is measured.
 */
#include "tests/gui/TextRoomSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace orv::test {

namespace {

// The text a control shows: "&" marks the next letter as its shortcut, "&&" is one "&".
QString Shown(QString Text, bool Mnemonic = true) {
    // Without mnemonics the text is measured as written, ampersands included.
    if (!Mnemonic) return Text;
    QString R;
    // "&Save" becomes "Save" and "A && B" becomes "A & B"; an ampersand at the very end stays,
    // since no letter follows it.
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text[I] == '&' && I + 1 < Text.size()) ++I;
        R += Text[I];
    }
    return R;
}

// The part of W that its parents up to Root leave in sight, in W's coordinates.
QRect InSight(const QWidget& W, const QWidget& Root) {
    QRect R = W.rect();
    QPoint Offset;
    // Climbs from W until Root or a widget without a parent. Offset is W's position in the current
    // parent, so each parent's rectangle is moved into W's coordinates before the intersection.
    // Example: W at x 10, 100 wide, inside a parent 80 wide, leaves 70 in sight.
    for (const QWidget* P = &W; P != &Root && P->parentWidget(); P = P->parentWidget()) {
        Offset += P->pos();
        R &= P->parentWidget()->rect().translated(-Offset);
    }
    return R;
}

std::string Line(const QWidget& W, const QString& Text, const char* What, int Need, int Room) {
    return W.objectName().toStdString() + ": \"" + Text.toStdString() + "\" needs " + std::to_string(Need) +
           " of " + std::to_string(Room) + " px " + What;
}

void CheckLabel(const QLabel& L, const QWidget& Root, std::vector<std::string>& Cut) {
    // Empty labels and picture labels carry no text that could be cut.
    if (L.text().isEmpty() || !L.pixmap().isNull()) return;
    const bool Rich = L.textFormat() == Qt::RichText ||
                      (L.textFormat() == Qt::AutoText && Qt::mightBeRichText(L.text()));
    // Shortcut marks are taken off only for a label with a buddy; rich text is replaced by its
    // plain form below.
    QString Text = Shown(L.text(), L.buddy() != nullptr);
    if (Rich) {
        QTextDocument D;
        D.setHtml(L.text());
        Text = D.toPlainText();
    }
    const QFontMetrics Fm(L.font());
    const int M = L.margin();
    QRect Room = L.contentsRect().adjusted(M, M, -M, -M);
    // Only what the parents leave in sight shows.
    const QRect Sight = InSight(L, Root);
    // Room and Sight are both in the label's coordinates, so their intersection is the part that
    // both has space and shows.
    Room &= Sight;
    QSize Need;
    // Wrapped text is laid out in the label's inner width with a height of 1 << 20, so the height
    // returned is what the wrapping needs; max keeps that width at least 1. Unwrapped text is
    // measured as drawn, line by line.
    if (L.wordWrap())
        Need = Fm.boundingRect(QRect(0, 0, std::max(1, L.contentsRect().width() - 2 * M), 1 << 20),
                               Qt::TextWordWrap | static_cast<int>(L.alignment()), Text)
                   .size();
    else
        Need = Fm.size(0, Text);
    if (Need.width() > Room.width()) Cut.push_back(Line(L, Text, "wide", Need.width(), Room.width()));
    if (Need.height() > Room.height()) Cut.push_back(Line(L, Text, "high", Need.height(), Room.height()));
}

void CheckButton(QAbstractButton& B, const QWidget& Root, std::vector<std::string>& Cut) {
    if (B.text().isEmpty()) return;
    const QString Text = Shown(B.text());
    const QFontMetrics Fm(B.font());
    // A shown icon adds its width plus a 4 pixel gap to what the text needs.
    const int Icon = B.icon().isNull() ? 0 : B.iconSize().width() + 4;
    int Need = Fm.horizontalAdvance(Text) + Icon;
    int Room = 0;
    if (auto* T = qobject_cast<QToolButton*>(&B)) {
        // An icon-only tool button never shows its text. For the other tool buttons, the size hint
        // stands for the whole button's need and its width stands for the room.
        if (T->toolButtonStyle() == Qt::ToolButtonIconOnly && !T->icon().isNull()) return;
        Need = T->sizeHint().width();
        Room = T->width();
    } else {
        QStyleOptionButton Opt;
        Opt.initFrom(&B);
        Opt.text = B.text();
        Opt.icon = B.icon();
        Opt.iconSize = B.iconSize();
        const QStyle::SubElement Contents = qobject_cast<QCheckBox*>(&B)      ? QStyle::SE_CheckBoxContents
                                            : qobject_cast<QRadioButton*>(&B) ? QStyle::SE_RadioButtonContents
                                                                              : QStyle::SE_PushButtonContents;
        // The style's contents rectangle is the part of a push button, check box or radio box that
        // holds the label and the icon.
        Room = B.style()->subElementRect(Contents, &Opt, &B).width();
    }
    // B.width() - Room is what the button spends outside its contents; taking that from the width
    // in sight clips the room. Example: a button 120 wide with contents 100 and 90 in sight gives
    // min(100, 70) = 70.
    Room = std::min(Room, InSight(B, Root).width() - (B.width() - Room));
    if (Need > Room) Cut.push_back(Line(B, Text, "wide", Need, Room));
}

void CheckCombo(QComboBox& C, const QWidget& Root, std::vector<std::string>& Cut) {
    if (C.isEditable()) return;  // the user's text
    QStyleOptionComboBox Opt;
    Opt.initFrom(&C);
    Opt.editable = false;
    Opt.iconSize = C.iconSize();
    const QRect Field = C.style()->subControlRect(QStyle::CC_ComboBox, &Opt, QStyle::SC_ComboBoxEditField, &C);
    // The edit field is clipped by what is in sight as for buttons, less 2 pixels. Every item is
    // checked, not only the current one, since any of them can be chosen.
    const int Room = std::min(Field.width(), InSight(C, Root).width() - (C.width() - Field.width())) - 2;
    const QFontMetrics Fm(C.font());
    for (int I = 0; I < C.count(); ++I) {
        const int Icon = C.itemIcon(I).isNull() ? 0 : C.iconSize().width() + 4;
        const int Need = Fm.horizontalAdvance(C.itemText(I)) + Icon;
        if (Need > Room) Cut.push_back(Line(C, C.itemText(I), "wide", Need, Room));
    }
}

void CheckGroup(QGroupBox& G, std::vector<std::string>& Cut) {
    if (G.title().isEmpty()) return;
    const QString Text = Shown(G.title());
    QStyleOptionGroupBox Opt;
    Opt.initFrom(&G);
    Opt.text = G.title();
    Opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const int Need = QFontMetrics(G.font()).horizontalAdvance(Text);
    // Only the style's left layout margin, counted on both sides, is taken off the box's width;
    // the parents' sight is not applied here.
    const int Room = G.width() - 2 * G.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, &Opt, &G);
    if (Need > Room) Cut.push_back(Line(G, Text, "wide", Need, Room));
}

void CheckDock(QDockWidget& D, std::vector<std::string>& Cut) {
    // A dock with a title bar widget of its own draws no style title, so only docks that use the
    // style's bar are measured.
    if (D.windowTitle().isEmpty() || D.titleBarWidget()) return;
    QStyleOptionDockWidget Opt;
    Opt.initFrom(&D);
    Opt.title = D.windowTitle();
    Opt.closable = D.features() & QDockWidget::DockWidgetClosable;
    Opt.floatable = D.features() & QDockWidget::DockWidgetFloatable;
    // A bar of the dock's width, one line high plus 8, lets the style place the title text beside
    // the close and float buttons that the features allow.
    Opt.rect = QRect(0, 0, D.width(), QFontMetrics(D.font()).height() + 8);
    const int Room = D.style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &Opt, &D).width();
    const int Need = QFontMetrics(D.font()).horizontalAdvance(D.windowTitle());
    if (Need > Room) Cut.push_back(Line(D, D.windowTitle(), "wide", Need, Room));
}

}  // namespace

int CaptionNeed(const QString& Title) {
    QFont Bold = QApplication::font();
    Bold.setBold(true);
    const QFontMetrics Fm(Bold);
    // Example: a line height of 15 gives bars 30 high and a need of the title's width plus 4 × 30
    // + 16 = 136.
    const int Bar = 2 * Fm.height();
    return Fm.horizontalAdvance(Title) + 4 * Bar + 2 * 8;
}

std::vector<std::string> CutTexts(QWidget& Root) {
    std::vector<std::string> Cut;
    // The caption is checked only when Root is a window, and against Root's full width.
    if (Root.isWindow() && !Root.windowTitle().isEmpty() && CaptionNeed(Root.windowTitle()) > Root.width())
        Cut.push_back(Line(Root, Root.windowTitle(), "wide (caption)", CaptionNeed(Root.windowTitle()), Root.width()));
    QList<QWidget*> All = Root.findChildren<QWidget*>();
    All.prepend(&Root);
    for (QWidget* W : All) {
        // isVisibleTo is relative to Root, so a tree that is not shown yet is still checked as it
        // would show.
        if (W != &Root && !W->isVisibleTo(&Root)) continue;
        // Another window's widgets are that window's.
        bool Other = false;
        // The climb stops before Root, so only a window nested under Root, such as a child dialog,
        // makes W skipped.
        for (QWidget* P = W; P && P != &Root && !Other; P = P->parentWidget()) Other = P->isWindow();
        if (Other) continue;
        if (W->objectName().startsWith("qt_")) continue;  // Qt's own parts
        if (auto* L = qobject_cast<QLabel*>(W)) CheckLabel(*L, Root, Cut);
        if (auto* B = qobject_cast<QAbstractButton*>(W)) CheckButton(*B, Root, Cut);
        if (auto* C = qobject_cast<QComboBox*>(W)) CheckCombo(*C, Root, Cut);
        if (auto* G = qobject_cast<QGroupBox*>(W)) CheckGroup(*G, Cut);
        if (auto* D = qobject_cast<QDockWidget*>(W)) CheckDock(*D, Cut);
    }
    return Cut;
}

void Settle() {
    // Events posted during one pass, such as layout requests, are handled by the next pass, so a
    // single pass is not enough.
    for (int I = 0; I < 8; ++I) QApplication::processEvents();
}

}  // namespace orv::test
