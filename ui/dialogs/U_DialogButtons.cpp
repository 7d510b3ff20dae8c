/*
 * Builds the small dialogs' buttons: a bold OK button that is the dialog's default and accepts it,
 * a Cancel button that rejects it, and a row that puts the given buttons at its right end.
 */
#include "ui/dialogs/U_DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace orv {

QPushButton* MakeOkButton(QDialog& Dialog, const char* ObjectName, const char* Caption) {
    auto* Ok = new QPushButton(QString::fromUtf8(Caption), &Dialog);
    Ok->setObjectName(QString::fromLatin1(ObjectName));
    QFont Bold = Ok->font();
    Bold.setBold(true);
    Ok->setFont(Bold);
    Ok->setDefault(true);
    QObject::connect(Ok, &QPushButton::clicked, &Dialog, &QDialog::accept);
    return Ok;
}

QPushButton* MakeCancelButton(QDialog& Dialog, const char* ObjectName) {
    auto* Cancel = new QPushButton(QStringLiteral("Cancel"), &Dialog);
    Cancel->setObjectName(QString::fromLatin1(ObjectName));
    QObject::connect(Cancel, &QPushButton::clicked, &Dialog, &QDialog::reject);
    return Cancel;
}

QHBoxLayout* RightAlignedRow(std::initializer_list<QWidget*> Widgets) {
    auto* Row = new QHBoxLayout;
    // The stretch takes the free space first, so the buttons sit at the right in the order given.
    Row->addStretch(1);
    for (QWidget* W : Widgets) Row->addWidget(W);
    return Row;
}

}  // namespace orv
