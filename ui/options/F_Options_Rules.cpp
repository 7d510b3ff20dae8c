/*
 * Converts between the settings' units and the entry indexes or texts shown by the options
 * dialog's lists and spinners: target sizes, burn speeds, encoding quality, DVD languages, writer
 * letters and chapter durations. The functions come in pairs, one for each direction. Unknown or
 * out-of-range input falls back to a fixed entry, a default or an empty value instead of failing.
 */
#include "ui/options/F_Options_Rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/base/U_Round.h"
#include "engine/base/Various_utils.h"

namespace orv {

TTargetSizeShown TargetSizeToForm(std::int32_t Value) {
    // Out-of-range sizes are clamped first. 4400 and 8100 get the list's first two entries; any
    // other size gets index -1 and text, so 700 becomes "700 MB" if it lies in range.
    const std::int32_t V = std::clamp(Value, MinTargetSize, MaxTargetSize);
    if (V == 4400) return {0, {}};
    if (V == 8100) return {1, {}};
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%d MB", static_cast<int>(V));
    return {-1, Buf};
}

// Only the first run of digits counts, and spaces inside it are skipped. "4 700 MB" gives 4700,
// "ab12c3" gives 12, and text without digits gives DefaultTargetSizeMB.
std::int64_t TargetSizeDigits(std::string_view Text) {
    std::int64_t Number = 0;
    bool Digits = false;
    for (char C : Text) {
        if (C == ' ') continue;
        if (C >= '0' && C <= '9') {
            Digits = true;
            // Saturates far above the range; the clamp below brings it back.
            Number = std::min<std::int64_t>(Number * 10 + (C - '0'), 1'000'000'000);
        } else if (Digits) {
            break;
        }
    }
    return Digits ? Number : DefaultTargetSizeMB;
}

std::int32_t TargetSizeFromText(std::string_view Text) {
    // Entry 1 gives 8100. Entries 0 and 2 give DefaultTargetSizeMB, without reading any digits in
    // their text.
    if (Text == TargetSizeEntries[1]) return 8100;
    if (Text == TargetSizeEntries[0] || Text == TargetSizeEntries[2]) return DefaultTargetSizeMB;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(TargetSizeDigits(Text), MinTargetSize, MaxTargetSize));
}

namespace {

// The number of "8x", "x8", "2.4X"; nothing for other texts.
bool SpeedNumber(std::string_view Text, double& Value) {
    // "8X" lowercases to "8x" and reads as 8. "x" alone is too short. "x8x" fails because only one
    // x is removed, and the leftover "8x" does not parse completely.
    std::string S = LowerAscii(TrimBlanks(std::string(Text)));
    if (S.size() < 2) return false;
    if (S.front() == 'x')
        S.erase(0, 1);
    else if (S.back() == 'x')
        S.pop_back();
    else
        return false;
    const auto Res = std::from_chars(S.data(), S.data() + S.size(), Value);
    return Res.ec == std::errc() && Res.ptr == S.data() + S.size() && Value > 0;
}

}  // namespace

// The exact stored text is tried first, then the numeric value against entries from 1 on. So "8X"
// matches an entry written "8x", while entry 0 is never matched by number. An unknown speed
// selects entry 0.
int SpeedEntryOf(std::string_view Stored) {
    for (size_t I = 0; I < SpeedEntries.size(); ++I)
        if (Stored == SpeedEntries[I]) return static_cast<int>(I);
    double Wanted = 0;
    if (!SpeedNumber(Stored, Wanted)) return 0;
    for (size_t I = 1; I < SpeedEntries.size(); ++I) {
        double Entry = 0;
        if (SpeedNumber(SpeedEntries[I], Entry) && std::fabs(Entry - Wanted) < 1e-9) return static_cast<int>(I);
    }
    return 0;
}

std::string SpeedOfEntry(int Entry) {
    if (Entry <= 0 || Entry >= static_cast<int>(SpeedEntries.size())) return std::string(SpeedEntries[0]);
    return std::string(SpeedEntries[static_cast<size_t>(Entry)]);
}

int QualityEntryOfQmin(std::int32_t Qmin) {
    // Only qmin 1 and 3 have entries of their own. Every other value maps to the middle entry.
    if (Qmin == 1) return 0;
    if (Qmin == 3) return 2;
    return 1;
}

std::int32_t QminOfQualityEntry(int Entry) {
    if (Entry == 0) return 1;
    if (Entry == 2) return 3;
    return 2;
}

// Entries with no language are skipped. If no Code2 matches, the first entry pointing at the
// table's first language is chosen, and otherwise entry 0. An empty list gives -1, meaning no
// selection.
int LanguageEntryOfCode(const TDvdLanguageList& List, std::string_view Code) {
    if (List.empty()) return -1;
    int Unspecified = -1;
    for (size_t I = 0; I < List.size(); ++I) {
        const TDvdLanguage* L = List[I].Language;
        if (!L) continue;
        if (L->Code2 == Code) return static_cast<int>(I);
        if (Unspecified < 0 && L == &DvdLanguageTable[0]) Unspecified = static_cast<int>(I);
    }
    return Unspecified >= 0 ? Unspecified : 0;
}

std::string CodeOfLanguageEntry(const TDvdLanguageList& List, int Entry) {
    if (List.empty()) return {};
    if (Entry < 0 || Entry >= static_cast<int>(List.size())) Entry = 0;
    // An entry with no language gives an empty code.
    const TDvdLanguage* L = List[static_cast<size_t>(Entry)].Language;
    return L ? std::string(L->Code2) : std::string();
}

int WriterEntryOfLetter(const TEngineLines& Writers, std::uint8_t Letter) {
    if (Writers.empty()) return -1;
    // Letters are compared without case, so a stored 'd' selects a writer listed as 'D'. A letter
    // not found selects entry 0.
    for (size_t I = 0; I < Writers.size(); ++I)
        if (LowerAsciiChar(static_cast<char>(Writers[I].Object)) == LowerAsciiChar(static_cast<char>(Letter)))
            return static_cast<int>(I);
    return 0;
}

std::uint8_t WriterLetterOfEntry(const TEngineLines& Writers, int Entry) {
    if (Writers.empty()) return 0;
    if (Entry < 0 || Entry >= static_cast<int>(Writers.size())) Entry = 0;
    return static_cast<std::uint8_t>(Writers[static_cast<size_t>(Entry)].Object);
}

double ChapterMsToSpin(std::int64_t Ms) {
    // Milliseconds are divided as integers before the conversion to double, so 1999 ms shows 1.
    // The result is then clamped to 0..MaxChapterSpinSeconds.
    return std::clamp(static_cast<double>(Ms / 1000), 0.0, MaxChapterSpinSeconds);
}

// The seconds are rounded by RoundHalfEven to a whole number and then scaled, so 90 gives 90000.
std::int64_t ChapterSpinToMs(double Seconds) { return RoundHalfEven(Seconds) * 1000; }

}  // namespace orv
