// The main window's language component "Lng_LangId": its text table "Ts" as a named object,
// the start-up of the first activation (the "-co" reference file, the scan, the saved
// language), the window's handler after each language switch, the current language for
// every form made later (on its making, or else when it is first shown), and the language
// choice list for the options dialog's language page, and Qt's own translation of the
// applied language.
#pragma once

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>

#include "components/C_LangPack.h"

class QAction;
class QWidget;

namespace orv {

class TFrm_TrevantoMain;
class TFrm_Options;
class TQtLangTree;
class TQtTranslation;
class TTextStorageObject;

class TMainLang {
public:
    // Made at the end of the window's construction (its actions and panels exist).
    // ProgramFolder: where the language folder is looked for; empty: the running program's.
    TMainLang(TFrm_TrevantoMain& Window, std::shared_ptr<TRegStore> Store, const std::string& ProgramFolder);
    ~TMainLang();
    TMainLang(const TMainLang&) = delete;
    TMainLang& operator=(const TMainLang&) = delete;

    TLangList& List() { return *List_; }

    // The first activation, before the window's own start-up: "-co" among the window's
    // arguments writes the reference file; then the saved (or the user's) language applies.
    void Activate();
    // After every applied language.
    void LanguageSwitched();

    // A form made after the start-up (a dialog made when needed) gets the current language:
    // the language file applied last is applied to that form alone. Forms that nobody
    // localizes get it when they are first shown. A named part of a form made later (a frame
    // or panel) is given to it the same way, and only the part is walked.
    void Localize(QWidget* Form);

    // A language choice list bound to the component, placed on the dialog's language page.
    void AttachChoice(TFrm_Options& Dialog);
    // The same list for any other host.
    QWidget* MakeChoice(QWidget* Parent);

private:
    class TFormShown;
    void FormShown(QWidget* Form);
    // The text tables inside Form tell the window's setup of a text they do not hold.
    void WatchTables(QWidget* Form);
    QString Mark() const;

    TFrm_TrevantoMain& W_;
    std::unique_ptr<TQtLangTree> Tree_;
    std::unique_ptr<TLangList> List_;
    TTextStorageObject* TsObject_ = nullptr;
    // Actions whose captions language files leave alone: their English captions, which the
    // switch translates through the window's text table.
    std::map<QPointer<QAction>, std::string> ActionTexts_;
    // Languages applied so far, and the file of the last one; a form carries the count it
    // was localized at.
    int Applied_ = 0;
    std::string AppliedFile_;
    std::unique_ptr<QObject> ShowFilter_;
    // Qt's own texts in the applied language.
    std::unique_ptr<TQtTranslation> QtTranslation_;
};

}  // namespace orv
