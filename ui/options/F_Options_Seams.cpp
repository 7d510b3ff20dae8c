/*
 * Shows the desktop's Qt dialogs for the options dialog. Each method turns the std::string
 * arguments into QString and hands the result back as std::string, std::optional or a bool; an
 * empty or cancelled choice becomes std::nullopt or false.
 */
#include "ui/options/F_Options_Seams.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>

#include "platform/TextFont.h"
#include "ui/options/F_Options.h"

namespace orv {

// No is the default button, so pressing Enter answers No; only an explicit Yes returns true.
bool TOptionsDialogs::AskYesNo(QWidget* Parent, const std::string& Caption, const std::string& Text) {
    return QMessageBox::question(Parent, QString::fromStdString(Caption), QString::fromStdString(Text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TOptionsDialogs::ShowError(QWidget* Parent, const std::string& Caption, const std::string& Text) {
    QMessageBox::critical(Parent, QString::fromStdString(Caption), QString::fromStdString(Text));
}

// Start is passed on only when it names an existing directory; otherwise the dialog opens where Qt
// chooses. The title joins Caption and Text with " - ".
std::optional<std::string> TOptionsDialogs::BrowseFolder(QWidget* Parent, const std::string& Caption,
                                                         const std::string& Text, const std::string& Start) {
    const QString StartDir =
        QFileInfo(QString::fromStdString(Start)).isDir() ? QString::fromStdString(Start) : QString();
    const QString Title = QString::fromStdString(Caption) + " - " + QString::fromStdString(Text);
    const QString Chosen = QFileDialog::getExistingDirectory(Parent, Title, StartDir);
    if (Chosen.isEmpty()) return std::nullopt;
    return Chosen.toStdString();
}

// The dialog has no caption. Start is preselected only when it exists as a path.
std::optional<std::string> TOptionsDialogs::BrowsePicture(QWidget* Parent, const std::string& Filter,
                                                          const std::string& Start) {
    const QString StartFile =
        QFileInfo::exists(QString::fromStdString(Start)) ? QString::fromStdString(Start) : QString();
    const QString Chosen = QFileDialog::getOpenFileName(Parent, QString(), StartFile, QString::fromStdString(Filter));
    if (Chosen.isEmpty()) return std::nullopt;
    return Chosen.toStdString();
}

// A size of zero or less leaves Qt's default point size in the initial font. Style is rebuilt from
// the four flags alone, so any other bit it held is cleared.
bool TOptionsDialogs::ChangeFont(QWidget* Parent, TTextFont& Font) {
    QFont Initial(QString::fromStdString(Font.Name));
    if (Font.Size() > 0) Initial.setPointSize(Font.Size());
    Initial.setBold(Font.Bold());
    Initial.setItalic(Font.Italic());
    Initial.setUnderline((Font.Style & fsUnderline) != 0);
    Initial.setStrikeOut((Font.Style & fsStrikeOut) != 0);
    bool Ok = false;
    const QFont Chosen = QFontDialog::getFont(&Ok, Initial, Parent);
    if (!Ok) return false;
    Font.Name = Chosen.family().toStdString();
    if (Chosen.pointSize() > 0) Font.SetSize(Chosen.pointSize());
    Font.Style = (Chosen.bold() ? fsBold : 0) | (Chosen.italic() ? fsItalic : 0) |
                 (Chosen.underline() ? fsUnderline : 0) | (Chosen.strikeOut() ? fsStrikeOut : 0);
    return true;
}

// The result packs red in the low byte, green in the next and blue in the third, with the top byte
// zero. For example, pure green gives 0x0000FF00. An invalid colour, meaning cancelled, gives
// nothing.
std::optional<std::uint32_t> TOptionsDialogs::ChooseColor(QWidget* Parent, std::uint32_t Initial) {
    const QColor C = QColorDialog::getColor(ToQColor(Initial), Parent);
    if (!C.isValid()) return std::nullopt;
    return static_cast<std::uint32_t>(C.red()) | (static_cast<std::uint32_t>(C.green()) << 8) |
           (static_cast<std::uint32_t>(C.blue()) << 16);
}

void TOptionsDialogs::EditSubtitleStyles(QWidget*, TTypeSettingList&, const std::string&) {}

}  // namespace orv
