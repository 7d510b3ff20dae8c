/*
 * Holds a table of known character sets, each with its display name, code and sample text, plus
 * lookups by code and a mapping from a face's Qt writing systems to the sets to offer for it.
 * Codes not in the table get a formatted name and the first row's sample.
 */
#include "ui/style_editor/F_Font_Charsets.h"

#include <algorithm>

#include "engine/base/U_Format.h"
#include "platform/TextFont.h"

namespace orv {

const std::vector<TFontCharset>& FontCharsets() {
    // Built once on first use. FindFontCharset returns the first row with a matching code, and the
    // first row's sample is the fallback for unknown codes.
    static const std::vector<TFontCharset> Table = {
        {"ANSI_CHARSET", ANSI_CHARSET, "AaBbYyZz"},
        {"DEFAULT_CHARSET", DEFAULT_CHARSET, "AaBbYyZz"},
        {"SYMBOL_CHARSET", SYMBOL_CHARSET, "Symbol"},
        {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET, "Aa\u3042\u3041\u30A2\u30A1\u4E9C\u5B87"},
        {"HANGEUL_CHARSET", HANGEUL_CHARSET, "\uAC00\uB098\uB2E4AaBbYyZz"},
        {"GB2312_CHARSET", GB2312_CHARSET, "\u5FAE\u8F6F\u4E2D\u6587\u8F6F\u4EF6"},
        {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET, "\u4E2D\u6587\u5B57\u578B\u7BC4\u4F8B"},
        {"OEM_CHARSET", OEM_CHARSET, "AaBb\u00F8\u00F1\u00FD"},
        {"JOHAB_CHARSET", JOHAB_CHARSET, "\uAC00\uB098\uB2E4AaBbYyZz"},
        {"HEBREW_CHARSET", HEBREW_CHARSET, "AaBb\u05E0\u05E1\u05E9\u05EA"},
        {"ARABIC_CHARSET", ARABIC_CHARSET, "AaBb\u0627\u0628\u062C\u062F\u0647\u0648\u0632"},
        {"GREEK_CHARSET", GREEK_CHARSET, "AaBb\u0391\u03B1\u0392\u03B2"},
        {"TURKISH_CHARSET", TURKISH_CHARSET, "AaBb\u011E\u011F\u015E\u015F"},
        {"VIETNAMESE_CHARSET", VIETNAMESE_CHARSET, "AaBb\u01A0\u01A1\u01AF\u01B0"},
        {"THAI_CHARSET", THAI_CHARSET, "AaBb\u0E2D\u0E31\u0E01\u0E29\u0E23\u0E44\u0E17\u0E22"},
        {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET, "AaBb\u00C1\u00E1\u00D4\u00F4"},
        {"RUSSIAN_CHARSET", RUSSIAN_CHARSET, "AaBb\u0411\u0431\u0424\u0444"},
        {"MAC_CHARSET", MAC_CHARSET, "AaBbYyZz"},
        {"BALTIC_CHARSET", BALTIC_CHARSET, "AaBbYyZz"},
    };
    return Table;
}

// A linear search that returns a pointer into the static table, valid for the rest of the program,
// or nullptr for an unlisted code.
const TFontCharset* FindFontCharset(std::uint8_t Charset) {
    for (const TFontCharset& C : FontCharsets())
        if (C.Charset == Charset) return &C;
    return nullptr;
}

std::string FontCharsetName(std::uint8_t Charset, std::string_view UnknownFormat) {
    if (const TFontCharset* C = FindFontCharset(Charset)) return C->Name;
    // An unlisted code is passed to UnknownFormat as its int value.
    return Format(UnknownFormat, {static_cast<int>(Charset)});
}

std::string FontCharsetSample(std::uint8_t Charset) {
    const TFontCharset* C = FindFontCharset(Charset);
    return C ? C->Sample : FontCharsets().front().Sample;
}

std::vector<std::uint8_t> CharsetsOfWritingSystems(const QList<QFontDatabase::WritingSystem>& Systems) {
    using WS = QFontDatabase::WritingSystem;
    auto Has = [&](WS S) { return Systems.contains(S); };
    std::vector<std::uint8_t> Found;
    // A face listing Symbol gets SYMBOL_CHARSET alone, whatever other scripts it lists.
    if (Has(WS::Symbol)) return {SYMBOL_CHARSET};
    // The sets a face of each script offers, as fonts list them: Latin faces cover the
    // Western, Turkish, Central European and Baltic pages.
    const std::pair<WS, std::vector<std::uint8_t>> Map[] = {
        {WS::Latin, {ANSI_CHARSET, TURKISH_CHARSET, EASTEUROPE_CHARSET, BALTIC_CHARSET}},
        {WS::Japanese, {SHIFTJIS_CHARSET}},
        {WS::Korean, {HANGEUL_CHARSET, JOHAB_CHARSET}},
        {WS::SimplifiedChinese, {GB2312_CHARSET}},
        {WS::TraditionalChinese, {CHINESEBIG5_CHARSET}},
        {WS::Hebrew, {HEBREW_CHARSET}},
        {WS::Arabic, {ARABIC_CHARSET}},
        {WS::Greek, {GREEK_CHARSET}},
        {WS::Vietnamese, {VIETNAMESE_CHARSET}},
        {WS::Thai, {THAI_CHARSET}},
        {WS::Cyrillic, {RUSSIAN_CHARSET}},
    };
    for (const auto& [System, Sets] : Map)
        if (Has(System)) Found.insert(Found.end(), Sets.begin(), Sets.end());
    // A face with none of the mapped scripts gets DEFAULT_CHARSET alone.
    if (Found.empty()) return {DEFAULT_CHARSET};
    // Table order, each once.
    std::vector<std::uint8_t> Ordered;
    // Puts the sets in table order and drops codes the table lacks. Latin plus Cyrillic, for
    // example, gives ANSI, TURKISH, EASTEUROPE, RUSSIAN, BALTIC.
    for (const TFontCharset& C : FontCharsets())
        if (std::find(Found.begin(), Found.end(), C.Charset) != Found.end()) Ordered.push_back(C.Charset);
    return Ordered;
}

}  // namespace orv
