// The list of user-interface languages: every language file the language pack component
// found, each with its flag; a click switches the program's language at once. The list
// follows every switch the component makes, also those made elsewhere.
#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace orv {

class TLangList;

class TLanguageChoice : public QFrame {
    Q_OBJECT
public:
    explicit TLanguageChoice(QWidget* Parent = nullptr);
    // Gives the component back the switch handler it had before the binding.
    ~TLanguageChoice() override;

    // Binds the language component (not owned; it must outlive the binding): rescans its
    // language files, lists them and installs the list's own switch handler in front of
    // the one installed before, which is still called. Null unbinds and empties the list.
    void SetLanguageList(TLangList* List);
    TLangList* LanguageList() const { return List_; }

    // Called after the user switched the language by a click.
    std::function<void()> OnClick;

    // A click on item Index: switches the language (hourglass cursor meanwhile).
    void ItemClick(int Index);

    QLabel* lb_caption = nullptr;
    QFrame* bv_line = nullptr;
    QListWidget* lb_languages = nullptr;

private:
    void AfterSwitch(TLangList& Sender);
    void Unbind();

    TLangList* List_ = nullptr;
    std::function<void(TLangList&)> Previous_;
};

}  // namespace orv
