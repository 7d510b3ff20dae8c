// The platform's identifiers of colours and font character sets, as stored properties
// write them.
#include <array>
#include <optional>
#include <string_view>

#include "engine/project/U_PublishedProperties.h"

namespace orv {

namespace {

// One identifier and the value it stands for; both tables below are searched linearly in array
// order.
template <class V>
struct TIdent {
    V Value;
    std::string_view Name;
};

// Colours: 0x00BBGGRR, or a system colour (0x80000000 | its index).
constexpr std::array<TIdent<std::uint32_t>, 52> ColorIdents{{
    {0x000000, "clBlack"},          {0x000080, "clMaroon"},
    {0x008000, "clGreen"},          {0x008080, "clOlive"},
    {0x800000, "clNavy"},           {0x800080, "clPurple"},
    {0x808000, "clTeal"},           {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},         {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},           {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},           {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},           {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},     {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},          {0xA4A0A0, "clMedGray"},
    {0x8000000A, "clActiveBorder"}, {0x80000002, "clActiveCaption"},
    {0x8000000C, "clAppWorkSpace"}, {0x80000001, "clBackground"},
    {0x8000000F, "clBtnFace"},      {0x80000014, "clBtnHighlight"},
    {0x80000010, "clBtnShadow"},    {0x80000012, "clBtnText"},
    {0x80000009, "clCaptionText"},  {0x20000000, "clDefault"},
    {0x8000001B, "clGradientActiveCaption"},
    {0x8000001C, "clGradientInactiveCaption"},
    {0x80000011, "clGrayText"},     {0x8000000D, "clHighlight"},
    {0x8000000E, "clHighlightText"}, {0x8000001A, "clHotLight"},
    {0x8000000B, "clInactiveBorder"}, {0x80000003, "clInactiveCaption"},
    {0x80000013, "clInactiveCaptionText"},
    {0x80000018, "clInfoBk"},       {0x80000017, "clInfoText"},
    {0x80000004, "clMenu"},         {0x8000001E, "clMenuBar"},
    {0x8000001D, "clMenuHighlight"}, {0x80000007, "clMenuText"},
    {0x1FFFFFFF, "clNone"},         {0x80000000, "clScrollBar"},
    {0x80000015, "cl3DDkShadow"},   {0x80000016, "cl3DLight"},
    {0x80000005, "clWindow"},       {0x80000006, "clWindowFrame"},
    {0x80000008, "clWindowText"},
}};

// Font character-set identifiers keyed by their 8-bit numbers, the values that Charset properties
// store.
constexpr std::array<TIdent<std::uint8_t>, 19> CharsetIdents{{
    {0, "ANSI_CHARSET"},       {1, "DEFAULT_CHARSET"},    {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},       {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},    {134, "GB2312_CHARSET"},   {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},    {162, "TURKISH_CHARSET"},  {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},   {178, "ARABIC_CHARSET"},   {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"},  {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
}};

// Gives the name of the first entry whose value equals Value, or nothing; WriteProperty then falls
// back to writing the number.
template <class V, std::size_t N>
std::optional<std::string_view> NameOf(const std::array<TIdent<V>, N>& Table, V Value) {
    for (const auto& I : Table)
        if (I.Value == Value) return I.Name;
    return std::nullopt;
}

// Gives the value of the first entry whose name matches without regard to ASCII case, so "CLRED"
// and "clred" both find clRed's value.
template <class V, std::size_t N>
std::optional<V> ValueOf(const std::array<TIdent<V>, N>& Table, std::string_view Name) {
    for (const auto& I : Table)
        if (SameAsciiText(I.Name, Name)) return I.Value;
    return std::nullopt;
}

}  // namespace

// WriteProperty uses it for Color properties only; ColorWord values are always written as numbers.
std::optional<std::string_view> ColorIdent(std::uint32_t Color) { return NameOf(ColorIdents, Color); }
// Used on reading for both Color and ColorWord; an unknown name leaves the caller to parse the
// text as a number.
std::optional<std::uint32_t> IdentColor(std::string_view Ident) { return ValueOf(ColorIdents, Ident); }
// The charset counterpart of ColorIdent, used when writing Charset properties.
std::optional<std::string_view> CharsetIdent(std::uint8_t Charset) { return NameOf(CharsetIdents, Charset); }
// The charset counterpart of IdentColor; an unknown name makes ReadProperty parse the text as a
// number.
std::optional<std::uint8_t> IdentCharset(std::string_view Ident) { return ValueOf(CharsetIdents, Ident); }

}  // namespace orv
