// A time entry form: a label, one time field (seconds shown as minutes and seconds, no
// limit but never negative) with OK and Cancel.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace orv {

class TMinSecSpinEdit;

class TFrm_TimeEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_TimeEdit(QWidget* Parent = nullptr);

    // Shows the dialog modally with Label above the field and the field at Seconds. True on
    // OK, and Seconds is then the field's value rounded to whole seconds.
    bool Execute(const std::string& Label, std::int64_t& Seconds);

    QLabel* Lb_TimeEditLabel = nullptr;
    TMinSecSpinEdit* sp_chap_position = nullptr;
    QLabel* Lb_minutes1 = nullptr;
    QPushButton* Bt_Ok = nullptr;
    QPushButton* Bt_Cancel = nullptr;
};

}  // namespace orv
