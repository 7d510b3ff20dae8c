// The dialogs the project tree opens, behind one interface, so tests answer them without a
// window; the defaults are plain Qt dialogs.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "components/U_ExtensionFilter_Known.h"
#include "platform/TextFont.h"
#include "ui/main_window/U_DesktopOpener.h"

namespace orv {

class TTypeSettingList;

class TProjectTreePrompts {
public:
    virtual ~TProjectTreePrompts() = default;
    virtual bool InputText(const std::string& Caption, const std::string& Prompt, std::string& Value) = 0;
    virtual bool ChapterTime(int& Seconds) = 0;                 // the add-chapter dialog
    virtual bool Language(std::string& TwoLetterCode) = 0;      // the language picker
    virtual bool Picture(std::string& Path) = 0;                // menu background
    virtual bool Font(TTextFont& Font) = 0;                     // the font dialog
    virtual void Warning(const std::string& Text) = 0;
    // "Edit subtitles": hands the file to the desktop and returns at once.
    virtual void OpenWithShell(const std::string& Path) = 0;
    // The style editor on Styles, opened on StyleName with SampleText as its sample; true on
    // OK (Styles and StyleName then hold the result). Without an editor: false.
    virtual bool EditStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText);
};

// The Qt dialogs, over Parent, with their texts through Translate. A file the desktop's opener
// fails on is said in a warning when the opener ends, with the reason.
class TProjectTreeQtPrompts : public TProjectTreePrompts {
public:
    TProjectTreeQtPrompts(QWidget* Parent, TTranslate Translate);
    bool InputText(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
    bool ChapterTime(int& Seconds) override;
    bool Language(std::string& TwoLetterCode) override;
    bool Picture(std::string& Path) override;
    bool Font(TTextFont& Font) override;
    void Warning(const std::string& Text) override;
    void OpenWithShell(const std::string& Path) override;
    bool EditStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) override;

    // Starts the desktop's opener on a file and tells how it ended (ShellOpenAsync unless replaced).
    TDesktopOpener::TStart Opener;

private:
    QString Tr(const char* English) const;
    QPointer<QWidget> Parent_;
    TTranslate Translate_;
    std::unique_ptr<TDesktopOpener> DesktopOpener_;
};

// A font of the text engine as Qt's font dialog shows it, and back (colour, character set,
// orientation and pitch of Base stay).
QFont QtFontOf(const TTextFont& Font);
TTextFont TextFontOf(const QFont& Font, const TTextFont& Base);

}  // namespace orv
