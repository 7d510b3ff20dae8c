// Qt's own texts (file and folder choosers, message box buttons, the colour and font dialogs)
// in the interface's language: the toolkit's translation of the chosen language installed in
// the application while it is chosen, none for English. Qt's default locale follows the
// language too (numbers, dates, sizes and file type names that Qt formats), and goes back to
// the one found at creation when the object goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QLocale>

class QTranslator;

namespace orv {

class TQtTranslation {
public:
    TQtTranslation();
    ~TQtTranslation();
    TQtTranslation(const TQtTranslation&) = delete;
    TQtTranslation& operator=(const TQtTranslation&) = delete;

    // Replaces the installed translation by the one of LanguageId (a Windows language
    // identifier), and makes the language's locale Qt's default. English, and a language
    // without a locale, leave Qt's built-in English with the English (United States) locale.
    // False when the language's translation file could not be loaded (Qt then speaks
    // English); Missing is then that file.
    bool Apply(std::uint16_t LanguageId, std::string& Missing);
    // The locale whose translation is installed ("fr_FR"); empty for none.
    const std::string& Locale() const { return Locale_; }

    // The folder of Qt's translation files.
    static std::string Folder();

private:
    void Remove();
    std::unique_ptr<QTranslator> Translator_;
    std::string Locale_;
    QLocale FormerDefault_;
};

}  // namespace orv
