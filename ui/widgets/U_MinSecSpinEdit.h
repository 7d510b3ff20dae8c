// A spin field whose value is a number of seconds and whose text is minutes, a colon and
// seconds (see U_MinSecText.h). Up and Down step by the single step (15 s by default), Page
// Up and Page Down by ten steps; Return commits the typed text and passes on to the
// dialog's default button. A typed value outside the range is either clamped into it or,
// with RefuseOutOfRange, refused: the field keeps its previous value.
#pragma once

#include <QDoubleSpinBox>

namespace orv {

class TMinSecSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TMinSecSpinEdit(QWidget* Parent = nullptr);

    void SetRefuseOutOfRange(bool Refuse) { RefuseOutOfRange_ = Refuse; }
    bool RefuseOutOfRange() const { return RefuseOutOfRange_; }

    QString textFromValue(double Value) const override;
    double valueFromText(const QString& Text) const override;
    QValidator::State validate(QString& Text, int& Pos) const override;
    void fixup(QString& Text) const override;

private:
    bool RefuseOutOfRange_ = false;
};

}  // namespace orv
