/*
 * Turns version texts into packed integers and numbers, and reads one file's version record into a
 * cached set of values. SetFileName clears the cache, stores the name and calls ReadFile. ReadFile
 * fills the values from the file's size and ReadVersionRecord, and it sets InfoLoaded only at its
 * end. Every accessor goes through Loaded, which calls ReadFile again while InfoLoaded is false
 * and otherwise serves the cache.
 */
#include "components/C_VersionInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdio>

#include "platform/VersionRecord.h"

namespace orv {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsAsciiLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

// A whole text that is a decimal number with "." as its point (blanks around it allowed).
std::optional<double> WholeNumber(std::string_view S) {
    while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
    while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
    // Copied so that a leading "+" can be removed: std::from_chars does not accept it, though it
    // accepts "-".
    std::string T(S);
    if (!T.empty() && T.front() == '+') T.erase(0, 1);
    // Only a sign, digits, one point and an exponent; no "inf", "nan" or hexadecimal.
    size_t I = 0;
    if (I < T.size() && T[I] == '-') ++I;
    // Counts digits on both sides of the point, so ".5" and "5." pass but "." or "-" alone do not.
    size_t Digits = 0;
    while (I < T.size() && IsDigit(T[I])) ++I, ++Digits;
    if (I < T.size() && T[I] == '.') {
        ++I;
        while (I < T.size() && IsDigit(T[I])) ++I, ++Digits;
    }
    if (Digits == 0) return std::nullopt;
    if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
        ++I;
        if (I < T.size() && (T[I] == '+' || T[I] == '-')) ++I;
        size_t E = 0;
        while (I < T.size() && IsDigit(T[I])) ++I, ++E;
        // An "e" without digits after it, as in "1e", rejects the text.
        if (E == 0) return std::nullopt;
    }
    // Any character left over rejects the whole text, e.g. "1.5 beta" or "2.1.0".
    if (I != T.size()) return std::nullopt;
    double V = 0;
    const auto R = std::from_chars(T.data(), T.data() + T.size(), V);
    if (R.ec != std::errc() || R.ptr != T.data() + T.size()) return std::nullopt;
    return V;
}

// Removes the bracket characters but keeps what they enclosed: "1.0 (build 5)" becomes "1.0 build
// 5".
std::string WithoutParentheses(const std::string& S) {
    std::string Out;
    for (char C : S)
        if (C != '(' && C != ')') Out += C;
    return Out;
}

}  // namespace

// "1.2.3" packs to 0x01020C00: the last character closes the third group after its digit was
// added, and the fourth group stays 0. An empty text packs to 0, and in "1..2" the empty second
// group is worth 0.
std::uint32_t ParseVersionString(std::string_view Text) {
    std::uint32_t N[4] = {};
    int Group = 0;
    std::uint32_t Value = 0;  // of the current group, wrapping at 2^32
    int Digits = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        // Digits beyond the 24th of a group are ignored; the unsigned wrap before that is well
        // defined.
        if (IsDigit(C) && Digits < 24) {
            Value = Value * 10u + static_cast<std::uint32_t>(C - '0');
            ++Digits;
        }
        if (C == '.' || C == ',' || I + 1 == Text.size()) {
            if (Group < 4) N[Group] = Value;
            ++Group;
            Value = 0;
            Digits = 0;
        }
    }
    // Release keeps 6 bits and build 10, so a release above 63 or a build above 1023 loses its
    // high bits.
    return (N[0] & 255u) << 24 | (N[1] & 255u) << 16 | (N[2] & 63u) << 10 | (N[3] & 1023u);
}

std::string PackedVersionToStr(std::uint32_t V) {
    return std::to_string(V >> 24) + "." + std::to_string((V >> 16) & 255) + "." + std::to_string((V >> 10) & 63) +
           "." + std::to_string(V & 1023);
}

// "1,5 beta" fails the first test; its comma becomes the point, giving "1.5 beta", and the blank
// and letters are erased, leaving "1.5", so 1.5.
double VersionTextToFloat(std::string_view Text) {
    if (Text.empty()) return 0;
    if (auto V = WholeNumber(Text)) return *V;
    // The first "," becomes "."; the first "." is the point; every other blank, ",", "."
    // and letter goes. The point's place is not moved by the deletions before it.
    std::string S(Text);
    if (const size_t Comma = S.find(','); Comma != std::string::npos) S[Comma] = '.';
    size_t Point = S.find('.');
    // A point at the very end gets a "0" after it so the text still ends in a digit.
    if (Point != std::string::npos && Point + 1 == S.size()) S += '0';
    for (size_t I = 0; I < S.size();) {
        const char C = S[I];
        if ((C == ' ' || C == ',' || C == '.' || IsAsciiLetter(C)) && I != Point)
            S.erase(I, 1);
        else
            ++I;
    }
    // A text with no digits left, such as "beta", ends as "" and gives 0.
    return WholeNumber(S).value_or(0);
}

// Knows only these five identifiers; every other one gives "Unknown language".
std::string VersionLanguageName(std::uint16_t LanguageId) {
    switch (LanguageId) {
        case 0x0000: return "Language Neutral";
        case 0x0409: return "English (United States)";
        case 0x0809: return "English (United Kingdom)";
        case 0x0407: return "German (Germany)";
        case 0x040C: return "French (France)";
    }
    return "Unknown language";
}

// readlink writes no terminating zero and may cut the path, so a result filling the whole buffer
// is taken as cut and gives an empty path, as does a failed call.
std::string ExecutablePath() {
    char Buf[PATH_MAX];
    const ssize_t N = ::readlink("/proc/self/exe", Buf, sizeof Buf);
    if (N <= 0 || static_cast<size_t>(N) >= sizeof Buf) return {};
    return std::string(Buf, static_cast<size_t>(N));
}

TCustomversion_Info::TCustomversion_Info() { UseExecutable(); }

// The base constructor has already read the running program; clearing name and values leaves
// InfoLoaded false, and each later ReadFile returns at once on the empty name.
TVersionInfo::TVersionInfo() {
    FileName_.clear();
    ClearValues();
}

void TCustomversion_Info::SetFileName(const std::string& Name) {
    ClearValues();
    FileName_ = Name;
    ReadFile();
}

void TCustomversion_Info::UseExecutable() { SetFileName(ExecutablePath()); }

// InfoLoaded is cleared first, so any early return leaves the file to be tried again; an empty
// name, a failed stat or a directory return before the size is read.
void TCustomversion_Info::ReadFile() {
    V_.InfoLoaded = false;
    struct stat St;
    if (FileName_.empty() || ::stat(FileName_.c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return;
    // The size is kept even when the file then turns out to carry no version record.
    V_.FileSize = St.st_size;
    const auto R = ReadVersionRecord(FileName_);
    if (!R || R->Translations.empty()) return;
    // The first translation gives the value and the language; the count covers all of them.
    V_.TranslationValue = R->Translations[0];
    V_.LanguageCount = static_cast<int>(R->Translations.size());
    V_.LanguageName = VersionLanguageName(static_cast<std::uint16_t>(R->Translations[0] & 0xFFFF));

    const TVersionRecordHead& H = R->Head;
    V_.FileDate = static_cast<double>(((H.FileDateLS & 0xFFFFu) << 16) | (H.FileDateMS & 0xFFFFu));
    V_.FileFlags = H.FileFlags;
    V_.FileFlagsMask = H.FileFlagsMask;
    V_.FileMajorVersion = H.FileVersionMS;
    V_.FileMinorVersion = H.FileVersionLS;
    V_.FileOS = H.FileOS;
    V_.FileType = H.FileType;
    V_.FileSubtype = H.FileSubtype;
    V_.ProductMajorVersion = H.ProductVersionMS;
    V_.ProductMinorVersion = H.ProductVersionLS;

    auto Text = [&](std::string_view Name) {
        const std::string* T = R->Text(Name);
        return T ? *T : std::string();
    };
    V_.Comments = Text("Comments");
    V_.CompanyName = Text("CompanyName");
    V_.FileDescription = Text("FileDescription");
    // Parentheses are removed before conversion, so the float and FileVersionInt both work on the
    // stripped text.
    V_.FileVersion = WithoutParentheses(Text("FileVersion"));
    V_.FileVersionFloat = VersionTextToFloat(V_.FileVersion);
    V_.InternalName = Text("InternalName");
    V_.LegalCopyright = Text("LegalCopyright");
    V_.LegalTrademark = Text("LegalTrademarks");
    V_.OriginalFilename = Text("OriginalFilename");
    V_.ProductName = Text("ProductName");
    V_.ProductVersion = WithoutParentheses(Text("ProductVersion"));
    V_.ProductVersionFloat = VersionTextToFloat(V_.ProductVersion);
    V_.InfoLoaded = true;
}

const TCustomversion_Info::TValues& TCustomversion_Info::Loaded() {
    if (!V_.InfoLoaded) ReadFile();
    return V_;
}

std::string TCustomversion_Info::Comments() { return Loaded().Comments; }
std::string TCustomversion_Info::CompanyName() { return Loaded().CompanyName; }
std::string TCustomversion_Info::FileDescription() { return Loaded().FileDescription; }
double TCustomversion_Info::FileDate() { return Loaded().FileDate; }
std::uint32_t TCustomversion_Info::FileFlags() { return Loaded().FileFlags; }
std::uint32_t TCustomversion_Info::FileFlagsMask() { return Loaded().FileFlagsMask; }
std::uint32_t TCustomversion_Info::FileMajorVersion() { return Loaded().FileMajorVersion; }
std::uint32_t TCustomversion_Info::FileMinorVersion() { return Loaded().FileMinorVersion; }
std::uint32_t TCustomversion_Info::FileOS() { return Loaded().FileOS; }
std::uint32_t TCustomversion_Info::FileType() { return Loaded().FileType; }
std::uint32_t TCustomversion_Info::FileSubtype() { return Loaded().FileSubtype; }
std::string TCustomversion_Info::FileVersion() { return Loaded().FileVersion; }
std::int64_t TCustomversion_Info::FileSize() { return Loaded().FileSize; }
double TCustomversion_Info::FileVersionFloat() { return Loaded().FileVersionFloat; }
// Packed anew on each call from the cached text rather than stored.
std::uint32_t TCustomversion_Info::FileVersionInt() { return ParseVersionString(Loaded().FileVersion); }
std::string TCustomversion_Info::InternalName() { return Loaded().InternalName; }
int TCustomversion_Info::LanguageCount() { return Loaded().LanguageCount; }
std::string TCustomversion_Info::LanguageName() { return Loaded().LanguageName; }
std::string TCustomversion_Info::LegalCopyright() { return Loaded().LegalCopyright; }
std::string TCustomversion_Info::LegalTrademark() { return Loaded().LegalTrademark; }
std::string TCustomversion_Info::OriginalFilename() { return Loaded().OriginalFilename; }
std::uint32_t TCustomversion_Info::ProductMajorVersion() { return Loaded().ProductMajorVersion; }
std::uint32_t TCustomversion_Info::ProductMinorVersion() { return Loaded().ProductMinorVersion; }
std::string TCustomversion_Info::ProductName() { return Loaded().ProductName; }
std::string TCustomversion_Info::ProductVersion() { return Loaded().ProductVersion; }
double TCustomversion_Info::ProductVersionFloat() { return Loaded().ProductVersionFloat; }
std::uint32_t TCustomversion_Info::TranslationValue() { return Loaded().TranslationValue; }
bool TCustomversion_Info::InfoLoaded() { return Loaded().InfoLoaded; }

}  // namespace orv
