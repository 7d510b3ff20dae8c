// Every message box, question and file dialog of the main window goes through TMainPrompts,
// so tests answer them without a real modal window. TQtMainPrompts shows the Qt boxes; in an
// unattended run (automatic conversion that closes at the end) it shows nothing: messages go
// to the standard error and questions are answered No.
#pragma once

#include <string>
#include <vector>

#include <QMessageBox>
#include <QPointer>

class QFileDialog;
class QWidget;

namespace orv {

enum class TPromptIcon { Information, Warning, Error, Critical, Question };

class TMainPrompts {
public:
    virtual ~TMainPrompts() = default;
    // A yes/no box; true for Yes.
    virtual bool Question(const std::string& Caption, const std::string& Text, TPromptIcon Icon) = 0;
    // Closes a question box that is still open, as if No had been answered.
    virtual void CloseQuestion() {}
    // A box with one OK button.
    virtual void Message(const std::string& Caption, const std::string& Text, TPromptIcon Icon) = 0;
    // A box with OK and one more button captioned Button; true when that button closed it.
    virtual bool MessageWithButton(const std::string& Caption, const std::string& Text, TPromptIcon Icon,
                                   const std::string& Button) {
        (void)Button;
        Message(Caption, Text, Icon);
        return false;
    }
    // The open dialog for several files; empty when cancelled. Filter: "desc|pattern|..." pairs.
    virtual std::vector<std::string> OpenFiles(const std::string& Title, const std::string& Filter,
                                               const std::string& Folder) = 0;
    // The save dialog, started in Folder with Name proposed; "" when cancelled. It does not ask
    // before overwriting: the caller asks about the name it really writes.
    virtual std::string SaveFile(const std::string& Title, const std::string& Filter, const std::string& Folder,
                                 const std::string& Name) = 0;
    // The open dialog for one existing file, started in Folder with Name proposed; "" when cancelled.
    virtual std::string OpenFile(const std::string& Title, const std::string& Filter, const std::string& Folder,
                                 const std::string& Name) = 0;
};

// Sets a file dialog up to start in Folder (the nearest folder that exists, so a missing folder's
// name never lands in the name box) with Name in its name box (empty: none) and the filter.
void PrepareFileDialog(QFileDialog& Dialog, const std::string& Filter, const std::string& Folder,
                       const std::string& Name);

class TQtMainPrompts : public TMainPrompts {
public:
    explicit TQtMainPrompts(QWidget* Parent) : Parent_(Parent) {}
    void SetUnattended(bool V) { Unattended_ = V; }
    bool Unattended() const { return Unattended_; }

    bool Question(const std::string& Caption, const std::string& Text, TPromptIcon Icon) override;
    void CloseQuestion() override;
    void Message(const std::string& Caption, const std::string& Text, TPromptIcon Icon) override;
    bool MessageWithButton(const std::string& Caption, const std::string& Text, TPromptIcon Icon,
                           const std::string& Button) override;
    std::vector<std::string> OpenFiles(const std::string& Title, const std::string& Filter,
                                       const std::string& Folder) override;
    std::string SaveFile(const std::string& Title, const std::string& Filter, const std::string& Folder,
                         const std::string& Name) override;
    std::string OpenFile(const std::string& Title, const std::string& Filter, const std::string& Folder,
                         const std::string& Name) override;

private:
    QWidget* Parent_;
    bool Unattended_ = false;
    QPointer<QMessageBox> OpenQuestion_;  // the question box while it is shown
};

}  // namespace orv
