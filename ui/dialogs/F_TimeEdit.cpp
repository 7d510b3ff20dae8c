/*
 * A modal dialog that edits a time in whole seconds: Execute loads the label and the value, runs
 * the modal loop, and writes the rounded field value back only on OK.
 */
#include "ui/dialogs/F_TimeEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/base/U_Round.h"
#include "ui/dialogs/U_DialogButtons.h"
#include "ui/widgets/U_MinSecSpinEdit.h"
#include "ui/widgets/U_CaptionRoom.h"

namespace orv {

TFrm_TimeEdit::TFrm_TimeEdit(QWidget* Parent) : QDialog(Parent) {
    setObjectName("Frm_TimeEdit");
    setWindowTitle("Chapter time");

    Lb_TimeEditLabel = new QLabel("###", this);
    Lb_TimeEditLabel->setObjectName("Lb_TimeEditLabel");
    sp_chap_position = new TMinSecSpinEdit(this);
    sp_chap_position->setObjectName("sp_chap_position");
    sp_chap_position->setSingleStep(15);
    Lb_minutes1 = new QLabel("M:S", this);
    Lb_minutes1->setObjectName("Lb_minutes1");
    Bt_Ok = MakeOkButton(*this);
    Bt_Cancel = MakeCancelButton(*this);

    auto* Field = new QHBoxLayout;
    Field->addWidget(sp_chap_position, 1);
    Field->addWidget(Lb_minutes1);
    auto* Buttons = RightAlignedRow({Bt_Ok, Bt_Cancel});
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(Lb_TimeEditLabel);
    Main->addLayout(Field);
    Main->addLayout(Buttons);
    Main->setSizeConstraint(QLayout::SetFixedSize);
    KeepCaptionWhole(*this, *Main);
}

bool TFrm_TimeEdit::Execute(const std::string& Label, std::int64_t& Seconds) {
    Lb_TimeEditLabel->setText(QString::fromStdString(Label));
    sp_chap_position->setValue(static_cast<double>(Seconds));
    sp_chap_position->setFocus();
    // Selected so that typing replaces the old time at once.
    sp_chap_position->selectAll();
    if (exec() != QDialog::Accepted) return false;
    // Half-even rounding: 62.5 becomes 62 and 63.5 becomes 64. On Cancel, Seconds keeps its old
    // value.
    Seconds = RoundHalfEven(sp_chap_position->value());
    return true;
}

}  // namespace orv
