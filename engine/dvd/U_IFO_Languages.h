// The DVD language table: Windows locale identifiers, two- and three-letter
// language codes and English names, with the lookups between them and the
// entries of the language pick lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// One language. Row 0 ("Unspecified") has LCID 0 and empty codes; LCID 1 marks a
// language without a Windows locale. Codes are lower case; the name is UTF-8.
struct TDvdLanguage {
    std::uint32_t LCID;
    std::string_view Code2;
    std::string_view Code3;
    std::string_view Name;
};

inline constexpr std::size_t DvdLanguageCount = 165;

// All languages, alphabetical by two-letter code, "Unspecified" first.
extern const std::array<TDvdLanguage, DvdLanguageCount> DvdLanguageTable;

// The row of the user's locale (LC_ALL, LC_MESSAGES, LANG in that order); row 0
// when the locale names no language of the table.
const TDvdLanguage* DefaultDvdLanguage();

// The row of a POSIX locale name such as "de_DE.UTF-8" or "fr": its language
// part looked up as a code; row 0 for "C", "POSIX", empty or unknown.
const TDvdLanguage* DvdLanguageOfLocale(std::string_view Locale);

// First row with that LCID; row 0 when none.
const TDvdLanguage* DvdLanguageByLCID(std::uint32_t LCID);

// Text lower-cased; 2 characters: first row with that two-letter code; 3 or more:
// first row whose three-letter code equals the first 3 characters. Row 0 otherwise.
const TDvdLanguage* DvdLanguageByCode(std::string_view Text);

// First row whose name equals the start of Text ignoring ASCII case; nullptr when
// none. A pick-list entry "Name (xx)" finds the row of that name and code.
const TDvdLanguage* DvdLanguageByName(std::string_view Text);

// One pick-list entry: "Name (xx)" and its row.
struct TDvdLanguageListEntry {
    std::string Text;
    const TDvdLanguage* Language;
};
using TDvdLanguageList = std::vector<TDvdLanguageListEntry>;

// Replaces List with one entry per row. Unsorted: all rows in table order.
// Sorted: entries with equal text (ignoring case) kept once (the first row
// wins), ordered by text ignoring case.
void FillDvdLanguageList(TDvdLanguageList& List, bool Sorted);

// The three-letter code of the first row whose two-letter code equals the first
// two characters of Code (lower-cased); false and Code3 untouched when none.
bool LanguageCode2To3(std::string_view Code, std::string& Code3);

// The two-letter code of the first row whose three-letter code equals the first
// three characters of Code (lower-cased); false and Code2 untouched when none.
bool LanguageCode3To2(std::string_view Code, std::string& Code2);

}  // namespace orv
