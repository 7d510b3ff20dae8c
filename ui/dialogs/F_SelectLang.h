// The DVD language picker: a small modal dialog choosing the language of an audio stream.
#pragma once

#include <QDialog>

#include <string>

#include "engine/dvd/U_IFO_Languages.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orv {

class TFrm_SelectLang : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SelectLang(QWidget* Parent = nullptr);

    // Shows the DVD languages (sorted) with the language of TwoLetterCode selected
    // ("Unspecified" for an empty or unknown code). True when closed with OK; TwoLetterCode
    // is then the chosen language's two-letter code (empty for "Unspecified"), and stays
    // as it was when nothing was selected or on Cancel.
    bool Execute(std::string& TwoLetterCode);

    // The steps of Execute around its modal loop, for tests that drive the form.
    void Prepare(const std::string& TwoLetterCode);
    // The selected language's code into Code (unchanged when none is selected).
    void ReadChoice(std::string& Code) const;

    QLabel* Lb_SelectLang = nullptr;
    QComboBox* cb_languages = nullptr;
    QPushButton* Bt_OK = nullptr;
    QPushButton* Bt_Cancel = nullptr;

private:
    TDvdLanguageList Languages_;
};

// The entry of a language list showing the row of Code (DvdLanguageByCode); the entry of
// row 0 ("Unspecified") for an empty or unknown code; -1 for an empty list.
int DvdLanguageEntryOfCode(const TDvdLanguageList& List, const std::string& Code);

}  // namespace orv
