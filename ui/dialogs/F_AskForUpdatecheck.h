// The question that allows the automatic update check: Yes or No, and "Do not ask again".
#pragma once

#include <QDialog>

#include "components/C_TextStorage.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace orv {

class TFrm_SearchUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SearchUpdate(QWidget* Parent = nullptr);

    // Asks modally. True when the user allows the check (Yes); DontAskAgain is the check
    // box's state whatever the answer (the caller stores it in
    // Gen_BypassPromptForUpdateDialog and saves the settings).
    bool Execute(bool& DontAskAgain);

    // Sets the question text (on every showing).
    void FormShow();

    QLabel* lb_searchupdatetitle = nullptr;
    QPushButton* BtYes = nullptr;
    QPushButton* BtNo = nullptr;
    QCheckBox* CkDontAsk = nullptr;
    TTextStorage TsUpdate;

protected:
    void showEvent(QShowEvent* Event) override;
};

}  // namespace orv
