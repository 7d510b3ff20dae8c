/*
 * Asks whether the update check may go online. The question is a translatable text in TsUpdate,
 * and FormShow translates it and fills in the program's name, at construction and again on every
 * showing. Execute runs the dialog modally and also reports the check box.
 */
#include "ui/dialogs/F_AskForUpdatecheck.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/base/U_Format.h"
#include "ui/widgets/C_LangPack_Widgets.h"
#include "ui/widgets/U_CaptionRoom.h"

namespace orv {

namespace {
constexpr const char* UpdateQuestion = "Do you allow %s to connect to the internet to search for an update?";
}

TFrm_SearchUpdate::TFrm_SearchUpdate(QWidget* Parent) : QDialog(Parent), TsUpdate({UpdateQuestion}) {
    setObjectName("Frm_SearchUpdate");
    setWindowTitle("Check for update");
    TsUpdate.Loaded();
    // The storage object is parented to the dialog, so Qt deletes it along with the dialog.
    new TTextStorageObject("TsUpdate", TsUpdate, this);

    lb_searchupdatetitle = new QLabel(this);
    lb_searchupdatetitle->setObjectName("lb_searchupdatetitle");
    lb_searchupdatetitle->setTextFormat(Qt::PlainText);
    lb_searchupdatetitle->setWordWrap(true);
    BtYes = new QPushButton("Yes", this);
    BtYes->setObjectName("BtYes");
    BtYes->setDefault(true);
    BtNo = new QPushButton("No", this);
    BtNo->setObjectName("BtNo");
    CkDontAsk = new QCheckBox("Do not ask again", this);
    CkDontAsk->setObjectName("CkDontAsk");
    // Escape or closing the window also rejects, so either one counts as No.
    connect(BtYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtNo, &QPushButton::clicked, this, &QDialog::reject);

    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(CkDontAsk);
    Buttons->addStretch(1);
    Buttons->addWidget(BtYes);
    Buttons->addWidget(BtNo);
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(lb_searchupdatetitle);
    Main->addLayout(Buttons);
    Main->setSizeConstraint(QLayout::SetFixedSize);
    KeepCaptionWhole(*this, *Main);
    FormShow();
}

bool TFrm_SearchUpdate::Execute(bool& DontAskAgain) {
    const bool Yes = exec() == QDialog::Accepted;
    // The box is read whatever the answer, so "Do not ask again" with No is reported too.
    DontAskAgain = CkDontAsk->isChecked();
    return Yes;
}

void TFrm_SearchUpdate::FormShow() {
    lb_searchupdatetitle->setText(QString::fromStdString(Format(TsUpdate.Translate(UpdateQuestion), {"Orvandel"})));
}

void TFrm_SearchUpdate::showEvent(QShowEvent* Event) {
    // The label is refilled before each showing, so the question follows the translation in use at
    // that moment.
    FormShow();
    QDialog::showEvent(Event);
}

}  // namespace orv
