// The button row of the small dialogs: a bold default OK button that accepts, a Cancel button
// that rejects, and a row that puts buttons at its right end.
#pragma once

#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace orv {

QPushButton* MakeOkButton(QDialog& Dialog, const char* ObjectName = "Bt_Ok", const char* Caption = "OK");
QPushButton* MakeCancelButton(QDialog& Dialog, const char* ObjectName = "Bt_Cancel");
QHBoxLayout* RightAlignedRow(std::initializer_list<QWidget*> Widgets);

}  // namespace orv
