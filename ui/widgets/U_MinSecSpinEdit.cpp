/*
 * Shows the spin box's number of seconds as minute:second text and reads typed text back, using
 * the two conversions of U_MinSecText. validate decides whether an out-of-range entry is refused
 * or accepted for clamping, and the empty fixup leaves the text as typed.
 */
#include "ui/widgets/U_MinSecSpinEdit.h"

#include <limits>

#include "ui/widgets/U_MinSecText.h"

namespace orv {

TMinSecSpinEdit::TMinSecSpinEdit(QWidget* Parent) : QDoubleSpinBox(Parent) {
    // Values may carry a fraction of a second (a measured duration); the text shows whole seconds.
    setDecimals(6);
    // The upper bound is the largest 32-bit integer, counted in seconds.
    setRange(0, std::numeric_limits<std::int32_t>::max());
    setSingleStep(15);
    setAccelerated(true);
    // When validate returns Intermediate, finishing the edit puts back the previous value.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QString TMinSecSpinEdit::textFromValue(double Value) const {
    return QString::fromStdString(SecondsToMinSecText(Value));
}

double TMinSecSpinEdit::valueFromText(const QString& Text) const {
    return static_cast<double>(MinSecTextToSeconds(Text.toStdString()));
}

QValidator::State TMinSecSpinEdit::validate(QString& Text, int&) const {
    // Without refusal every text is Acceptable, and the spin box brings the parsed value into its
    // range.
    if (!RefuseOutOfRange_) return QValidator::Acceptable;
    const double V = valueFromText(Text);
    return (V < minimum() || V > maximum()) ? QValidator::Intermediate : QValidator::Acceptable;
}

void TMinSecSpinEdit::fixup(QString&) const {}

}  // namespace orv
