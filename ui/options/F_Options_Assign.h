// Copies an object's published properties into a form and back, matching by name without
// regard to case: first a published property of the form object (its own table), then a
// control of the form (its object name). The settings and the options dialog meet only
// through these names.
//
// Controls by property kind:
//   Boolean            a checkable button's check state, or a list's entry (0 false, 1 true)
//   Integer, Char,     a list's entry index, a spin box's value, or an edit's decimal text
//   Enumeration        (a check box for the two Boolean names)
//   Int64, strings     a list box's item with that text (selected; the value is kept when
//                      nothing is selected), an edit's text, a label's text
//   Object             only through a form property (fonts, style lists: contents copied)
// A property that matches nothing is left alone; so is one whose control cannot show it.
#pragma once

#include <QString>

#include <string_view>

class QWidget;

namespace orv {

class TPropertyTable;

// The form (the dialog) and, when it has one, its object and property table.
struct TFormBinding {
    QWidget* Form = nullptr;
    const TPropertyTable* Table = nullptr;
    void* Object = nullptr;
};

// The form itself or a widget below it named Name, without regard to case; the first
// found wins. Qt's own inner widgets ("qt_...") are never matched.
QWidget* FindFormControl(QWidget& Form, std::string_view Name);

// Object's properties (Table) into the form.
void AssignPropertiesToForm(const void* Object, const TPropertyTable& Table, const TFormBinding& Form);
// The form into Object's properties, through their setters (so their clamps apply).
void AssignPropertiesFromForm(void* Object, const TPropertyTable& Table, const TFormBinding& Form);

}  // namespace orv
