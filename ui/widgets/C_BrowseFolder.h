// The folder browser: shows a folder-selection dialog (Qt's own file dialog in directory mode,
// with a title above it and a status line below), lets its owner react while the user moves
// through folders, and returns the chosen folder.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class QPushButton;

namespace orv {

// The dialog's options. Each stands for the option bits of the same name (BrowseFlagBits).
enum TBROWSEFLAG : std::uint8_t {
    BF_BROWSEFORCOMPUTER,
    BF_BROWSEFORPRINTER,
    BF_BROWSEINCLUDEFILES,
    BF_BROWSEINCLUDEURLS,
    BF_DONTGOBELOWDOMAIN,
    BF_EDITBOX,
    BF_NEWDIALOGSTYLE,
    BF_NONEWFOLDERBUTTON,
    BF_RETURNFSANCESTORS,
    BF_RETURNONLYFSDIRS,
    BF_SHAREABLE,
    BF_STATUSTEXT,
    BF_UAHINT,
    BF_USENEWUI,
    BF_VALIDATE,
};
using TBROWSEFLAGS = std::set<TBROWSEFLAG>;

// The option bits of one flag, and the option word of a set (the OR of its flags' bits).
std::uint32_t BrowseFlagBits(TBROWSEFLAG Flag);
std::uint32_t BrowseOptionWord(const TBROWSEFLAGS& Flags);

class TBrowseFolder : public QObject {
    Q_OBJECT
public:
    using TSelChangeEvent = std::function<void(TBrowseFolder& Sender, std::string& StatusText)>;
    using TEnableOkEvent = std::function<void(TBrowseFolder& Sender, bool& EnableOk)>;
    using TValidateFailedEvent =
        std::function<void(TBrowseFolder& Sender, const std::string& WrongText, bool& KeepDialog)>;

    explicit TBrowseFolder(QObject* Owner = nullptr);
    ~TBrowseFolder() override;

    // Text shown above the folders.
    std::string Title;
    // Flags of the dialog; [BF_RETURNONLYFSDIRS, BF_STATUSTEXT] at creation. Of the others,
    // BF_EDITBOX shows the edit box for a typed name, BF_VALIDATE lets OnValidateFailed judge
    // a typed name that is no folder, BF_STATUSTEXT shows the status line,
    // BF_BROWSEINCLUDEFILES lists files too, BF_NEWDIALOGSTYLE (or BF_USENEWUI) shows the new
    // folder button unless BF_NONEWFOLDERBUTTON; the rest change nothing here.
    TBROWSEFLAGS Flags;

    // The folder selected first; after a successful Execute the chosen folder; kept up to date
    // while the user moves. Setting it while the dialog is open moves the selection.
    const std::string& Path() const { return Path_; }
    void SetPath(const std::string& Path);
    // The status line (shown with BF_STATUSTEXT); set while open, it replaces the line.
    const std::string& Status() const { return Status_; }
    void SetStatus(const std::string& Status);
    // The dialog's window title; empty keeps the dialog's own. Set while open, it retitles it.
    const std::string& Caption() const { return Caption_; }
    void SetCaption(const std::string& Caption);

    // Once the dialog has opened: may change the first status text.
    TSelChangeEvent OnSelInit;
    // After each change of selection, with the Status property's own value: the status line
    // changes only when the handler calls SetStatus.
    TSelChangeEvent OnSelChange;
    // After each change of selection: whether the OK button is enabled.
    TEnableOkEvent OnEnableOk;
    // A typed name that is no folder (with BF_VALIDATE): KeepDialog false closes the dialog
    // (as cancelled).
    TValidateFailedEvent OnValidateFailed;

    // Shows the dialog modally over the active window; true when a folder was chosen (Path
    // then holds it). False when cancelled: Path holds the last folder selected.
    bool Execute();

    // The open dialog (nullptr when closed), and whether it has been set up (from its
    // initialisation until Execute returns).
    QDialog* Dialog() const { return Dialog_; }
    bool Initialized() const { return Initialized_; }
    // Parts of the open dialog, for tests (nullptr when closed).
    QFileDialog* Folders() const { return Folders_; }
    QLabel* StatusLine() const { return StatusLine_; }
    QPushButton* OkButton() const;

private:
    void Initialize();
    void SelectionChanged(const QString& Selected);
    void ApplyOkEnabled();
    // The dialog's accept: false keeps it open.
    bool AcceptChoice(QString& Chosen);

    std::string Path_, Status_, Caption_;
    std::string Chosen_;
    QPointer<QDialog> Dialog_;
    QPointer<QFileDialog> Folders_;
    QPointer<QLabel> StatusLine_;
    bool Initialized_ = false;
    bool OkEnabled_ = true;

    friend class TBrowseFolderFiles;
};

}  // namespace orv
