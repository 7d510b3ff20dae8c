// The subtitle style editor's conversions between a style and its controls, without a
// window: contrast fields, alignment buttons, list texts and the values lists keep.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/subtitles/U_SttBase.h"

namespace orv {

// The contrast fields show opacity: 0 fully transparent, 255 opaque. The colour word keeps
// transparency (0 opaque, 255 fully transparent). Values outside 0-255 are clamped.
inline constexpr int ContrastMax = 255;
int ContrastOfTransparency(std::uint8_t Transparency);
std::uint8_t TransparencyOfContrast(int Contrast);
// The colour word with another transparency byte.
TSttColor WithTransparency(TSttColor Color, std::uint8_t Transparency);

// The nine alignment buttons in their order on the form: TL, CL, BL, TC, CC, BC, TR, CR, BR.
inline constexpr int AlignButtonCount = 9;
extern const std::array<const char*, AlignButtonCount> AlignButtonCaptions;
// The button of an alignment (-1 for none), and the alignment of a button (-1, no button
// checked: bottom centre).
int AlignButtonOf(E_Subtitle_Align Align);
E_Subtitle_Align AlignOfButton(int Button);

// The wrap styles the list offers, in their order (item i is wrap style i).
inline constexpr int WrapStyleItemCount = 4;
extern const std::array<const char*, WrapStyleItemCount> WrapStyleTexts;
// The item of a list holding Text, else Selected (-1 when neither names an item).
int WrapStyleItemOf(std::string_view Text, int Selected);

// The font sizes offered by the style editor.
inline constexpr std::array<int, 17> StyleFontSizes = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 72};
// A typed size: its number when the text is one (surrounding blanks allowed, 1 to 1638
// points), else Old.
int FontSizeOfText(std::string_view Text, int Old);

// The group caption: "Current Style [%s], Resolution %dx%d", or "Current Style [-]".
inline constexpr const char* StyleCaptionFormat = "Current Style [%s], Resolution %dx%d";
// Why a style name was refused.
inline constexpr const char* StyleNameTakenText =
    "The name \"%s\" is already taken by another style (names are compared without regard to case).";
inline constexpr const char* StyleNameEmptyText = "A style needs a name.";
inline constexpr const char* StyleCaptionNone = "Current Style [-]";
std::string StyleCaption(const TTypeSettingEntry* Entry, std::string_view Format = StyleCaptionFormat,
                         std::string_view None = StyleCaptionNone);

// Angle field (degrees, one decimal) and the style's tenths.
double AngleFieldOf(std::int32_t Tenths);
std::int32_t AngleOfField(double Degrees);

// "#RRGGBB" of a colour 0x00BBGGRR (upper-case digits), and back ("#" optional, exactly
// six hexadecimal digits); nothing for any other text.
std::string HtmlColorText(std::uint32_t Bgr);
std::optional<std::uint32_t> ParseHtmlColor(std::string_view Text);

}  // namespace orv
