/*
 * Implements the main window's prompts with Qt: each box or file dialog is built on the stack,
 * shown modally with exec() and destroyed when the call returns. In an unattended run, each box or
 * dialog method returns at once without showing anything. Messages and questions are written to
 * the standard error, Question and MessageWithButton return false, and the file dialogs return
 * empty results, as if cancelled. Question records its box in OpenQuestion_ so that CloseQuestion
 * can end it from a nested event loop. The three file dialogs share PrepareFileDialog for their
 * filters, start folder and proposed name.
 */
#include "ui/main_window/F_TrevantoMain_Prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <cstdio>

#include "components/U_ExtensionFilter.h"
#include "ui/main_window/F_TrevantoMain_DialogFolders.h"
#include "engine/base/U_PrintableText.h"
#include "engine/base/Various_utils.h"

namespace orv {

namespace {

// Error and Critical both get the Critical icon. The return after the switch covers a value
// outside the enumerators, which gets no icon.
QMessageBox::Icon BoxIcon(TPromptIcon Icon) {
    switch (Icon) {
        case TPromptIcon::Information:
            return QMessageBox::Information;
        case TPromptIcon::Warning:
            return QMessageBox::Warning;
        case TPromptIcon::Question:
            return QMessageBox::Question;
        case TPromptIcon::Error:
        case TPromptIcon::Critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

bool TQtMainPrompts::Question(const std::string& Caption, const std::string& Text, TPromptIcon Icon) {
    if (Unattended_) {
        WriteStderrLine(Caption + ": " + Text + " (answered No)");
        return false;
    }
    QMessageBox Box(BoxIcon(Icon), QString::fromStdString(Caption), QString::fromStdString(Text),
                    QMessageBox::Yes | QMessageBox::No, Parent_);
    // Pressing Enter answers No; Yes has to be chosen.
    Box.setDefaultButton(QMessageBox::No);
    // A question shown while another is still in exec() takes OpenQuestion_ only for its own
    // lifetime. Restoring Outer afterwards lets CloseQuestion reach the outer box again. The
    // QPointer turns null if that box is destroyed first.
    const QPointer<QMessageBox> Outer = OpenQuestion_;
    OpenQuestion_ = &Box;
    const bool Yes = Box.exec() == QMessageBox::Yes;
    OpenQuestion_ = Outer;
    return Yes;
}

void TQtMainPrompts::CloseQuestion() {
    // done(No) ends the box's exec() loop with No, so the pending Question returns false. Nothing
    // happens when no question is shown.
    if (OpenQuestion_) OpenQuestion_->done(QMessageBox::No);
}

void TQtMainPrompts::Message(const std::string& Caption, const std::string& Text, TPromptIcon Icon) {
    if (Unattended_) {
        WriteStderrLine(Caption + ": " + Text);
        return;
    }
    QMessageBox Box(BoxIcon(Icon), QString::fromStdString(Caption), QString::fromStdString(Text), QMessageBox::Ok,
                    Parent_);
    Box.exec();
}

void PrepareFileDialog(QFileDialog& Dialog, const std::string& Filter, const std::string& Folder,
                       const std::string& Name) {
    QStringList Filters;
    // The filter string is turned into Qt name filters one entry at a time.
    for (const std::string& F : NameFilters(Filter)) Filters << QString::fromStdString(F);
    Dialog.setNameFilters(Filters);
    // An empty result leaves the dialog in its own default directory.
    const std::string Start = ExistingFolder(Folder);
    if (!Start.empty()) Dialog.setDirectory(QString::fromStdString(Start));
    Dialog.selectFile(QString::fromStdString(Name));
}

bool TQtMainPrompts::MessageWithButton(const std::string& Caption, const std::string& Text, TPromptIcon Icon,
                                       const std::string& Button) {
    if (Unattended_) {
        WriteStderrLine(Caption + ": " + Text);
        return false;
    }
    QMessageBox Box(BoxIcon(Icon), QString::fromStdString(Caption), QString::fromStdString(Text), QMessageBox::Ok,
                    Parent_);
    // The extra button has ActionRole, so clicking it also closes the box. Only a click on it
    // makes clickedButton() equal Extra; OK or closing the box gives false.
    QPushButton* Extra = Box.addButton(QString::fromStdString(Button), QMessageBox::ActionRole);
    Box.setDefaultButton(QMessageBox::Ok);
    Box.exec();
    return Box.clickedButton() == Extra;
}

std::vector<std::string> TQtMainPrompts::OpenFiles(const std::string& Title, const std::string& Filter,
                                                   const std::string& Folder) {
    // Unattended runs get the same empty list as a cancelled dialog.
    if (Unattended_) return {};
    QFileDialog D(Parent_, QString::fromStdString(Title));
    D.setAcceptMode(QFileDialog::AcceptOpen);
    D.setFileMode(QFileDialog::ExistingFiles);
    PrepareFileDialog(D, Filter, Folder, std::string());
    std::vector<std::string> R;
    if (D.exec() != QDialog::Accepted) return R;
    for (const QString& C : D.selectedFiles()) R.push_back(C.toStdString());
    return R;
}

std::string TQtMainPrompts::SaveFile(const std::string& Title, const std::string& Filter, const std::string& Folder,
                                     const std::string& Name) {
    if (Unattended_) return {};
    QFileDialog D(Parent_, QString::fromStdString(Title));
    D.setAcceptMode(QFileDialog::AcceptSave);
    D.setFileMode(QFileDialog::AnyFile);
    D.setOption(QFileDialog::DontConfirmOverwrite, true);
    PrepareFileDialog(D, Filter, Folder, Name);
    // The emptiness check keeps front() off an empty list. Only the first selected path is
    // returned.
    if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return {};
    return D.selectedFiles().front().toStdString();
}

std::string TQtMainPrompts::OpenFile(const std::string& Title, const std::string& Filter, const std::string& Folder,
                                     const std::string& Name) {
    if (Unattended_) return {};
    QFileDialog D(Parent_, QString::fromStdString(Title));
    D.setAcceptMode(QFileDialog::AcceptOpen);
    D.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(D, Filter, Folder, Name);
    if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return {};
    return D.selectedFiles().front().toStdString();
}

}  // namespace orv
