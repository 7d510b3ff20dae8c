/*
 * Converts font sizes between points and pixel heights at a fixed 96 dots per inch, resolves
 * colours to red, green and blue, and maps character sets to languages and code pages and back.
 * MulDiv rounds halves away from zero and gives -1 when the divisor is zero or the rounded
 * magnitude exceeds int. Size and SetSize both go through it and negate its result, so a -1 from
 * it becomes a size or height of 1. The three character-set functions are plain lookups that fall
 * back to a default for any value they do not list.
 */
#include "platform/TextFont.h"

#include <cstdlib>
#include <limits>

namespace orv {

namespace {

// A * B / C rounded to the nearest integer, halves away from zero.
int MulDiv(int A, int B, int C) {
    if (C == 0) return -1;
    // The product is formed in 64 bits, so A * B cannot overflow int before the division.
    long long p = static_cast<long long>(A) * B;
    long long q = C;
    // The divisor is made positive, so the sign of the result comes from p alone.
    if (q < 0) {
        p = -p;
        q = -q;
    }
    // Rounds the magnitude to nearest with halves up. For example, A = -11, B = 72, C = 96 gives p
    // = -792, and r = (1584 + 96) / 192 = 8, so the result is -8.
    long long r = (std::llabs(p) * 2 + q) / (2 * q);
    // Only the magnitude is compared, and r is never negative here.
    if (r > std::numeric_limits<int>::max()) return -1;  // no result (as the system's MulDiv)
    return static_cast<int>(p < 0 ? -r : r);
}

}  // namespace

// With the default Height of -11: MulDiv(-11, 72, 96) = -8, so Size() is 8. A positive cell height
// gives a negative size.
int TTextFont::Size() const { return -MulDiv(Height, 72, PixelsPerInch); }

// SetSize(8): MulDiv(8, 96, 72) = (1536 + 72) / 144 = 11, so Height becomes -11, and Size() then
// gives 8 again.
void TTextFont::SetSize(int Points) { Height = -MulDiv(Points, PixelsPerInch, 72); }

std::uint32_t ColorToRGB(std::uint32_t Color) {
    // Only a high byte of exactly 0x80 marks a system colour. Any other value keeps its low 24
    // bits and loses its high byte.
    if ((Color & 0xFF000000u) != 0x80000000u) return Color & 0x00FFFFFFu;
    // Only the low byte selects the system colour. For example, clBtnFace (0x8000000F) gives
    // 0xF0F0F0, and clWindowText (0x80000008) falls to the default, black.
    switch (Color & 0xFFu) {
        case 0x05: return 0xFFFFFF;  // window
        case 0x0E: return 0xFFFFFF;  // highlight text
        case 0x0F: return 0xF0F0F0;  // button face
        case 0x0D: return 0xD77800;  // highlight
        case 0x10: return 0xA0A0A0;  // button shadow
        case 0x11: return 0x6D6D6D;  // grey text
        case 0x14: return 0xFFFFFF;  // button highlight
        default: return 0x000000;    // window text, button text, caption text, ...
    }
}

// DEFAULT, SYMBOL, MAC and OEM character sets have no case here, so they give the empty string.
const char* CharsetLanguage(std::uint8_t Charset) {
    switch (Charset) {
        case ANSI_CHARSET: return "en";
        case SHIFTJIS_CHARSET: return "ja";
        case HANGEUL_CHARSET:
        case JOHAB_CHARSET: return "ko";
        case GB2312_CHARSET: return "zh-cn";
        case CHINESEBIG5_CHARSET: return "zh-tw";
        case GREEK_CHARSET: return "el";
        case TURKISH_CHARSET: return "tr";
        case VIETNAMESE_CHARSET: return "vi";
        case HEBREW_CHARSET: return "he";
        case ARABIC_CHARSET: return "ar";
        case BALTIC_CHARSET: return "lt";
        case RUSSIAN_CHARSET: return "ru";
        case THAI_CHARSET: return "th";
        case EASTEUROPE_CHARSET: return "pl";
        default: return "";
    }
}

// Several code pages collapse to one character set. A code page not listed gives DEFAULT_CHARSET.
std::uint8_t CodePageCharset(std::uint32_t CodePage) {
    switch (CodePage) {
        case 1252: case 28591: case 28605: case 850: case 437: return ANSI_CHARSET;
        case 1250: case 28592: case 852: return EASTEUROPE_CHARSET;
        case 1251: case 866: case 855: case 20866: case 21866: case 28595: case 10007: return RUSSIAN_CHARSET;
        case 1253: case 737: case 869: case 28597: case 10006: return GREEK_CHARSET;
        case 1254: case 857: case 28599: case 10081: return TURKISH_CHARSET;
        case 1255: case 862: case 28598: case 38598: case 10005: case 20424: return HEBREW_CHARSET;
        case 1256: case 708: case 709: case 710: case 720: case 864: case 28596: case 10004: case 20420:
            return ARABIC_CHARSET;
        case 1257: case 775: case 28594: case 28603: return BALTIC_CHARSET;
        case 1258: return VIETNAMESE_CHARSET;
        case 874: return THAI_CHARSET;
        case 932: case 20932: case 50220: case 51932: return SHIFTJIS_CHARSET;
        case 936: case 54936: return GB2312_CHARSET;
        case 949: case 51949: return HANGEUL_CHARSET;
        case 1361: return JOHAB_CHARSET;
        case 950: return CHINESEBIG5_CHARSET;
        default: return DEFAULT_CHARSET;
    }
}

// The parameter is 64 bits wide, so values outside the byte range reach the default and give 0.
std::uint32_t CharsetCodePage(std::int64_t Charset) {
    switch (Charset) {
        case ANSI_CHARSET:
        case DEFAULT_CHARSET:
        // ANSI, DEFAULT and SYMBOL all give 0, so a 0 result does not tell them apart.
        case SYMBOL_CHARSET: return 0;  // the system's ANSI page
        case MAC_CHARSET: return 10000;
        case SHIFTJIS_CHARSET: return 932;
        case HANGEUL_CHARSET: return 949;
        case JOHAB_CHARSET: return 1361;
        case GB2312_CHARSET: return 936;
        case CHINESEBIG5_CHARSET: return 950;
        case GREEK_CHARSET: return 1253;
        case TURKISH_CHARSET: return 1254;
        case VIETNAMESE_CHARSET: return 1258;
        case HEBREW_CHARSET: return 1255;
        case ARABIC_CHARSET: return 1256;
        case BALTIC_CHARSET: return 1257;
        case RUSSIAN_CHARSET: return 1251;
        case THAI_CHARSET: return 874;
        case EASTEUROPE_CHARSET: return 1250;
        case OEM_CHARSET: return 1;  // the system's OEM page
        default: return 0;
    }
}

}  // namespace orv
