/*
 * Implements the Qt side of the tree's prompts. Each input method opens a modal dialog over
 * Parent_, writes the user's answer into its reference argument only when the dialog is accepted,
 * and returns whether it was. Dialog captions go through Tr, which uses the translate function
 * given at construction. Two free functions convert fonts between the text engine and QFont around
 * the font dialog. Opening a file with the desktop runs asynchronously through a TDesktopOpener,
 * and its start function is looked up on each call.
 */
#include "ui/project_tree/U_ProjectTreePrompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include "engine/base/Various_utils.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "ui/style_editor/F_TypeSettings.h"
#include "ui/project_tree/U_ProjectTreeEditors.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"

namespace orv {

// A Size of zero or less leaves Qt's default point size in place. Bold and italic come from the
// font's own accessors, while underline and strike-out are read straight from the Style bits.
QFont QtFontOf(const TTextFont& Font) {
    QFont F(QString::fromStdString(Font.Name));
    const int Size = Font.Size();
    if (Size > 0) F.setPointSize(Size);
    F.setBold(Font.Bold());
    F.setItalic(Font.Italic());
    F.setUnderline((Font.Style & fsUnderline) != 0);
    F.setStrikeOut((Font.Style & fsStrikeOut) != 0);
    return F;
}

TTextFont TextFontOf(const QFont& Font, const TTextFont& Base) {
    // Starting from a copy of Base keeps every field that has no Qt counterpart. Style is then
    // rebuilt from the four Qt flags alone, so only those four bits come from the dialog.
    TTextFont T = Base;
    T.Name = Font.family().toStdString();
    // Qt reports a point size of -1 for a font set in pixels, and in that case Base's size stays.
    if (Font.pointSize() > 0) T.SetSize(Font.pointSize());
    T.Style = (Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0) | (Font.underline() ? fsUnderline : 0) |
              (Font.strikeOut() ? fsStrikeOut : 0);
    return T;
}

TProjectTreeQtPrompts::TProjectTreeQtPrompts(QWidget* Parent, TTranslate Translate)
    : Parent_(Parent),
      Translate_(std::move(Translate)),
      DesktopOpener_(std::make_unique<TDesktopOpener>([this](const std::string& Path, TShellOpenDone Done) {
          // Opener is checked each time a file is opened, not at construction, so it can be set or
          // replaced after the prompts exist.
          if (Opener)
              Opener(Path, std::move(Done));
          else
              ShellOpenAsync(Path, std::move(Done));
      })) {}

QString TProjectTreeQtPrompts::Tr(const char* English) const {
    return QString::fromStdString(TreeTr(Translate_, English));
}

bool TProjectTreeQtPrompts::InputText(const std::string& Caption, const std::string& Prompt, std::string& Value) {
    bool Ok = false;
    const QString S = QInputDialog::getText(Parent_, QString::fromStdString(Caption), QString::fromStdString(Prompt),
                                            QLineEdit::Normal, QString::fromStdString(Value), &Ok);
    // On cancel, Value is left untouched, so the caller's default survives a refused dialog.
    if (Ok) Value = S.toStdString();
    return Ok;
}

bool TProjectTreeQtPrompts::ChapterTime(int& Seconds) {
    QDialog D(Parent_);
    D.setWindowTitle(Tr("Add Chapter"));
    auto* L = new QVBoxLayout(&D);
    L->addWidget(new QLabel(Tr("Chapter duration"), &D));
    auto* Spin = new TChapterTimeSpinBox(&D);
    // The starting value is raised to the spin box's minimum, so a zero or negative Seconds still
    // opens on a valid time.
    Spin->setValue(std::max(Seconds, static_cast<int>(TChapterTimeSpinBox::MinSeconds)));
    L->addWidget(Spin);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &D);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &D, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &D, &QDialog::reject);
    L->addWidget(Buttons);
    if (D.exec() != QDialog::Accepted) return false;
    // interpretText commits text that was typed but not yet parsed, so pressing OK right after
    // typing returns the typed time rather than the earlier value.
    Spin->interpretText();
    Seconds = Spin->value();
    return true;
}

bool TProjectTreeQtPrompts::Language(std::string& TwoLetterCode) {
    QDialog D(Parent_);
    D.setWindowTitle(Tr("Set Language"));
    auto* L = new QVBoxLayout(&D);
    auto* List = new QListWidget(&D);
    TDvdLanguageList Languages;
    FillDvdLanguageList(Languages, true);
    const TDvdLanguage* Current = DvdLanguageByCode(TwoLetterCode);
    for (const TDvdLanguageListEntry& E : Languages) {
        auto* Item = new QListWidgetItem(QString::fromStdString(E.Text), List);
        // Each item carries its two-letter code in Qt::UserRole. The display text is only for the
        // user; the code is what goes back to the caller.
        Item->setData(Qt::UserRole, QString::fromUtf8(E.Language->Code2.data(),
                                                      static_cast<qsizetype>(E.Language->Code2.size())));
        // The incoming code is preselected by comparing pointers with DvdLanguageByCode's result.
        if (E.Language == Current) List->setCurrentItem(Item);
    }
    L->addWidget(List);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &D);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &D, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &D, &QDialog::reject);
    // A double-click picks and accepts in one step.
    QObject::connect(List, &QListWidget::itemDoubleClicked, &D, &QDialog::accept);
    L->addWidget(Buttons);
    // Accepting with nothing selected counts as a cancel and leaves TwoLetterCode unchanged.
    if (D.exec() != QDialog::Accepted || !List->currentItem()) return false;
    TwoLetterCode = List->currentItem()->data(Qt::UserRole).toString().toStdString();
    return true;
}

bool TProjectTreeQtPrompts::Picture(std::string& Path) {
    const QString Start = QString::fromStdString(Path);
    const QString Chosen = QFileDialog::getOpenFileName(
        Parent_, Tr("Menu background"), Start,
        Tr("Pictures") + QStringLiteral(" (*.jpg *.jpeg *.png *.bmp);;") + Tr("All files") + QStringLiteral(" (*)"));
    // The file dialog returns an empty string on cancel, and that is the only sign of a refusal
    // here.
    if (Chosen.isEmpty()) return false;
    Path = Chosen.toStdString();
    return true;
}

bool TProjectTreeQtPrompts::Font(TTextFont& Font) {
    bool Ok = false;
    const QFont F = QFontDialog::getFont(&Ok, QtFontOf(Font), Parent_);
    // The old Font is passed as Base, so fields the dialog does not show keep their values.
    if (Ok) Font = TextFontOf(F, Font);
    return Ok;
}

void TProjectTreeQtPrompts::Warning(const std::string& Text) {
    QMessageBox::warning(Parent_, QString(), QString::fromStdString(Text));
}

void TProjectTreeQtPrompts::OpenWithShell(const std::string& Path) {
    // A file the desktop cannot open (no program for it, gone meanwhile) is said, not passed
    // over, whenever its opener ends: an opener may take seconds before it gives up.
    DesktopOpener_->Open(Path, [this, Path](const TShellOpenExit& E) {
        if (E.Failed()) Warning(DesktopOpenFailure(Translate_, Path, E));
    });
}

// Without an override there is no editor, so Styles and StyleName are never changed.
bool TProjectTreePrompts::EditStyles(TTypeSettingList&, std::string&, const std::string&) { return false; }

bool TProjectTreeQtPrompts::EditStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) {
    // The editor is a local modal form, and Execute's answer is returned as is.
    TFrm_TypeSettings Editor(Parent_);
    return Editor.Execute(Styles, StyleName, SampleText);
}

}  // namespace orv
