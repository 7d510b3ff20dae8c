/*
 * Builds the chapter time dialog: a minutes-and-seconds field that steps by 15 and refuses values
 * below 15, above OK and Cancel. Execute loads the caller's seconds, runs the dialog modally and
 * writes back the rounded value only on OK.
 */
#include "ui/dialogs/F_AddChapter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/base/U_Round.h"
#include "ui/dialogs/U_DialogButtons.h"
#include "ui/widgets/U_MinSecSpinEdit.h"
#include "ui/widgets/U_CaptionRoom.h"

namespace orv {

TFrm_AddChapter::TFrm_AddChapter(QWidget* Parent) : QDialog(Parent) {
    setObjectName("Frm_AddChapter");
    setWindowTitle("Chapter edition");

    Lb_AddChapterTitle = new QLabel("Chapter time", this);
    Lb_AddChapterTitle->setObjectName("Lb_AddChapterTitle");
    sp_chap_position = new TMinSecSpinEdit(this);
    sp_chap_position->setObjectName("sp_chap_position");
    sp_chap_position->setRange(15, 2147483647.0);
    sp_chap_position->setSingleStep(15);
    sp_chap_position->SetRefuseOutOfRange(true);
    sp_chap_position->setValue(15);
    Lb_minutes1 = new QLabel("M:S", this);
    Lb_minutes1->setObjectName("Lb_minutes1");
    Bt_Ok = MakeOkButton(*this);
    Bt_Cancel = MakeCancelButton(*this);

    auto* Field = new QHBoxLayout;
    Field->addWidget(sp_chap_position, 1);
    Field->addWidget(Lb_minutes1);
    auto* Buttons = RightAlignedRow({Bt_Ok, Bt_Cancel});
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(Lb_AddChapterTitle);
    Main->addLayout(Field);
    Main->addLayout(Buttons);
    // With a fixed size constraint the dialog takes its layout's size and cannot be resized.
    Main->setSizeConstraint(QLayout::SetFixedSize);
    KeepCaptionWhole(*this, *Main);
}

bool TFrm_AddChapter::Execute(std::int64_t& Seconds) {
    // A Seconds below the field's minimum shows as 15, so an incoming 0 opens the field at 15.
    sp_chap_position->setValue(static_cast<double>(Seconds));
    sp_chap_position->setFocus();
    // With the text selected, a typed time replaces the shown one.
    sp_chap_position->selectAll();
    if (exec() != QDialog::Accepted) return false;
    // RoundHalfEven rounds ties to even: 90.5 becomes 90 and 91.5 becomes 92.
    Seconds = RoundHalfEven(sp_chap_position->value());
    return true;
}

}  // namespace orv
