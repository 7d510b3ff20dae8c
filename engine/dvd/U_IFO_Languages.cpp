/*
 * Maps between DVD language rows, their two- and three-letter codes, numeric LCID values, display
 * names and the locale environment, all by linear scans over one fixed table. Each lookup takes
 * the first matching row, so where rows share a code or a name the earliest one wins. Most lookups
 * fall back to row 0, the unspecified entry; DvdLanguageByName returns null instead, and the code
 * converters return false. FillDvdLanguageList builds "Name (xx)" pick-list texts that
 * DvdLanguageByName maps back to the exact row.
 */
#include "engine/dvd/U_IFO_Languages.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/Various_utils.h"

namespace orv {

// Row 0 must stay first: Unspecified() returns it, and its empty codes keep it from matching any
// code lookup. Several codes appear in more than one row (heb, ind, jav, yid, scr, and the
// two-letter bo, cs, de), so row order decides which row a code lookup returns.
const std::array<TDvdLanguage, DvdLanguageCount> DvdLanguageTable = {{
    {0x0000, "", "", "Unspecified"},
    {0x0001, "aa", "aar", "Afar"},
    {0x0001, "ab", "abk", "Abkhazian"},
    {0x0436, "af", "afr", "Afrikaans"},
    {0x0001, "am", "amh", "Amharic"},
    {0x0401, "ar", "ara", "Arabic"},
    {0x044D, "as", "asm", "Assamese"},
    {0x0001, "ay", "aym", "Aymara"},
    {0x082C, "az", "aze", "Azerbaijani"},
    {0x0001, "ba", "bak", "Bashkir"},
    {0x0423, "be", "bel", "Byelorussian"},
    {0x0402, "bg", "bul", "Bulgarian"},
    {0x0001, "bh", "bih", "Bihari"},
    {0x0001, "bi", "bis", "Bislama"},
    {0x0445, "bn", "ben", "Bengali, Bangla"},
    {0x0001, "bo", "tib", "Tibetan"},
    {0x0001, "bo", "bod", "Tibetan"},
    {0x0001, "br", "bre", "Breton"},
    {0x0403, "ca", "cat", "Català"},
    {0x0001, "co", "cos", "Corsican"},
    {0x0405, "cs", "cze", "Czech, Ceske"},
    {0x0405, "cs", "ces", "Czech, Ceske"},
    {0x0001, "cy", "wel", "Welsh"},
    {0x0001, "cy", "cym", "Welsh"},
    {0x0406, "da", "dan", "Dansk"},
    {0x0407, "de", "deu", "German"},
    {0x0407, "de", "ger", "German"},
    {0x0001, "dz", "dzo", "Dzongkha"},
    {0x0408, "el", "gre", "Greek"},
    {0x0408, "el", "ell", "Greek"},
    {0x0409, "en", "eng", "English"},
    {0x0001, "eo", "epo", "Esperanto"},
    {0x0C0A, "es", "spa", "Español"},
    {0x0425, "et", "est", "Estonian"},
    {0x042D, "eu", "baq", "Basque"},
    {0x042D, "eu", "eus", "Basque"},
    {0x0429, "fa", "per", "Persian"},
    {0x0429, "fa", "fas", "Persian"},
    {0x040B, "fi", "fin", "Finnish"},
    {0x0001, "fj", "fij", "Fijian"},
    {0x0438, "fo", "fao", "Faroese"},
    {0x040C, "fr", "fre", "Français"},
    {0x040C, "fr", "fra", "Français"},
    {0x0001, "fy", "fry", "Frisian"},
    {0x0001, "ga", "gle", "Irish"},
    {0x043C, "gd", "gla", "Scots Gaelic"},
    {0x0456, "gl", "glg", "Galician"},
    {0x0001, "gn", "grn", "Guarani"},
    {0x0447, "gu", "guj", "Gujarati"},
    {0x0001, "ha", "hau", "Hausa"},
    {0x040D, "he", "heb", "Hebrew"},
    {0x0439, "hi", "hin", "Hindi"},
    {0x041A, "hr", "hrv", "Croatian"},
    {0x041A, "hr", "scr", "Croatian"},
    {0x040E, "hu", "hun", "Hungarian"},
    {0x042B, "hy", "arm", "Armenian"},
    {0x042B, "hy", "hye", "Armenian"},
    {0x0001, "ia", "ina", "Interlingua"},
    {0x0421, "id", "ind", "Indonesian"},
    {0x0001, "ie", "ile", "Interlingue"},
    {0x0001, "ik", "ipk", "Inupiak"},
    {0x0421, "in", "ind", "Indonesian"},
    {0x040F, "is", "ice", "Icelandic"},
    {0x040F, "is", "isl", "Icelandic"},
    {0x0410, "it", "ita", "Italiano"},
    {0x0001, "iu", "iku", "Inuktitut"},
    {0x040D, "iw", "heb", "Hebrew"},
    {0x0411, "ja", "jpn", "Japanese"},
    {0x0001, "ji", "yid", "Yiddish"},
    {0x0001, "jv", "jav", "Javanese"},
    {0x0001, "jw", "jav", "Javanese"},
    {0x0437, "ka", "geo", "Georgian"},
    {0x0437, "ka", "kat", "Georgian"},
    {0x043F, "kk", "kaz", "Kazakh"},
    {0x0001, "kl", "kal", "Kalaallisut"},
    {0x0001, "km", "khm", "Khmer"},
    {0x044B, "kn", "kan", "Kannada"},
    {0x0412, "ko", "kor", "Korean"},
    {0x0001, "ks", "kas", "Kashmiri"},
    {0x0001, "ku", "kur", "Kurdish"},
    {0x0001, "ky", "kir", "Kirghiz"},
    {0x0001, "la", "lat", "Latin"},
    {0x0001, "ln", "lin", "Lingala"},
    {0x0001, "lo", "lao", "Laothian"},
    {0x0427, "lt", "lit", "Lithuanian"},
    {0x0426, "lv", "lav", "Latvian, Lettish"},
    {0x0001, "mg", "mlg", "Malagasy"},
    {0x0001, "mi", "mao", "Maori"},
    {0x0001, "mi", "mri", "Maori"},
    {0x042F, "mk", "mac", "Macedonian"},
    {0x042F, "mk", "mkd", "Macedonian"},
    {0x044C, "ml", "mal", "Malayalam"},
    {0x0450, "mn", "mon", "Mongolian"},
    {0x0001, "mo", "mol", "Moldavian"},
    {0x044E, "mr", "mar", "Marathi"},
    {0x043E, "ms", "may", "Malay"},
    {0x043E, "ms", "msa", "Malay"},
    {0x043A, "mt", "mlt", "Maltese"},
    {0x0001, "my", "bur", "Burmese"},
    {0x0001, "my", "mya", "Burmese"},
    {0x0001, "na", "nau", "Nauru"},
    {0x0861, "ne", "nep", "Nepali"},
    {0x0413, "nl", "nld", "Dutch, Flemish"},
    {0x0413, "nl", "dut", "Dutch, Flemish"},
    {0x0414, "no", "nor", "Norsk"},
    {0x0001, "oc", "oci", "Occitan"},
    {0x0001, "om", "orm", "Afan, Oromo"},
    {0x0448, "or", "ori", "Oriya"},
    {0x0446, "pa", "pan", "Punjabi"},
    {0x0415, "pl", "pol", "Polish"},
    {0x0001, "ps", "pus", "Pashto, Pushto"},
    {0x0416, "pt", "por", "Portugues"},
    {0x0001, "qu", "que", "Quechua"},
    {0x0417, "rm", "roh", "Rhaeto-Romance"},
    {0x0001, "rn", "run", "Kirundi"},
    {0x0418, "ro", "rum", "Romanian"},
    {0x0418, "ro", "ron", "Romanian"},
    {0x0419, "ru", "rus", "Russian"},
    {0x0001, "rw", "kin", "Kinyarwanda"},
    {0x044F, "sa", "san", "Sanskrit"},
    {0x0001, "sd", "snd", "Sindhi"},
    {0x0001, "sg", "sag", "Sangho"},
    {0x0001, "sh", "scr", "Serbo-Croatian"},
    {0x0001, "si", "sin", "Sinhalese"},
    {0x041B, "sk", "slo", "Slovak"},
    {0x041B, "sk", "slk", "Slovak"},
    {0x0424, "sl", "slv", "Slovenian"},
    {0x0001, "sm", "smo", "Samoan"},
    {0x0001, "sn", "sna", "Shona"},
    {0x0001, "so", "som", "Somali"},
    {0x041C, "sq", "alb", "Albanian"},
    {0x041C, "sq", "sqi", "Albanian"},
    {0x041A, "sr", "scc", "Serbian"},
    {0x041A, "sr", "srp", "Serbian"},
    {0x0001, "ss", "ssw", "Siswati"},
    {0x0001, "st", "sot", "Sesotho"},
    {0x0001, "su", "sun", "Sundanese"},
    {0x041D, "sv", "swe", "Svenska"},
    {0x0441, "sw", "swa", "Swahili"},
    {0x0449, "ta", "tam", "Tamil"},
    {0x044A, "te", "tel", "Telugu"},
    {0x0001, "tg", "tgk", "Tajik"},
    {0x041E, "th", "tha", "Thai"},
    {0x0001, "ti", "tir", "Tigrinya"},
    {0x0001, "tk", "tuk", "Turkmen"},
    {0x0001, "tl", "tgl", "Tagalog"},
    {0x0432, "tn", "tsn", "Setswana"},
    {0x0001, "to", "ton", "Tonga"},
    {0x041F, "tr", "tur", "Turkish"},
    {0x0431, "ts", "tso", "Tsonga"},
    {0x0444, "tt", "tat", "Tatar"},
    {0x0001, "tw", "twi", "Twi"},
    {0x0001, "ug", "uig", "Uighur"},
    {0x0422, "uk", "ukr", "Ukrainian"},
    {0x0420, "ur", "urd", "Urdu"},
    {0x0443, "uz", "uzb", "Uzbek"},
    {0x042A, "vi", "vie", "Vietnamese"},
    {0x0001, "vo", "vol", "Volapuk"},
    {0x0001, "wo", "wol", "Wolof"},
    {0x0434, "xh", "xho", "Xhosa"},
    {0x043D, "yi", "yid", "Yiddish"},
    {0x0001, "yo", "yor", "Yoruba"},
    {0x0001, "za", "zha", "Zhuang"},
    {0x0804, "zh", "chi", "Chinese"},
    {0x0804, "zh", "zho", "Chinese"},
}};

namespace {

// Compares byte by byte after LowerAsciiChar; strings of different length never match.
bool EqualIgnoringAsciiCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (LowerAsciiChar(A[I]) != LowerAsciiChar(B[I])) return false;
    return true;
}

bool LessIgnoringAsciiCase(const std::string& A, const std::string& B) {
    // Bytes compare as unsigned, so a byte above 0x7F sorts after every ASCII letter at the same
    // position.
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        return static_cast<unsigned char>(LowerAsciiChar(X)) < static_cast<unsigned char>(LowerAsciiChar(Y));
    });
}

const TDvdLanguage* Unspecified() { return &DvdLanguageTable[0]; }

// First row whose two-letter code equals Code2 (row 0, having none, never matches).
const TDvdLanguage* FindCode2(std::string_view Code2) {
    for (const TDvdLanguage& L : DvdLanguageTable)
        if (!L.Code2.empty() && L.Code2 == Code2) return &L;
    return nullptr;
}

// A shared code returns the earlier row: heb gives the he row and yid gives the ji row.
const TDvdLanguage* FindCode3(std::string_view Code3) {
    for (const TDvdLanguage& L : DvdLanguageTable)
        if (!L.Code3.empty() && L.Code3 == Code3) return &L;
    return nullptr;
}

}  // namespace

const TDvdLanguage* DvdLanguageOfLocale(std::string_view Locale) {
    // Only the part before the first '_', '.' or '@' is used: de_DE.UTF-8 becomes de and en@euro
    // becomes en; with none of them the whole string is taken.
    const std::string_view Language = Locale.substr(0, Locale.find_first_of("_.@"));
    // C and POSIX are matched with exact case, before the code lookup lowercases anything.
    if (Language == "C" || Language == "POSIX") return Unspecified();
    return DvdLanguageByCode(Language);
}

const TDvdLanguage* DefaultDvdLanguage() {
    // Only the first variable that is set and non-empty is consulted; if its value names no known
    // language the result is Unspecified, and later variables are not tried.
    for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* Value = std::getenv(Name);
        if (Value && *Value) return DvdLanguageOfLocale(Value);
    }
    return Unspecified();
}

const TDvdLanguage* DvdLanguageByLCID(std::uint32_t LCID) {
    // The first row with that value wins, so a value shared by many rows maps to the earliest of
    // them; 0 gives row 0.
    for (const TDvdLanguage& L : DvdLanguageTable)
        if (L.LCID == LCID) return &L;
    return Unspecified();
}

const TDvdLanguage* DvdLanguageByCode(std::string_view Text) {
    // Lowercased first, so EN and En match as well.
    const std::string Code = LowerAscii(Text);
    const TDvdLanguage* Found = nullptr;
    // Two characters are read as a two-letter code; three or more use the first three, so english
    // finds eng, while en-US looks up en- and returns Unspecified. Shorter input also returns
    // Unspecified.
    if (Code.size() == 2)
        Found = FindCode2(Code);
    else if (Code.size() >= 3)
        Found = FindCode3(std::string_view(Code).substr(0, 3));
    return Found ? Found : Unspecified();
}

const TDvdLanguage* DvdLanguageByName(std::string_view Text) {
    const TDvdLanguage* First = nullptr;
    for (const TDvdLanguage& L : DvdLanguageTable) {
        // A row matches when its name is a case-insensitive prefix of Text, so text after the name
        // is allowed; the scan stops at the first such row in table order.
        if (Text.size() >= L.Name.size() && EqualIgnoringAsciiCase(Text.substr(0, L.Name.size()), L.Name)) {
            First = &L;
            break;
        }
    }
    // Unlike the code lookups, no match gives null rather than row 0; empty Text never matches,
    // because every row has a non-empty name.
    if (!First) return nullptr;

    // A pick-list entry "Name (xx)" names the row of its code, so that a choice of
    // "Yiddish (yi)" is not turned into the older code of an earlier row.
    const std::string_view Rest = Text.substr(First->Name.size());
    // Rest must be exactly five characters, such as " (yi)"; for "Yiddish (yi)" First is the ji
    // row, and the forward scan finds the yi row.
    if (Rest.size() == 5 && Rest.substr(0, 2) == " (" && Rest[4] == ')') {
        const std::string Code = LowerAscii(Rest.substr(2, 2));
        // Only rows at or after First are searched, and both name and code must agree; with no
        // such row First is kept.
        for (auto It = DvdLanguageTable.begin() + (First - DvdLanguageTable.data()); It != DvdLanguageTable.end(); ++It)
            if (It->Name == First->Name && It->Code2 == Code) return &*It;
    }
    return First;
}

void FillDvdLanguageList(TDvdLanguageList& List, bool Sorted) {
    TDvdLanguageList Entries;
    Entries.reserve(DvdLanguageTable.size());
    for (const TDvdLanguage& L : DvdLanguageTable) {
        std::string Text;
        Text.reserve(L.Name.size() + 5);
        // Row 0 yields "Unspecified ()", as it has no two-letter code.
        Text.append(L.Name).append(" (").append(L.Code2).append(")");
        // A sorted list also drops repeated texts and keeps the first row: the two German rows
        // give one "German (de)" entry that points at the deu row. An unsorted list keeps every
        // row in table order.
        if (Sorted && std::any_of(Entries.begin(), Entries.end(), [&](const TDvdLanguageListEntry& E) {
                return EqualIgnoringAsciiCase(E.Text, Text);
            }))
            continue;
        Entries.push_back({std::move(Text), &L});
    }
    if (Sorted)
        std::stable_sort(Entries.begin(), Entries.end(),
                         [](const TDvdLanguageListEntry& A, const TDvdLanguageListEntry& B) {
                             return LessIgnoringAsciiCase(A.Text, B.Text);
                         });
    // List is assigned only at the end, so it keeps its old contents if building throws.
    List = std::move(Entries);
}

bool LanguageCode2To3(std::string_view Code, std::string& Code3) {
    // Only the first two characters are used, lowercased, so EN-us gives eng; the first matching
    // row wins, so de gives deu and fr gives fre. Code3 is left unchanged on false.
    if (Code.size() < 2) return false;
    const TDvdLanguage* L = FindCode2(LowerAscii(Code.substr(0, 2)));
    if (!L) return false;
    Code3 = L->Code3;
    return true;
}

bool LanguageCode3To2(std::string_view Code, std::string& Code2) {
    // Likewise the first three characters: ger gives de and heb gives he. Code2 is left unchanged
    // on false.
    if (Code.size() < 3) return false;
    const TDvdLanguage* L = FindCode3(LowerAscii(Code.substr(0, 3)));
    if (!L) return false;
    Code2 = L->Code2;
    return true;
}

}  // namespace orv
