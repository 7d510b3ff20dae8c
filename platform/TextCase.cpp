/*
 * Upper-cases UTF-8 text one code point at a time. UpperCaseText decodes each sequence with
 * DecodeAt, maps it through Upper, and re-encodes it with Encode. A byte that does not start a
 * valid sequence is copied as it stands. ASCII is mapped directly, and other code points use
 * towupper_l with the shared C.UTF-8 locale. SameTextNoCase compares the two upper-cased results.
 */
#include "platform/TextCase.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace orv {

namespace {

// The locale whose character classes give the upper-case letters; none (ASCII only)
// when the system lacks it. Made once and never changed.
locale_t CaseLocale() {
    // A function-local static is set up once, even when several threads call it first. newlocale
    // returns a null locale on failure, and Upper then leaves non-ASCII unchanged.
    static const locale_t L = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return L;
}

// Decodes one UTF-8 sequence at Text[I]; its length in *Len, 0 when it is not valid.
char32_t DecodeAt(std::string_view Text, size_t I, size_t* Len) {
    const auto B = [&](size_t K) { return static_cast<unsigned char>(Text[I + K]); };
    const unsigned char C = B(0);
    size_t N = 0;
    char32_t Cp = 0;
    if (C < 0x80) { *Len = 1; return C; }
    // 0xC0 and 0xC1 could only begin overlong two-byte forms, so they fall to the invalid branch.
    if (C >= 0xC2 && C <= 0xDF) { N = 2; Cp = C & 0x1F; }
    else if (C >= 0xE0 && C <= 0xEF) { N = 3; Cp = C & 0x0F; }
    else if (C >= 0xF0 && C <= 0xF4) { N = 4; Cp = C & 0x07; }
    else { *Len = 0; return 0; }
    // Checked before any continuation byte is read, so a sequence cut off at the end of the text
    // never reads past it.
    if (I + N > Text.size()) { *Len = 0; return 0; }
    for (size_t K = 1; K < N; ++K) {
        if ((B(K) & 0xC0) != 0x80) { *Len = 0; return 0; }
        Cp = (Cp << 6) | (B(K) & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, below 0x800, and is rejected.
    const bool Overlong = (N == 3 && Cp < 0x800) || (N == 4 && Cp < 0x10000);
    if (Overlong || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) { *Len = 0; return 0; }
    *Len = N;
    return Cp;
}

void Encode(char32_t Cp, std::string& Out) {
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Cp >> 18));
        Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

char32_t Upper(char32_t Cp) {
    if (Cp < 0x80) return (Cp >= 'a' && Cp <= 'z') ? Cp - ('a' - 'A') : Cp;
    const locale_t L = CaseLocale();
    if (!L) return Cp;
    const char32_t U = static_cast<char32_t>(towupper_l(static_cast<wint_t>(Cp), L));
    // A surrogate or an out-of-range answer would not encode; keep the letter then.
    return (U > 0x10FFFF || (U >= 0xD800 && U <= 0xDFFF)) ? Cp : U;
}

}  // namespace

std::string UpperCaseText(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size());
    for (size_t I = 0; I < Text.size();) {
        size_t Len = 0;
        const char32_t Cp = DecodeAt(Text, I, &Len);
        // Only this one byte is copied, so a broken sequence never swallows the valid text after
        // it.
        if (Len == 0) {
            Out += Text[I++];
            continue;
        }
        Encode(Upper(Cp), Out);
        I += Len;
    }
    return Out;
}

bool SameTextNoCase(std::string_view A, std::string_view B) {
    // Byte-equal texts skip both conversions.
    if (A.size() == B.size() && A == B) return true;
    return UpperCaseText(A) == UpperCaseText(B);
}

}  // namespace orv
