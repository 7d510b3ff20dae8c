/*
 * Supplies the in-place editors of the project tree and the spin boxes and language list they use.
 * The delegate picks an editor by the row's node kind: a line edit, an audio language combo, a
 * chapter spin box in minutes and seconds, a stream offset spin box in milliseconds, or a subtitle
 * font frame. It fills the editor from the row's EditRole value and writes the result back through
 * the model's setData. Enter and the arrow keys are caught in eventFilter, which commits, closes
 * and moves to the neighbouring row. Open_ and OpenIndex_ remember the last editor this delegate
 * made, and eventFilter only acts on that editor.
 */
#include "ui/project_tree/U_ProjectTreeEditors.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/dvd/U_IFO_Languages.h"
#include "ui/project_tree/U_ProjectTreeModel.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"
#include "ui/project_tree/f_vtSetSttFont.h"

namespace orv {

// --- Chapter times ---

TChapterTimeSpinBox::TChapterTimeSpinBox(QWidget* Parent) : QSpinBox(Parent) {
    // Values are whole seconds, and each arrow step moves the time by 15 s.
    setRange(MinSeconds, std::numeric_limits<int>::max());
    setSingleStep(15);
}

// The value is shown as minutes and seconds, through the same MinSecText formatting the tree uses.
QString TChapterTimeSpinBox::textFromValue(int Value) const { return QString::fromStdString(MinSecText(Value)); }

int TChapterTimeSpinBox::valueFromText(const QString& Text) const {
    std::int64_t S = 0;
    // Text that cannot be parsed keeps the current value; parsed text outside the range is clamped
    // to it.
    if (!ParseMinSec(Text.toStdString(), S)) return value();
    return static_cast<int>(std::clamp<std::int64_t>(S, minimum(), maximum()));
}

QValidator::State TChapterTimeSpinBox::validate(QString& Text, int&) const {
    // An empty field is allowed while typing, so the user can clear it and start again.
    if (Text.trimmed().isEmpty()) return QValidator::Intermediate;
    std::int64_t S = 0;
    if (!ParseMinSec(Text.toStdString(), S)) {
        // A number still being typed ("1:" on the way to "1:30").
        for (QChar C : Text)
            if (!C.isDigit() && C != QLatin1Char(':') && C != QLatin1Char(' ')) return QValidator::Invalid;
        return QValidator::Intermediate;
    }
    // A parsed time below MinSeconds, or above the maximum, is only Intermediate, so the field
    // stays open for correction instead of refusing the keystroke.
    return S >= MinSeconds && S <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

// --- Stream offsets ---

TStreamDelaySpinBox::TStreamDelaySpinBox(QWidget* Parent) : QSpinBox(Parent) {
    // Offsets are in milliseconds, the arrows step by 100, and the range stays inside int.
    setRange(MinStreamOffsetMs, MaxStreamOffsetMs);
    setSingleStep(100);
    setSuffix(QStringLiteral(" ms"));
}

// Reading "-250 ms": the suffix is removed, the sign is taken, and "250" gives -250, clamped to
// the range. Any other character makes the text unreadable.
bool TStreamDelaySpinBox::ReadTyped(const QString& Text, int& Value) const {
    QString T = Text.trimmed();
    const QString Unit = suffix().trimmed();
    if (!Unit.isEmpty() && T.endsWith(Unit)) T = T.chopped(Unit.size()).trimmed();
    bool Negative = false;
    if (T.startsWith(QLatin1Char('-')) || T.startsWith(QLatin1Char('+'))) {
        Negative = T.front() == QLatin1Char('-');
        T = T.mid(1);
    }
    if (T.isEmpty()) return false;
    std::int64_t Magnitude = 0;
    for (QChar C : T) {
        if (!C.isDigit()) return false;
        // Past the limits the number only needs to stay past them.
        Magnitude = std::min<std::int64_t>(Magnitude * 10 + C.digitValue(), std::int64_t(1) << 40);
    }
    // Out-of-range input becomes the nearest limit instead of being rejected.
    Value = static_cast<int>(std::clamp<std::int64_t>(Negative ? -Magnitude : Magnitude, minimum(), maximum()));
    return true;
}

int TStreamDelaySpinBox::valueFromText(const QString& Text) const {
    int V = 0;
    // Unreadable text leaves the value unchanged.
    return ReadTyped(Text, V) ? V : value();
}

QValidator::State TStreamDelaySpinBox::validate(QString& Text, int&) const {
    int V = 0;
    // Every readable text is accepted, even out of range, because ReadTyped has already clamped
    // it.
    if (ReadTyped(Text, V)) return QValidator::Acceptable;
    // A sign, or a suffix, still waiting for its digits.
    QString T = Text.trimmed();
    const QString Unit = suffix().trimmed();
    if (!Unit.isEmpty() && T.endsWith(Unit)) T = T.chopped(Unit.size()).trimmed();
    // For example, "-" or "- ms" waits for its digits; "12a" is refused.
    if (T.isEmpty() || T == QLatin1String("-") || T == QLatin1String("+")) return QValidator::Intermediate;
    return QValidator::Invalid;
}

// --- Languages ---

void FillLanguageCombo(QComboBox& Combo, const QString& SelectedCode) {
    TDvdLanguageList List;
    FillDvdLanguageList(List, true);
    Combo.clear();
    for (const TDvdLanguageListEntry& E : List)
        Combo.addItem(QString::fromStdString(E.Text), QString::fromUtf8(E.Language->Code2.data(),
                                                                        static_cast<qsizetype>(E.Language->Code2.size())));
    // A code the table does not know selects "Unspecified".
    const TDvdLanguage* L = DvdLanguageByCode(SelectedCode.toStdString());
    const QString Code = QString::fromUtf8(L->Code2.data(), static_cast<qsizetype>(L->Code2.size()));
    Combo.setCurrentIndex(Combo.findData(Code));
}

namespace {

using K = TProjectTreeModel;

int KindOf(const QModelIndex& Index) { return Index.data(K::NodeKindRole).toInt(); }

// The subtitle file of the title that a subtitle-file row (or one of its stream rows) stands
// for; nullptr when there is none.
TExternal_Subt* SubtitleFileOf(const TProjectTreeModel* M, const QModelIndex& Index) {
    if (!M || !Index.isValid()) return nullptr;
    // The row's Item is checked against the title's subtitle files before indexing.
    const K::TNodeRef R = M->Ref(Index);
    TVideoSegmentstorage* T = M->TitleOf(Index);
    if (!T || R.Item < 0 || R.Item >= T->External_Subts().Count()) return nullptr;
    return &T->External_Subts()[R.Item];
}

// The number inside its file of the stream a subtitle-file stream row stands for.
int StreamNumberOf(const QModelIndex& Index) {
    const auto* M = qobject_cast<const TProjectTreeModel*>(Index.model());
    const TExternal_Subt* F = SubtitleFileOf(M, Index);
    if (!F) return 0;
    const int Sub = M->Ref(Index).Sub;
    // A stream position outside the file's streams yields 0 instead of a source_id.
    return Sub >= 0 && Sub < F->Streams().Count() ? F->Streams()[Sub].source_id : 0;
}

}  // namespace

// Rows of other kinds return early with the base editor, so Open_ is not set for them and
// eventFilter leaves them alone.
QWidget* TProjectTreeDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                            const QModelIndex& Index) const {
    QWidget* E = nullptr;
    switch (KindOf(Index)) {
        case K::NK_TITLE:
        case K::NK_GROUP:
        case K::NK_MENU_ROW: E = new QLineEdit(Parent); break;
        case K::NK_AUDIO: {
            auto* C = new QComboBox(Parent);
            // The same 150-pixel limit is applied again in updateEditorGeometry, after the width
            // is stretched to the column.
            C->setMaximumWidth(150);
            E = C;
            break;
        }
        case K::NK_CHAPTER: E = new TChapterTimeSpinBox(Parent); break;
        case K::NK_DETAILS_STREAM: E = new TStreamDelaySpinBox(Parent); break;
        case K::NK_SUB_FILE_STREAM: {
            auto* F = new TFrame_SetSttFont(Parent);
            F->SetTranslate(Translate);
            F->EditStyles = EditStyles;
            // The title's file, found again whenever the frame needs it.
            const auto* M = qobject_cast<const TProjectTreeModel*>(Index.model());
            // A persistent index follows the row when rows move; once the row is gone it is
            // invalid and SubtitleFileOf returns nullptr.
            const QPersistentModelIndex At = Index;
            F->SetSubtitle([M, At]() -> TExternal_Subt* { return SubtitleFileOf(M, At); }, StreamNumberOf(Index));
            // createEditor is const; the delegate's signals are not.
            auto* Self = const_cast<TProjectTreeDelegate*>(this);
            // Any change in the frame is committed at once and closes the editor.
            connect(F, &TFrame_SetSttFont::Changed, Self, [Self, F] {
                emit Self->commitData(F);
                emit Self->closeEditor(F, QAbstractItemDelegate::NoHint);
            });
            connect(F, &TFrame_SetSttFont::StylesEdited, Self, [Self, At] { emit Self->StylesEdited(At); });
            E = F;
            break;
        }
        default: return QStyledItemDelegate::createEditor(Parent, Option, Index);
    }
    E->setObjectName(QStringLiteral("ProjectTreeEditor"));
    // The latest editor is remembered so that eventFilter can tell it from other widgets.
    Open_ = E;
    OpenIndex_ = Index;
    return E;
}

void TProjectTreeDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
    // For subtitle stream rows this value is a list: the language code first, then the style name.
    const QVariant V = Index.data(Qt::EditRole);
    switch (KindOf(Index)) {
        case K::NK_TITLE:
        case K::NK_GROUP:
        case K::NK_MENU_ROW:
            if (auto* L = qobject_cast<QLineEdit*>(Editor)) L->setText(V.toString());
            return;
        case K::NK_AUDIO:
            if (auto* C = qobject_cast<QComboBox*>(Editor)) FillLanguageCombo(*C, V.toString());
            return;
        case K::NK_CHAPTER:
            if (auto* S = qobject_cast<QSpinBox*>(Editor))
                S->setValue(static_cast<int>(std::max<qlonglong>(V.toLongLong(), TChapterTimeSpinBox::MinSeconds)));
            return;
        case K::NK_DETAILS_STREAM:
            if (auto* S = qobject_cast<QSpinBox*>(Editor)) S->setValue(V.toInt());
            return;
        case K::NK_SUB_FILE_STREAM:
            if (auto* F = qobject_cast<TFrame_SetSttFont*>(Editor)) {
                const QStringList L = V.toStringList();
                // The language once: a repaint of the row while it is edited keeps the choice.
                if (F->Stt_lang->count() == 0) FillLanguageCombo(*F->Stt_lang, L.value(0));
                // A style list that is already filled keeps its current choice; otherwise the
                // stored style name is selected.
                F->FillStyles(F->Stt_Style->count() > 0 ? F->SelectedStyleName() : L.value(1).toStdString());
            }
            return;
        default: QStyledItemDelegate::setEditorData(Editor, Index);
    }
}

void TProjectTreeDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
    switch (KindOf(Index)) {
        case K::NK_TITLE:
        case K::NK_GROUP:
        case K::NK_MENU_ROW:
            if (auto* L = qobject_cast<QLineEdit*>(Editor)) Model->setData(Index, L->text());
            return;
        case K::NK_AUDIO:
            // Nothing chosen: the language stays.
            if (auto* C = qobject_cast<QComboBox*>(Editor); C && C->currentIndex() >= 0)
                Model->setData(Index, C->currentData().toString());
            return;
        case K::NK_CHAPTER:
        case K::NK_DETAILS_STREAM:
            if (auto* S = qobject_cast<QSpinBox*>(Editor)) {
                // Text typed but not yet interpreted is applied first, so the value written is the
                // one on screen.
                S->interpretText();
                Model->setData(Index, static_cast<qlonglong>(S->value()));
            }
            return;
        case K::NK_SUB_FILE_STREAM:
            if (auto* F = qobject_cast<TFrame_SetSttFont*>(Editor)) {
                const QStringList Old = Index.data(Qt::EditRole).toStringList();
                // With no language chosen, the stored language is written back unchanged.
                const QString Language = F->Stt_lang->currentIndex() >= 0 ? F->Stt_lang->currentData().toString()
                                                                          : Old.value(0);
                // The name of the entry at the list's index; empty when there is none.
                Model->setData(Index, QStringList{Language, QString::fromStdString(F->SelectedStyleName())});
            }
            return;
        default: QStyledItemDelegate::setModelData(Editor, Model, Index);
    }
}

bool TProjectTreeDelegate::eventFilter(QObject* Object, QEvent* Event) {
    auto* Editor = qobject_cast<QWidget*>(Object);
    // Only key presses on the current editor, while its row still exists, are handled here.
    if (Event->type() != QEvent::KeyPress || !Editor || Editor != Open_ || !OpenIndex_.isValid())
        return QStyledItemDelegate::eventFilter(Object, Event);
    const auto* Key = static_cast<QKeyEvent*>(Event);
    const QModelIndex Index = OpenIndex_;
    const int Kind = KindOf(Index);
    // After an arrow key, only the spin boxes open an editor again on the next row; the other
    // editors just move the current row.
    const bool Spin = Kind == K::NK_CHAPTER || Kind == K::NK_DETAILS_STREAM;
    const QModelIndex Next = Index.sibling(Index.row() + 1, 0);
    // On the first row Previous is invalid, and past the last row sibling returns an invalid
    // index, so the editor only commits and closes.
    const QModelIndex Previous = Index.row() > 0 ? Index.sibling(Index.row() - 1, 0) : QModelIndex();
    switch (Key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The subtitle lists end their editing on Enter alone.
            if (Kind == K::NK_SUB_FILE_STREAM) break;
            CommitAndMove(Editor, Next, true);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // Arrows with a modifier stay with the editor.
            if (Key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                break;
            if (Kind == K::NK_SUB_FILE_STREAM) break;
            // While a combo's list is open, the arrows move inside that list.
            if (auto* C = qobject_cast<QComboBox*>(Editor); C && C->view() && C->view()->isVisible()) break;
            CommitAndMove(Editor, Key->key() == Qt::Key_Up ? Previous : Next, Spin);
            return true;
        }
        default: break;
    }
    return QStyledItemDelegate::eventFilter(Object, Event);
}

void TProjectTreeDelegate::CommitAndMove(QWidget* Editor, const QModelIndex& Next, bool Open) {
    // An editor's parent is the view's viewport, whose parent is the view itself.
    auto* View = qobject_cast<QAbstractItemView*>(Editor->parentWidget() ? Editor->parentWidget()->parentWidget()
                                                                         : nullptr);
    emit commitData(Editor);
    emit closeEditor(Editor, QAbstractItemDelegate::NoHint);
    if (!View || !Next.isValid()) return;
    // After the editor has gone: the view is out of its editing state then.
    const QPersistentModelIndex To = Next;
    // With View as the context object, the queued call is dropped if the view is destroyed first.
    QTimer::singleShot(0, View, [View, To, Open] {
        if (!To.isValid()) return;
        View->setCurrentIndex(To);
        View->scrollTo(To);
        if (Open) View->edit(To);
    });
}

void TProjectTreeDelegate::updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                                                const QModelIndex& Index) const {
    QStyledItemDelegate::updateEditorGeometry(Editor, Option, Index);
    QRect R = Editor->geometry();
    // From the text's left edge to the right edge of the column.
    R.setRight(Option.rect.right());
    if (KindOf(Index) == K::NK_AUDIO) R.setWidth(std::min(R.width(), 150));
    if (KindOf(Index) == K::NK_SUB_FILE_STREAM) {
        // One pixel up and two taller than the row, and never lower than its lists need (it
        // then covers the top of the next row while it is open).
        R.translate(0, -1);
        // For example, a 20-pixel row gives 22 pixels, unless the frame's size hint asks for more.
        R.setHeight(std::max(R.height() + 2, Editor->sizeHint().height()));
    }
    Editor->setGeometry(R);
}

}  // namespace orv
