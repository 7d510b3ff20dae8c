// The chapter time dialog: one time field (seconds shown as minutes and seconds, at least
// 15 s; a typed time below that is refused) with OK and Cancel.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;

namespace orv {

class TMinSecSpinEdit;

class TFrm_AddChapter : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_AddChapter(QWidget* Parent = nullptr);

    // Shows the dialog modally with the field at Seconds (raised to 15). True on OK, and
    // Seconds is then the field's value rounded to whole seconds; false leaves it as it was.
    bool Execute(std::int64_t& Seconds);

    TMinSecSpinEdit* sp_chap_position = nullptr;
    QLabel* Lb_AddChapterTitle = nullptr;
    QLabel* Lb_minutes1 = nullptr;
    QPushButton* Bt_Ok = nullptr;
    QPushButton* Bt_Cancel = nullptr;
};

}  // namespace orv
