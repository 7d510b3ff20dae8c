// The dialogs the project tree opens, behind one interface, so tests answer them without a
// window; the defaults are plain Qt dialogs.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "components/U_ExtensionFilter_Known.h"
#include "platform/TextFont.h"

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
    virtual void OpenWithShell(const std::string& Path) = 0;    // "Edit subtitles"
    // The style editor on Styles, opened on StyleName with SampleText as its sample; true on
    // OK (Styles and StyleName then hold the result). Without an editor: false.
    virtual bool EditStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText);
};

// The Qt dialogs, over Parent, with their texts through Translate.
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

    // Hands a file to the desktop; true when it was opened (ShellOpen unless replaced).
    std::function<bool(const std::string& Path)> ShellOpener;

private:
    QString Tr(const char* English) const;
    QPointer<QWidget> Parent_;
    TTranslate Translate_;
};

// A font of the text engine as Qt's font dialog shows it, and back (colour, character set,
// orientation and pitch of Base stay).
QFont QtFontOf(const TTextFont& Font);
TTextFont TextFontOf(const QFont& Font, const TTextFont& Base);

}  // namespace orv
