/*
 * A folder browser: a non-native QFileDialog embedded in an outer dialog, with a title line and a
 * status line. Execute builds both dialogs, keeps pointers to them for the length of the call and
 * runs the modal loop. Initialize runs once the loop has started, calling OnSelInit and moving to
 * the starting path. Every selection change goes through SelectionChanged, which tracks the path
 * and asks OnEnableOk and OnSelChange. The embedded dialog's accept asks AcceptChoice, which picks
 * the folder or runs the validation callback.
 */
#include "ui/widgets/C_BrowseFolder.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/widgets/U_QtText.h"

namespace orv {

// Each flag is mapped to its bit in the option word. BF_USENEWUI gives 0x50, the bits of
// BF_NEWDIALOGSTYLE and BF_EDITBOX together, and a value outside the switch gives 0.
std::uint32_t BrowseFlagBits(TBROWSEFLAG Flag) {
    switch (Flag) {
        case BF_BROWSEFORCOMPUTER: return 0x1000;
        case BF_BROWSEFORPRINTER: return 0x2000;
        case BF_BROWSEINCLUDEFILES: return 0x4000;
        case BF_BROWSEINCLUDEURLS: return 0x80;
        case BF_DONTGOBELOWDOMAIN: return 0x2;
        case BF_EDITBOX: return 0x10;
        case BF_NEWDIALOGSTYLE: return 0x40;
        case BF_NONEWFOLDERBUTTON: return 0x200;
        case BF_RETURNFSANCESTORS: return 0x8;
        case BF_RETURNONLYFSDIRS: return 0x1;
        case BF_SHAREABLE: return 0x8000;
        case BF_STATUSTEXT: return 0x4;
        case BF_UAHINT: return 0x100;
        case BF_USENEWUI: return 0x50;
        case BF_VALIDATE: return 0x20;
    }
    return 0;
}

std::uint32_t BrowseOptionWord(const TBROWSEFLAGS& Flags) {
    std::uint32_t Word = 0;
    // The bits are ORed, so a flag present twice counts once.
    for (TBROWSEFLAG F : Flags) Word |= BrowseFlagBits(F);
    return Word;
}

// The file dialog inside the browser: its accept asks the browser first.
class TBrowseFolderFiles : public QFileDialog {
public:
    TBrowseFolderFiles(TBrowseFolder& Owner, QWidget* Parent) : QFileDialog(Parent), Owner_(Owner) {}
    // When AcceptChoice refuses, the dialog stays open. Chosen_ is stored before QDialog::accept,
    // so the finished signal that closes the outer dialog already finds it. Calling
    // QDialog::accept directly skips QFileDialog's own accept checks.
    void accept() override {
        QString Chosen;
        if (!Owner_.AcceptChoice(Chosen)) return;
        Owner_.Chosen_ = Chosen.toStdString();
        QDialog::accept();
    }

private:
    TBrowseFolder& Owner_;
};

// By default only file-system folders are returned and the status line is shown.
TBrowseFolder::TBrowseFolder(QObject* Owner) : QObject(Owner), Flags{BF_RETURNONLYFSDIRS, BF_STATUSTEXT} {}

TBrowseFolder::~TBrowseFolder() = default;

// Before Execute the path is only stored. While the dialog is open the view also moves there, and
// once initialised SelectionChanged replaces Path_ with its cleaned absolute form.
void TBrowseFolder::SetPath(const std::string& Path) {
    Path_ = Path;
    if (!Folders_) return;
    Folders_->setDirectory(Q(Path));
    SelectionChanged(Q(Path));
}

void TBrowseFolder::SetStatus(const std::string& Status) {
    Status_ = Status;
    if (StatusLine_) StatusLine_->setText(Q(Status));
}

void TBrowseFolder::SetCaption(const std::string& Caption) {
    Caption_ = Caption;
    // An empty caption is stored but leaves the title unchanged.
    if (Dialog_ && !Caption.empty()) Dialog_->setWindowTitle(Q(Caption));
}

// The accept button is looked up inside the non-native dialog's child named "buttonBox"; the
// result is nullptr when there is no dialog or no such child.
QPushButton* TBrowseFolder::OkButton() const {
    if (!Folders_) return nullptr;
    auto* Box = Folders_->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!Box) return nullptr;
    for (QAbstractButton* B : Box->buttons())
        if (Box->buttonRole(B) == QDialogButtonBox::AcceptRole) return qobject_cast<QPushButton*>(B);
    return nullptr;
}

bool TBrowseFolder::Execute() {
    // Each call starts with OK enabled and no choice.
    Initialized_ = false;
    OkEnabled_ = true;
    Chosen_.clear();

    // The outer dialog lives on the stack and owns every widget built here, so the stored pointers
    // are cleared once exec returns.
    QDialog Outer(QApplication::activeWindow());
    auto* Layout = new QVBoxLayout(&Outer);
    auto* TitleLine = new QLabel(Q(Title), &Outer);
    TitleLine->setObjectName(QStringLiteral("BrowseTitle"));
    TitleLine->setWordWrap(true);
    TitleLine->setVisible(!Title.empty());
    Layout->addWidget(TitleLine);

    auto* Files = new TBrowseFolderFiles(*this, &Outer);
    // Qt::Widget makes the file dialog a child widget inside the outer dialog rather than a window
    // of its own.
    Files->setWindowFlags(Qt::Widget);
    Files->setOption(QFileDialog::DontUseNativeDialog, true);
    Files->setFileMode(QFileDialog::Directory);
    Files->setOption(QFileDialog::ShowDirsOnly, !Flags.count(BF_BROWSEINCLUDEFILES));
    Files->setSizeGripEnabled(false);
    Layout->addWidget(Files);
    // The edit box for a typed name and the new-folder button only when asked for.
    if (!Flags.count(BF_EDITBOX) && !Flags.count(BF_USENEWUI)) {
        if (auto* Edit = Files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) Edit->hide();
        if (auto* Label = Files->findChild<QLabel*>(QStringLiteral("fileNameLabel"))) Label->hide();
    }
    const bool NewStyle = Flags.count(BF_NEWDIALOGSTYLE) || Flags.count(BF_USENEWUI);
    // The new-folder button stays only with the new dialog style and without BF_NONEWFOLDERBUTTON.
    if (!NewStyle || Flags.count(BF_NONEWFOLDERBUTTON))
        if (auto* New = Files->findChild<QWidget*>(QStringLiteral("newFolderButton"))) New->hide();

    auto* StatusLine = new QLabel(&Outer);
    StatusLine->setObjectName(QStringLiteral("BrowseStatus"));
    StatusLine->setWordWrap(true);
    StatusLine->setVisible(Flags.count(BF_STATUSTEXT) > 0);
    Layout->addWidget(StatusLine);

    const QString OwnTitle = Files->windowTitle();
    // The file dialog's own title is used when it has one, else a fixed one; a non-empty Caption_
    // replaces it in Initialize.
    Outer.setWindowTitle(OwnTitle.isEmpty() ? QStringLiteral("Browse for Folder") : OwnTitle);
    Dialog_ = &Outer;
    Folders_ = Files;
    StatusLine_ = StatusLine;

    connect(Files, &QFileDialog::currentChanged, this, [this](const QString& P) { SelectionChanged(P); });
    connect(Files, &QFileDialog::directoryEntered, this, [this](const QString& P) { SelectionChanged(P); });
    if (auto* Edit = Files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(Edit, &QLineEdit::textChanged, this, [this] { ApplyOkEnabled(); });
    // When the file dialog finishes, by accept or reject, the outer dialog closes with the same
    // result.
    connect(Files, &QDialog::finished, &Outer, [&Outer](int Result) { Outer.done(Result); });

    // Set up once the dialog is open and its event loop runs.
    QTimer::singleShot(0, &Outer, [this] { Initialize(); });
    const int Result = Outer.exec();

    Dialog_ = nullptr;
    Folders_ = nullptr;
    StatusLine_ = nullptr;
    Initialized_ = false;
    // Cancel, or an accept without a choice, returns false; only an accepted choice is written to
    // Path_.
    if (Result != QDialog::Accepted || Chosen_.empty()) return false;
    Path_ = Chosen_;
    return true;
}

void TBrowseFolder::Initialize() {
    // This runs only once per Execute, and not at all once the dialog is gone.
    if (!Dialog_ || Initialized_) return;
    std::string First = Status_;
    if (OnSelInit) {
        try {
            // The callback may change the first status text; exceptions it throws are swallowed so
            // the dialog still opens.
            OnSelInit(*this, First);
        } catch (...) {
        }
    }
    if (StatusLine_) StatusLine_->setText(Q(First));
    if (!Caption_.empty()) Dialog_->setWindowTitle(Q(Caption_));
    if (!Path_.empty()) {
        Folders_->setDirectory(Q(Path_));
        // Initialized_ is still false here, so this call runs the callbacks but leaves Path_ as
        // the caller gave it.
        SelectionChanged(Q(Path_));
    }
    Initialized_ = true;
}

void TBrowseFolder::SelectionChanged(const QString& Selected) {
    if (!Folders_) return;
    // Path_ follows the selection only after initialisation; the cleaning turns "/a/b/../c" into
    // "/a/c".
    if (Initialized_ && !Selected.isEmpty()) Path_ = QDir::cleanPath(QFileInfo(Selected).absoluteFilePath()).toStdString();
    if (OnEnableOk) {
        bool Enable = true;
        bool Answered = false;
        try {
            OnEnableOk(*this, Enable);
            Answered = true;
        } catch (...) {
        }
        // OkEnabled_ changes only when the callback returns normally; a throw keeps the previous
        // state.
        if (Answered) {
            OkEnabled_ = Enable;
            ApplyOkEnabled();
        }
    }
    if (OnSelChange) {
        // The property's own value: the line changes only through SetStatus.
        try {
            OnSelChange(*this, Status_);
        } catch (...) {
        }
    }
}

void TBrowseFolder::ApplyOkEnabled() {
    if (QPushButton* Ok = OkButton()) Ok->setEnabled(OkEnabled_);
    // The file dialog updates its button on its own after a change; ours comes after it.
    QTimer::singleShot(0, this, [this] {
        if (QPushButton* Ok = OkButton()) Ok->setEnabled(OkEnabled_);
    });
}

bool TBrowseFolder::AcceptChoice(QString& Chosen) {
    // While OK is disabled, an accept by other means, such as Enter, is refused too.
    if (!OkEnabled_ || !Folders_) return false;
    const QString Selected = Folders_->selectedFiles().value(0);
    const QFileInfo Info(Selected);
    // An existing selected folder is accepted straight away.
    if (!Selected.isEmpty() && Info.isDir()) {
        Chosen = QDir::cleanPath(Info.absoluteFilePath());
        return true;
    }
    // A typed name (or a file) that is no folder.
    if (Flags.count(BF_VALIDATE)) {
        const auto* Edit = Folders_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString Typed = Edit && !Edit->text().isEmpty() ? Edit->text() : Selected;
        bool Keep = true;
        if (OnValidateFailed) {
            try {
                OnValidateFailed(*this, Typed.toStdString(), Keep);
            } catch (...) {
            }
        }
        // Keep false closes the dialog by rejecting it after this accept has returned; the
        // captured pointer is checked first, so a dialog that is gone by then is skipped.
        if (!Keep) QTimer::singleShot(0, Folders_.data(), [F = Folders_] {
            if (F) F->reject();
        });
        return false;
    }
    // Without validation the folder selected last is the choice.
    const QFileInfo Last(Q(Path_));
    // The last selected path must be non-empty and an existing folder.
    if (Path_.empty() || !Last.isDir()) return false;
    Chosen = QDir::cleanPath(Last.absoluteFilePath());
    return true;
}

}  // namespace orv
