/*
 * A modal dialog that fills a combo box from the DVD language list and maps the two-letter code in
 * and out by row. Prepare preselects through DvdLanguageEntryOfCode, and after an accepted modal
 * loop ReadChoice takes the code from the chosen row.
 */
#include "ui/dialogs/F_SelectLang.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets/U_CaptionRoom.h"

namespace orv {

// Takes the first entry whose language matches the code's table row; failing that the first entry
// showing table row 0; failing that entry 0.
int DvdLanguageEntryOfCode(const TDvdLanguageList& List, const std::string& Code) {
    const TDvdLanguage* Wanted = DvdLanguageByCode(Code);
    int Unspecified = -1;
    for (std::size_t I = 0; I < List.size(); ++I) {
        if (List[I].Language == Wanted) return static_cast<int>(I);
        if (Unspecified < 0 && List[I].Language == &DvdLanguageTable[0]) Unspecified = static_cast<int>(I);
    }
    if (Unspecified >= 0) return Unspecified;
    return List.empty() ? -1 : 0;
}

TFrm_SelectLang::TFrm_SelectLang(QWidget* Parent) : QDialog(Parent) {
    setObjectName("Frm_SelectLang");
    setWindowTitle("Language selection");
    Lb_SelectLang = new QLabel("Select a Language", this);
    Lb_SelectLang->setObjectName("Lb_SelectLang");
    cb_languages = new QComboBox(this);
    cb_languages->setObjectName("cb_languages");
    cb_languages->setMaxVisibleItems(20);
    Bt_OK = new QPushButton("OK", this);
    Bt_OK->setObjectName("Bt_OK");
    QFont Bold = Bt_OK->font();
    Bold.setBold(true);
    Bt_OK->setFont(Bold);
    Bt_OK->setDefault(true);
    Bt_Cancel = new QPushButton("Cancel", this);
    Bt_Cancel->setObjectName("Bt_Cancel");
    connect(Bt_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Bt_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(Bt_OK);
    Buttons->addWidget(Bt_Cancel);
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(Lb_SelectLang);
    Main->addWidget(cb_languages);
    Main->addLayout(Buttons);
    Main->setSizeConstraint(QLayout::SetFixedSize);
    KeepCaptionWhole(*this, *Main);
}

void TFrm_SelectLang::Prepare(const std::string& TwoLetterCode) {
    FillDvdLanguageList(Languages_, true);
    cb_languages->clear();
    for (const TDvdLanguageListEntry& E : Languages_) cb_languages->addItem(QString::fromStdString(E.Text));
    // On an empty list this is -1, which leaves nothing selected.
    cb_languages->setCurrentIndex(DvdLanguageEntryOfCode(Languages_, TwoLetterCode));
}

void TFrm_SelectLang::ReadChoice(std::string& Code) const {
    const int I = cb_languages->currentIndex();
    // Nothing selected, or a row beyond the list, leaves Code as given.
    if (I < 0 || I >= static_cast<int>(Languages_.size())) return;
    // The entry's own row: looking the text up by name could land on a language whose
    // name begins the same way.
    const TDvdLanguage* L = Languages_[static_cast<std::size_t>(I)].Language;
    // An entry without a language leaves Code unchanged.
    if (L) Code = std::string(L->Code2);
}

bool TFrm_SelectLang::Execute(std::string& TwoLetterCode) {
    // Refilled on every call, so the rows and Languages_ always match by index.
    Prepare(TwoLetterCode);
    cb_languages->setFocus();
    if (exec() != QDialog::Accepted) return false;
    ReadChoice(TwoLetterCode);
    return true;
}

}  // namespace orv
