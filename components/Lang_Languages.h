// The fixed table of Windows language identifiers with their English names, and the
// user's and the system's default language, taken from the POSIX locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

struct TLanguageRow {
    std::uint16_t Id;
    const char* Name;
};

class TLAnguage {
public:
    static int RowCount();
    static const TLanguageRow& Row(int Index);

    // Finds the first row with this identifier (exact), else the first with the same
    // primary language (low 10 bits); false, and Index -1, when neither exists.
    bool Find(std::uint16_t LanguageId);
    int Index() const { return Index_; }
    bool Exact() const { return Exact_; }
    // The English name of a row; empty when the index is out of range.
    static std::string Name(int Index);

    // "%d (0x%.4xh) - %s": the default language of the system (respectively the user),
    // in decimal, in hexadecimal and by name (empty when not in the table).
    static std::string SystemLanguageText();
    static std::string UserLanguageText();
    static std::string LanguageText(std::uint16_t LanguageId);

private:
    int Index_ = -1;
    bool Exact_ = false;
};

// The language identifier of a POSIX locale name ("fr_CA.UTF-8", "sr_RS@latin", "de"):
// language and territory first, then the language alone; 0x0409 (English, United States)
// for "C", "POSIX", an empty name and languages the table does not hold.
std::uint16_t LangIdFromLocale(std::string_view Locale);
// The POSIX locale of a language identifier ("fr_FR" for 0x040C): the row of the identifier,
// else the first row of its primary language; empty when the table holds neither.
std::string LocaleFromLangId(std::uint16_t LanguageId);

// The locale of the user's messages (LC_ALL, else LC_MESSAGES, else LANG) and of the
// system (LANG), as the environment gives them.
std::string UserLocaleName();
std::string SystemLocaleName();
std::uint16_t UserDefaultLangId();
std::uint16_t SystemDefaultLangId();

}  // namespace orv
