// The font object the engine hands to the text engine: face name, height, style bits,
// colour and character set, with the point size derived at 96 dots per inch.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

// Font style bits (bold, italic, underline, strike-out), also used by the subtitle tag states.
inline constexpr std::uint32_t fsBold = 1;
inline constexpr std::uint32_t fsItalic = 2;
inline constexpr std::uint32_t fsUnderline = 4;
inline constexpr std::uint32_t fsStrikeOut = 8;

// Character sets of a font (the values fonts are chosen by).
inline constexpr std::uint8_t ANSI_CHARSET = 0;
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;
inline constexpr std::uint8_t SYMBOL_CHARSET = 2;
inline constexpr std::uint8_t MAC_CHARSET = 77;
inline constexpr std::uint8_t SHIFTJIS_CHARSET = 128;
inline constexpr std::uint8_t HANGEUL_CHARSET = 129;
inline constexpr std::uint8_t JOHAB_CHARSET = 130;
inline constexpr std::uint8_t GB2312_CHARSET = 134;
inline constexpr std::uint8_t CHINESEBIG5_CHARSET = 136;
inline constexpr std::uint8_t GREEK_CHARSET = 161;
inline constexpr std::uint8_t TURKISH_CHARSET = 162;
inline constexpr std::uint8_t VIETNAMESE_CHARSET = 163;
inline constexpr std::uint8_t HEBREW_CHARSET = 177;
inline constexpr std::uint8_t ARABIC_CHARSET = 178;
inline constexpr std::uint8_t BALTIC_CHARSET = 186;
inline constexpr std::uint8_t RUSSIAN_CHARSET = 204;
inline constexpr std::uint8_t THAI_CHARSET = 222;
inline constexpr std::uint8_t EASTEUROPE_CHARSET = 238;
inline constexpr std::uint8_t OEM_CHARSET = 255;

// Font pitch.
enum TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };

// Colours: 0x00BBGGRR (red lowest), or a system colour: 0x80000000 | its index.
inline constexpr std::uint32_t clBlack = 0x000000;
inline constexpr std::uint32_t clWhite = 0xFFFFFF;
inline constexpr std::uint32_t clWindow = 0x80000005;
inline constexpr std::uint32_t clWindowText = 0x80000008;
inline constexpr std::uint32_t clBtnFace = 0x8000000F;
// A colour as red, green and blue (0x00BBGGRR): system colours take the values this
// platform gives them (window text black, window white, ...).
std::uint32_t ColorToRGB(std::uint32_t Color);

// The language (as fontconfig names it) that stands for a character set; empty when none does.
const char* CharsetLanguage(std::uint8_t Charset);
// The character set whose text a Windows code page holds (DEFAULT_CHARSET when none fits).
std::uint8_t CodePageCharset(std::uint32_t CodePage);
// The code page in which texts of a font character set are stored (0: the system's ANSI page,
// 1: its OEM page).
std::uint32_t CharsetCodePage(std::int64_t Charset);

class TTextFont {
public:
    static constexpr int PixelsPerInch = 96;

    std::string Name = "Tahoma";
    // Negative: character height (em size) in pixels; positive: cell height (ascent + descent).
    int Height = -11;
    std::uint32_t Style = 0;                   // fsBold | fsItalic | fsUnderline | fsStrikeOut
    std::uint32_t Color = clWindowText;        // see ColorToRGB
    std::uint8_t Charset = DEFAULT_CHARSET;
    std::int32_t Orientation = 0;              // carried and stored; text is drawn unrotated
    TFontPitch Pitch = fpDefault;

    // Size in points from the height (a positive height gives a negative size), and back.
    int Size() const;
    void SetSize(int Points);

    bool Bold() const { return (Style & fsBold) != 0; }
    bool Italic() const { return (Style & fsItalic) != 0; }

    bool operator==(const TTextFont&) const = default;
};

}  // namespace orv
