// The list of user-interface languages: every language file the language pack component
// found, each with its flag; a click switches the program's language at once. The list
// follows every switch the component makes, also those made elsewhere.
#pragma once

#include <QFrame>

#include <functional>
#include <memory>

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
    // After every switch of the bound component: selects its language, calls the handler
    // installed before, and shows the language's name.
    void AfterLanguageSwitchHandler(TLangList& Sender);

    QLabel* lb_caption = nullptr;
    QFrame* bv_line = nullptr;
    QListWidget* lb_languages = nullptr;

    // The link between the component's handler and the list: the handler installed before
    // the binding, and the list while it lives. A handler that outlives its list (another
    // handler was installed after it) passes every switch on to the earlier one.
    struct TLink {
        TLanguageChoice* Owner = nullptr;
        std::function<void(TLangList&)> Previous;
    };

private:
    void Unbind();

    TLangList* List_ = nullptr;
    std::shared_ptr<TLink> Link_;
};

}  // namespace orv
