/*
 * Names 16-bit language identifiers from the Rows table and turns POSIX locale texts into
 * identifiers through LocaleRows. TLAnguage::Find looks for an exact row first, then for one whose
 * low ten bits match, and it remembers the row and whether the match was exact. LangIdFromLocale
 * splits a locale into language, territory and modifier, then tries the full form, the form
 * without modifier, and finally the first row of the language alone. The user and system
 * identifiers come from the locale environment variables; an empty, C, POSIX or unknown locale
 * gives 0x0409.
 */
#include "components/Lang_Languages.h"

#include <cstdlib>
#include <iterator>

#include "engine/base/U_Format.h"
#include "engine/base/Various_utils.h"

namespace orv {

namespace {

// Searched from the top, so order matters for Find's low-bit fallback: the first row sharing an
// identifier's low ten bits is the one returned.
const TLanguageRow Rows[] = {
    {0x0000, "Language Neutral"},
    {0x0400, "Process Default Language"},
    {0x0436, "Afrikaans"},
    {0x041C, "Albanian"},
    {0x0401, "Arabic (Saudi Arabia)"},
    {0x0801, "Arabic (Iraq)"},
    {0x0C01, "Arabic (Egypt)"},
    {0x1001, "Arabic (Libya)"},
    {0x1401, "Arabic (Algeria)"},
    {0x1801, "Arabic (Morocco)"},
    {0x1C01, "Arabic (Tunisia)"},
    {0x2001, "Arabic (Oman)"},
    {0x2401, "Arabic (Yemen)"},
    {0x2801, "Arabic (Syria)"},
    {0x2C01, "Arabic (Jordan)"},
    {0x3001, "Arabic (Lebanon)"},
    {0x3401, "Arabic (Kuwait)"},
    {0x3801, "Arabic (U.A.E.)"},
    {0x3C01, "Arabic (Bahrain)"},
    {0x4001, "Arabic (Qatar)"},
    {0x042B, "Armenian"},
    {0x044D, "Assamese"},
    {0x042C, "Azeri (Latin)"},
    {0x082C, "Azeri (Cyrillic)"},
    {0x042D, "Basque"},
    {0x0423, "Belarussian"},
    {0x0445, "Bengali"},
    {0x0402, "Bulgarian"},
    {0x0455, "Burmese"},
    {0x0403, "Catalan"},
    {0x0404, "Chinese (Taiwan Region)"},
    {0x0804, "Chinese (PRC)"},
    {0x0C04, "Chinese (Hong Kong SAR, PRC)"},
    {0x1004, "Chinese (Singapore)"},
    {0x1404, "Chinese (Macau)"},
    {0x041A, "Croatian"},
    {0x0405, "Czech"},
    {0x0406, "Danish"},
    {0x0413, "Dutch (Netherlands)"},
    {0x0813, "Dutch (Belgium)"},
    {0x0409, "English (United States)"},
    {0x0809, "English (United Kingdom)"},
    {0x0C09, "English (Australian)"},
    {0x1009, "English (Canadian)"},
    {0x1409, "English (New Zealand)"},
    {0x1809, "English (Ireland)"},
    {0x1C09, "English (South Africa)"},
    {0x2009, "English (Jamaica)"},
    {0x2409, "English (Caribbean)"},
    {0x2809, "English (Belize)"},
    {0x2C09, "English (Trinidad)"},
    {0x3009, "English (Zimbabwe)"},
    {0x3409, "English (Philippines)"},
    {0x0425, "Estonian"},
    {0x0438, "Faeroese"},
    {0x0429, "Farsi"},
    {0x040B, "Finnish"},
    {0x040C, "French (Standard)"},
    {0x080C, "French (Belgian)"},
    {0x0C0C, "French (Canadian)"},
    {0x100C, "French (Switzerland)"},
    {0x140C, "French (Luxembourg)"},
    {0x180C, "French (Monaco)"},
    {0x0456, "Galician"},
    {0x0437, "Georgian"},
    {0x0407, "German (Standard)"},
    {0x0807, "German (Switzerland)"},
    {0x0C07, "German (Austria)"},
    {0x1007, "German (Luxembourg)"},
    {0x1407, "German (Liechtenstein)"},
    {0x0408, "Greek"},
    {0x0447, "Gujarati"},
    {0x040D, "Hebrew"},
    {0x0439, "Hindi"},
    {0x040E, "Hungarian"},
    {0x040F, "Icelandic"},
    {0x0421, "Indonesian"},
    {0x0410, "Italian (Standard)"},
    {0x0810, "Italian (Switzerland)"},
    {0x0411, "Japanese"},
    {0x044B, "Kannada"},
    {0x0860, "Kashmiri (India)"},
    {0x043F, "Kazakh"},
    {0x0457, "Konkani"},
    {0x0412, "Korean"},
    {0x0812, "Korean (Johab)"},
    {0x0426, "Latvian"},
    {0x0427, "Lithuanian"},
    {0x0827, "Lithuanian (Classic)"},
    {0x042F, "Macedonian"},
    {0x043E, "Malay (Malaysian)"},
    {0x083E, "Malay (Brunei Darussalam)"},
    {0x044C, "Malayalam"},
    {0x0458, "Manipuri"},
    {0x044E, "Marathi"},
    {0x0861, "Nepali (India)"},
    {0x0414, "Norwegian (Bokmal)"},
    {0x0814, "Norwegian (Nynorsk)"},
    {0x0448, "Oriya"},
    {0x0415, "Polish"},
    {0x0416, "Portuguese (Brazil)"},
    {0x0816, "Portuguese (Standard)"},
    {0x0446, "Punjabi"},
    {0x0418, "Romanian"},
    {0x0419, "Russian"},
    {0x044F, "Sanskrit"},
    {0x0C1A, "Serbian (Cyrillic)"},
    {0x081A, "Serbian (Latin)"},
    {0x0459, "Sindhi"},
    {0x041B, "Slovak"},
    {0x0424, "Slovenian"},
    {0x040A, "Spanish (Traditional Sort)"},
    {0x080A, "Spanish (Mexican)"},
    {0x0C0A, "Spanish (Modern Sort)"},
    {0x100A, "Spanish (Guatemala)"},
    {0x140A, "Spanish (Costa Rica)"},
    {0x180A, "Spanish (Panama)"},
    {0x1C0A, "Spanish (Dominican Republic)"},
    {0x200A, "Spanish (Venezuela)"},
    {0x240A, "Spanish (Colombia)"},
    {0x280A, "Spanish (Peru)"},
    {0x2C0A, "Spanish (Argentina)"},
    {0x300A, "Spanish (Ecuador)"},
    {0x340A, "Spanish (Chile)"},
    {0x380A, "Spanish (Uruguay)"},
    {0x3C0A, "Spanish (Paraguay)"},
    {0x400A, "Spanish (Bolivia)"},
    {0x440A, "Spanish (El Salvador)"},
    {0x480A, "Spanish (Honduras)"},
    {0x4C0A, "Spanish (Nicaragua)"},
    {0x500A, "Spanish (Puerto Rico)"},
    {0x0430, "Sutu"},
    {0x0441, "Swahili (Kenya)"},
    {0x041D, "Swedish"},
    {0x081D, "Swedish (Finland)"},
    {0x0449, "Tamil"},
    {0x0444, "Tatar (Tatarstan)"},
    {0x044A, "Telugu"},
    {0x041E, "Thai"},
    {0x041F, "Turkish"},
    {0x0422, "Ukrainian"},
    {0x0420, "Urdu (Pakistan)"},
    {0x0820, "Urdu (India)"},
    {0x0443, "Uzbek (Latin)"},
    {0x0843, "Uzbek (Cyrillic)"},
    {0x042A, "Vietnamese"},
};

// Locale is compared as a whole text, modifier included, in the first pass of LangIdFromLocale.
struct TLocaleRow {
    const char* Locale;  // language_TERRITORY, with @modifier where glibc uses one
    std::uint16_t Id;
};

// POSIX locales of the table's languages. The first row of a language is its
// identifier when a locale names no territory or one the table does not hold.
const TLocaleRow LocaleRows[] = {
    {"af_ZA", 0x0436}, {"sq_AL", 0x041C}, {"ar_SA", 0x0401}, {"ar_IQ", 0x0801}, {"ar_EG", 0x0C01},
    {"ar_LY", 0x1001}, {"ar_DZ", 0x1401}, {"ar_MA", 0x1801}, {"ar_TN", 0x1C01}, {"ar_OM", 0x2001},
    {"ar_YE", 0x2401}, {"ar_SY", 0x2801}, {"ar_JO", 0x2C01}, {"ar_LB", 0x3001}, {"ar_KW", 0x3401},
    {"ar_AE", 0x3801}, {"ar_BH", 0x3C01}, {"ar_QA", 0x4001}, {"hy_AM", 0x042B}, {"as_IN", 0x044D},
    {"az_AZ", 0x042C}, {"az_AZ@cyrillic", 0x082C}, {"eu_ES", 0x042D}, {"be_BY", 0x0423},
    {"bn_IN", 0x0445}, {"bg_BG", 0x0402}, {"my_MM", 0x0455}, {"ca_ES", 0x0403}, {"zh_TW", 0x0404},
    {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404}, {"hr_HR", 0x041A},
    {"cs_CZ", 0x0405}, {"da_DK", 0x0406}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"en_US", 0x0409},
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809},
    {"en_ZA", 0x1C09}, {"en_JM", 0x2009}, {"en_AG", 0x2409}, {"en_BZ", 0x2809}, {"en_TT", 0x2C09},
    {"en_ZW", 0x3009}, {"en_PH", 0x3409}, {"et_EE", 0x0425}, {"fo_FO", 0x0438}, {"fa_IR", 0x0429},
    {"fi_FI", 0x040B}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"fr_MC", 0x180C}, {"gl_ES", 0x0456}, {"ka_GE", 0x0437}, {"de_DE", 0x0407},
    {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407}, {"el_GR", 0x0408},
    {"gu_IN", 0x0447}, {"he_IL", 0x040D}, {"iw_IL", 0x040D}, {"hi_IN", 0x0439}, {"hu_HU", 0x040E},
    {"is_IS", 0x040F}, {"id_ID", 0x0421}, {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"ja_JP", 0x0411},
    {"kn_IN", 0x044B}, {"ks_IN", 0x0860}, {"kk_KZ", 0x043F}, {"kok_IN", 0x0457}, {"ko_KR", 0x0412},
    {"lv_LV", 0x0426}, {"lt_LT", 0x0427}, {"mk_MK", 0x042F}, {"ms_MY", 0x043E}, {"ms_BN", 0x083E},
    {"ml_IN", 0x044C}, {"mni_IN", 0x0458}, {"mr_IN", 0x044E}, {"ne_IN", 0x0861}, {"nb_NO", 0x0414},
    {"no_NO", 0x0414}, {"nn_NO", 0x0814}, {"or_IN", 0x0448}, {"pl_PL", 0x0415}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"pa_IN", 0x0446}, {"ro_RO", 0x0418}, {"ru_RU", 0x0419}, {"sa_IN", 0x044F},
    {"sr_RS", 0x0C1A}, {"sr_RS@latin", 0x081A}, {"sr_ME", 0x081A}, {"sd_IN", 0x0459}, {"sk_SK", 0x041B},
    {"sl_SI", 0x0424}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_GT", 0x100A}, {"es_CR", 0x140A},
    {"es_PA", 0x180A}, {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A}, {"es_PE", 0x280A},
    {"es_AR", 0x2C0A}, {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A},
    {"es_BO", 0x400A}, {"es_SV", 0x440A}, {"es_HN", 0x480A}, {"es_NI", 0x4C0A}, {"es_PR", 0x500A},
    {"st_ZA", 0x0430}, {"sw_KE", 0x0441}, {"sv_SE", 0x041D}, {"sv_FI", 0x081D}, {"ta_IN", 0x0449},
    {"tt_RU", 0x0444}, {"te_IN", 0x044A}, {"th_TH", 0x041E}, {"tr_TR", 0x041F}, {"uk_UA", 0x0422},
    {"ur_PK", 0x0420}, {"ur_IN", 0x0820}, {"uz_UZ", 0x0443}, {"uz_UZ@cyrillic", 0x0843},
    {"vi_VN", 0x042A},
};

// An unset variable and an empty one both give "", and callers treat both as unset.
std::string Env(const char* Name) {
    const char* V = std::getenv(Name);
    return V ? std::string(V) : std::string();
}

}  // namespace

int TLAnguage::RowCount() { return static_cast<int>(std::size(Rows)); }
// Does no range check; Index must lie between 0 and RowCount() - 1.
const TLanguageRow& TLAnguage::Row(int Index) { return Rows[Index]; }

bool TLAnguage::Find(std::uint16_t LanguageId) {
    // Reset first, so a failed search leaves Index at -1 and Exact false.
    Index_ = -1;
    Exact_ = false;
    for (int I = 0; I < RowCount(); ++I)
        if (Rows[I].Id == LanguageId) {
            Index_ = I;
            Exact_ = true;
            return true;
        }
    // Example: 0x4409 is in no row, but 0x4409 & 0x3FF is 0x009, as for 0x0409, the first such
    // row, so Index points at "English (United States)" with Exact false.
    for (int I = 0; I < RowCount(); ++I)
        if ((Rows[I].Id & 0x3FF) == (LanguageId & 0x3FF)) {
            Index_ = I;
            return true;
        }
    return false;
}

// Out of range, including the -1 of a failed Find, gives an empty name.
std::string TLAnguage::Name(int Index) {
    if (Index < 0 || Index >= RowCount()) return "";
    return Rows[Index].Name;
}

// Writes the identifier in decimal and in hexadecimal, then the row's name, which stays empty when
// Find fails.
std::string TLAnguage::LanguageText(std::uint16_t LanguageId) {
    TLAnguage L;
    std::string Name;
    if (L.Find(LanguageId)) Name = TLAnguage::Name(L.Index());
    return Format("%d (0x%.4xh) - %s", {static_cast<int>(LanguageId), static_cast<int>(LanguageId), Name});
}

std::string TLAnguage::SystemLanguageText() { return LanguageText(SystemDefaultLangId()); }
std::string TLAnguage::UserLanguageText() { return LanguageText(UserDefaultLangId()); }

// Example: "sr_RS.UTF-8@latin" gives modifier "latin", then "sr_RS" once the codeset goes,
// language "sr" and territory "RS"; the full form "sr_RS@latin" finds 0x081A.
std::uint16_t LangIdFromLocale(std::string_view Locale) {
    // language[_territory][.codeset][@modifier]
    std::string L(Locale);
    std::string Modifier;
    // The modifier is cut first, so a "." inside it cannot be taken for the codeset.
    if (auto At = L.find('@'); At != std::string::npos) {
        // Lower-cased to match the table's modifiers.
        Modifier = LowerAscii(L.substr(At + 1));
        L.erase(At);
    }
    if (auto Dot = L.find('.'); Dot != std::string::npos) L.erase(Dot);
    std::string Lang = L, Territory;
    if (auto Us = L.find('_'); Us != std::string::npos) {
        Lang = L.substr(0, Us);
        Territory = L.substr(Us + 1);
    }
    Lang = LowerAscii(Lang);
    // Only ASCII letters are raised, so "en_gb" still matches the "en_GB" row.
    for (char& C : Territory)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
    // Tested after the split, so "C.UTF-8" also gives 0x0409.
    if (Lang.empty() || Lang == "c" || Lang == "posix") return 0x0409;
    const std::string Full = Lang + "_" + Territory + (Modifier.empty() ? "" : "@" + Modifier);
    const std::string Plain = Lang + "_" + Territory;
    // Full carries a modifier only when there is one: "az_AZ@cyrillic" picks 0x082C, where "az_AZ"
    // picks 0x042C.
    for (const auto& R : LocaleRows)
        if (Full == R.Locale) return R.Id;
    for (const auto& R : LocaleRows)
        if (Plain == R.Locale) return R.Id;
    // Whole language parts are compared, so "ko" finds "ko_KR" and never the earlier "kok_IN".
    // "de_BE", held by no row, ends here at "de_DE", 0x0407, and a bare "en" gives "en_US".
    for (const auto& R : LocaleRows) {
        const std::string_view Loc(R.Locale);
        if (Loc.substr(0, Loc.find('_')) == Lang) return R.Id;
    }
    return 0x0409;
}

// LC_ALL is consulted first, then LC_MESSAGES, then LANG; the first non-empty value wins, and none
// gives "", which LangIdFromLocale turns into 0x0409.
std::string UserLocaleName() {
    for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string V = Env(Name);
        if (!V.empty()) return V;
    }
    return "";
}

// Reads LANG alone, without LC_ALL or LC_MESSAGES.
std::string SystemLocaleName() { return Env("LANG"); }
// Exact match first, then the first row sharing the low ten bits. So 0x040A, which LocaleRows
// lacks, gives "es_ES", and 0x0414, listed under two locales, gives the earlier "nb_NO".
std::string LocaleFromLangId(std::uint16_t LanguageId) {
    for (const auto& R : LocaleRows)
        if (R.Id == LanguageId) return R.Locale;
    for (const auto& R : LocaleRows)
        if ((R.Id & 0x3FF) == (LanguageId & 0x3FF)) return R.Locale;
    return "";
}

// Both read the environment again on each call, so a changed variable shows at once.
std::uint16_t UserDefaultLangId() { return LangIdFromLocale(UserLocaleName()); }
std::uint16_t SystemDefaultLangId() { return LangIdFromLocale(SystemLocaleName()); }

}  // namespace orv
