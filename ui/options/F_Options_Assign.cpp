/*
 * Copies values between an object's property table and a form, in either direction. For each
 * property of the object's table, a form property of the same name takes precedence, and the value
 * then passes property to property. Otherwise a control found by case-insensitive object name
 * receives or supplies the value according to the property kind. Only compatible kinds are copied;
 * anything unmatched or unreadable is skipped, leaving the target's value as it was. Both
 * directions walk the object's table, so form properties without a counterpart there are never
 * touched.
 */
#include "ui/options/F_Options_Assign.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QWidget>

#include <optional>
#include <typeindex>

#include "engine/project/U_PublishedProperties.h"
#include "engine/subtitles/U_SttBase.h"
#include "platform/TextFont.h"

namespace orv {

namespace {

// Every ordinal kind travels as one int64 through GetOrdinal and SetOrdinal. Any pair of them is
// therefore compatible, for example a settings Char feeding the dialog's Char property.
bool IsOrdinalKind(TPropertyKind K) {
    switch (K) {
        case TPropertyKind::Boolean:
        case TPropertyKind::Integer:
        case TPropertyKind::Char:
        case TPropertyKind::Int64:
        case TPropertyKind::Enumeration:
        case TPropertyKind::Color:
        case TPropertyKind::ColorWord:
        case TPropertyKind::Charset:
        case TPropertyKind::Set:
            return true;
        default:
            return false;
    }
}

bool IsStringKind(TPropertyKind K) { return K == TPropertyKind::AnsiString || K == TPropertyKind::WideString; }

// Copies the contents of one owned object into another of the same class.
void CopyObject(const TPublishedProperty& From, void* FromObject, const TPublishedProperty& To, void* ToObject) {
    // Properties of different object types are skipped, as are null objects and an object copied
    // onto itself. Only TTextFont (plain assignment) and TTypeSettingList (its Assign) are copied;
    // any other object type is left untouched.
    if (From.ObjectType != To.ObjectType) return;
    void* Src = From.GetObject(FromObject);
    void* Dst = To.GetObject(ToObject);
    if (!Src || !Dst || Src == Dst) return;
    if (From.ObjectType == typeid(TTextFont))
        *static_cast<TTextFont*>(Dst) = *static_cast<const TTextFont*>(Src);
    else if (From.ObjectType == typeid(TTypeSettingList))
        static_cast<TTypeSettingList*>(Dst)->Assign(*static_cast<const TTypeSettingList*>(Src));
}

// Between two properties of matching kinds (the form's may be of another ordinal kind).
void CopyProperty(const TPublishedProperty& From, void* FromObject, const TPublishedProperty& To, void* ToObject) {
    // Mismatched kinds copy nothing. For example, a Float paired with an Integer is skipped rather
    // than converted.
    if (IsOrdinalKind(From.Kind) && IsOrdinalKind(To.Kind))
        To.SetOrdinal(ToObject, From.GetOrdinal(FromObject));
    else if (IsStringKind(From.Kind) && IsStringKind(To.Kind))
        To.SetString(ToObject, From.GetString(FromObject));
    else if (From.Kind == TPropertyKind::Float && To.Kind == TPropertyKind::Float)
        To.SetFloat(ToObject, From.GetFloat(FromObject));
    else if (From.Kind == TPropertyKind::Object && To.Kind == TPropertyKind::Object)
        CopyObject(From, FromObject, To, ToObject);
}

// Int64 values are shown as decimal text so an edit can show the full value; the ordinal route
// would narrow them to int for a spin box.
bool ShownAsText(TPropertyKind K) { return IsStringKind(K) || K == TPropertyKind::Int64; }

// A nonzero value checks a checkable button. For a combo, an out-of-range value clears the
// selection instead of clamping: 5 with three entries shows no entry. Spin boxes receive the value
// narrowed to int and clamp it to their own range. Other widgets, including plain buttons, are
// ignored.
void OrdinalToControl(QWidget* C, std::int64_t V) {
    if (auto* B = qobject_cast<QAbstractButton*>(C); B && B->isCheckable()) {
        B->setChecked(V != 0);
    } else if (auto* L = qobject_cast<QComboBox*>(C)) {
        L->setCurrentIndex(V >= 0 && V < L->count() ? static_cast<int>(V) : -1);
    } else if (auto* S = qobject_cast<QSpinBox*>(C)) {
        S->setValue(static_cast<int>(V));
    } else if (auto* D = qobject_cast<QDoubleSpinBox*>(C)) {
        D->setValue(static_cast<double>(V));
    } else if (auto* E = qobject_cast<QLineEdit*>(C)) {
        E->setText(QString::number(V));
    }
}

// An empty result means the caller leaves the property unchanged: a combo with no entry selected,
// or a widget of another type. An edit whose text is not a 32-bit integer reads as 0, not as
// empty. A double spin box truncates toward zero, so 2.9 reads as 2.
std::optional<std::int64_t> OrdinalFromControl(QWidget* C) {
    if (auto* B = qobject_cast<QAbstractButton*>(C); B && B->isCheckable()) return B->isChecked() ? 1 : 0;
    if (auto* L = qobject_cast<QComboBox*>(C)) {
        if (L->currentIndex() < 0) return std::nullopt;
        return L->currentIndex();
    }
    if (auto* S = qobject_cast<QSpinBox*>(C)) return S->value();
    if (auto* D = qobject_cast<QDoubleSpinBox*>(C)) return static_cast<std::int64_t>(D->value());
    if (auto* E = qobject_cast<QLineEdit*>(C)) return ParseInt32(E->text().toStdString()).value_or(0);
    return std::nullopt;
}

// The list's selection is cleared first. Text that names no item, or empty text, leaves nothing
// selected, and TextFromControl reads that as "keep the stored value".
void TextToControl(QWidget* C, const QString& Text) {
    if (auto* List = qobject_cast<QListWidget*>(C)) {
        List->clearSelection();
        List->setCurrentItem(nullptr);
        if (Text.isEmpty()) return;
        const QList<QListWidgetItem*> Found = List->findItems(Text, Qt::MatchExactly);
        if (!Found.isEmpty()) List->setCurrentItem(Found.front());
    } else if (auto* E = qobject_cast<QLineEdit*>(C)) {
        E->setText(Text);
    } else if (auto* L = qobject_cast<QLabel*>(C)) {
        L->setText(Text);
    }
}

std::optional<QString> TextFromControl(QWidget* C) {
    if (auto* List = qobject_cast<QListWidget*>(C)) {
        // Nothing selected (the stored name is not among the items): the value is kept.
        const QList<QListWidgetItem*> Sel = List->selectedItems();
        if (Sel.isEmpty()) return std::nullopt;
        return Sel.front()->text();
    }
    if (auto* E = qobject_cast<QLineEdit*>(C)) return E->text();
    if (auto* L = qobject_cast<QLabel*>(C)) return L->text();
    return std::nullopt;
}

// The form's table is searched only when the binding has both a table and an object. A bare form
// goes straight to its controls.
const TPublishedProperty* FormProperty(const TFormBinding& Form, const std::string& Name) {
    return (Form.Table && Form.Object) ? Form.Table->Find(Name) : nullptr;
}

}  // namespace

// An empty name returns at once, so unnamed widgets can never match. The form's own name is
// checked before its descendants; findChildren searches them recursively.
QWidget* FindFormControl(QWidget& Form, std::string_view Name) {
    const QString Wanted = QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size()));
    if (Wanted.isEmpty()) return nullptr;
    if (Form.objectName().compare(Wanted, Qt::CaseInsensitive) == 0) return &Form;
    for (QWidget* W : Form.findChildren<QWidget*>()) {
        const QString N = W->objectName();
        if (N.startsWith("qt_")) continue;
        if (N.compare(Wanted, Qt::CaseInsensitive) == 0) return W;
    }
    return nullptr;
}

void AssignPropertiesToForm(const void* Object, const TPropertyTable& Table, const TFormBinding& Form) {
    void* Source = const_cast<void*>(Object);  // only objects are reached through it, and only read
    for (const TPublishedProperty& P : Table.Properties) {
        if (const TPublishedProperty* D = FormProperty(Form, P.Name)) {
            CopyProperty(P, Source, *D, Form.Object);
            continue;
        }
        QWidget* C = Form.Form ? FindFormControl(*Form.Form, P.Name) : nullptr;
        if (!C) continue;
        // Int64 properties are written as decimal text, for example 300000 as "300000".
        // Integer-like kinds go through OrdinalToControl, and any other kind with no form property
        // is skipped.
        if (ShownAsText(P.Kind)) {
            const std::string Text =
                P.Kind == TPropertyKind::Int64 ? std::to_string(P.GetOrdinal(Object)) : P.GetString(Object);
            TextToControl(C, QString::fromStdString(Text));
        } else if (IsOrdinalKind(P.Kind)) {
            OrdinalToControl(C, P.GetOrdinal(Object));
        }
    }
}

void AssignPropertiesFromForm(void* Object, const TPropertyTable& Table, const TFormBinding& Form) {
    for (const TPublishedProperty& P : Table.Properties) {
        // This mirrors AssignPropertiesToForm with source and destination swapped, so a form
        // property again hides any control of that name.
        if (const TPublishedProperty* D = FormProperty(Form, P.Name)) {
            CopyProperty(*D, Form.Object, P, Object);
            continue;
        }
        QWidget* C = Form.Form ? FindFormControl(*Form.Form, P.Name) : nullptr;
        if (!C) continue;
        // Int64 text is trimmed and must parse completely, or the value is kept. String kinds take
        // the text as it stands, including empty text.
        if (ShownAsText(P.Kind)) {
            const std::optional<QString> Text = TextFromControl(C);
            if (!Text) continue;
            if (P.Kind == TPropertyKind::Int64) {
                if (auto V = ParseInt64(Text->trimmed().toStdString())) P.SetOrdinal(Object, *V);
            } else {
                P.SetString(Object, Text->toStdString());
            }
        } else if (IsOrdinalKind(P.Kind)) {
            if (auto V = OrdinalFromControl(C)) {
                // An entry index beyond the enumeration's names would be no value of it.
                if (P.Kind == TPropertyKind::Enumeration && (*V < 0 || *V >= static_cast<std::int64_t>(P.Names.size())))
                    continue;
                P.SetOrdinal(Object, *V);
            }
        }
    }
}

}  // namespace orv
