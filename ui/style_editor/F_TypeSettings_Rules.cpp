/*
 * Stateless conversions between a style's values and the editor's controls: contrast against the
 * transparency byte, alignment buttons, wrap-style list items, typed font sizes, the caption,
 * angle tenths and HTML colour text.
 */
#include "ui/style_editor/F_TypeSettings_Rules.h"

#include <algorithm>
#include <charconv>

#include "engine/base/U_Format.h"
#include "engine/base/U_Round.h"

namespace orv {

// Transparency 0 gives contrast 255. Going back, a contrast of 300 clamps to 255 and gives
// transparency 0, and -5 clamps to 0 and gives 255.
int ContrastOfTransparency(std::uint8_t Transparency) { return ContrastMax - Transparency; }

std::uint8_t TransparencyOfContrast(int Contrast) {
    return static_cast<std::uint8_t>(ContrastMax - std::clamp(Contrast, 0, ContrastMax));
}

TSttColor WithTransparency(TSttColor Color, std::uint8_t Transparency) {
    // The low 24 colour bits are kept and the top byte is replaced.
    return (Color & 0x00FFFFFFu) | (static_cast<TSttColor>(Transparency) << 24);
}

const std::array<const char*, AlignButtonCount> AlignButtonCaptions = {"TL", "CL", "BL", "TC", "CC",
                                                                       "BC", "TR", "CR", "BR"};

namespace {
// The buttons run column by column: top, middle and bottom of the left column first, matching
// AlignButtonCaptions.
constexpr std::array<E_Subtitle_Align, AlignButtonCount> AlignOfButtons = {
    STTA_TOPLEFT,   STTA_MIDDLE_LEFT,   STTA_BOTTOM_LEFT,  STTA_TOPCENTER,   STTA_MIDDLE_CENTER,
    STTA_BOTTOM_CENTER, STTA_TOPRIGHT, STTA_MIDDLE_RIGHT, STTA_BOTTOM_RIGHT};

std::string_view Trim(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
    return S;
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}
}  // namespace

int AlignButtonOf(E_Subtitle_Align Align) {
    for (int I = 0; I < AlignButtonCount; ++I)
        if (AlignOfButtons[static_cast<std::size_t>(I)] == Align) return I;
    // An alignment that no button shows gives -1.
    return -1;
}

E_Subtitle_Align AlignOfButton(int Button) {
    // Any index out of range, including -1 for no checked button, gives bottom centre.
    if (Button < 0 || Button >= AlignButtonCount) return STTA_BOTTOM_CENTER;
    return AlignOfButtons[static_cast<std::size_t>(Button)];
}

const std::array<const char*, WrapStyleItemCount> WrapStyleTexts = {
    "Evenly:\\N and \\n space, Target globally equal line length",
    "Top wider :\\N and \\n space, Target decreasing line length",
    "EOL word wrap :\\N new line, \\n space, Target larger line length",
    "NO word wrap :\\N and \\n break, No line length target"};

// An exact text match wins; otherwise Selected is used when it is a valid item index.
int WrapStyleItemOf(std::string_view Text, int Selected) {
    for (int I = 0; I < WrapStyleItemCount; ++I)
        if (Text == WrapStyleTexts[static_cast<std::size_t>(I)]) return I;
    return Selected >= 0 && Selected < WrapStyleItemCount ? Selected : -1;
}

int FontSizeOfText(std::string_view Text, int Old) {
    const std::string_view T = Trim(Text);
    int V = 0;
    const auto [End, Ec] = std::from_chars(T.data(), T.data() + T.size(), V);
    // " 24 " gives 24, while "24pt" (the parse stops early), "0", "2000" and "" all give Old.
    if (T.empty() || Ec != std::errc() || End != T.data() + T.size() || V < 1 || V > 1638) return Old;
    return V;
}

std::string StyleCaption(const TTypeSettingEntry* Entry, std::string_view Format, std::string_view None) {
    if (!Entry) return std::string(None);
    // The name and the render resolution, cast to int, fill the three placeholders of Format.
    return orv::Format(Format, {Entry->Name(), static_cast<int>(Entry->RenderResX()),
                                static_cast<int>(Entry->RenderResY())});
}

double AngleFieldOf(std::int32_t Tenths) { return Tenths / 10.0; }

// 12.25 degrees gives 122.5, which rounds half-even to 122 tenths; results outside the int32 range
// are clamped.
std::int32_t AngleOfField(double Degrees) {
    const std::int64_t V = RoundHalfEven(Degrees * 10.0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(V, INT32_MIN, INT32_MAX));
}

std::string HtmlColorText(std::uint32_t Bgr) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string S = "#";
    // The shifts 0, 8 and 16 read red, green and blue out of 0x00BBGGRR, so 0x00336699 gives
    // "#996633".
    for (int Shift : {0, 8, 16}) {
        const unsigned V = (Bgr >> Shift) & 0xFFu;
        S += Digits[V >> 4];
        S += Digits[V & 15];
    }
    return S;
}

std::optional<std::uint32_t> ParseHtmlColor(std::string_view Text) {
    std::string_view T = Trim(Text);
    if (!T.empty() && T.front() == '#') T.remove_prefix(1);
    if (T.size() != 6) return std::nullopt;
    // The digits are gathered as 0xRRGGBB, so "#996633" gives 0x996633 and then 0x00336699, the
    // inverse of HtmlColorText.
    std::uint32_t Rgb = 0;
    for (char C : T) {
        const int D = HexDigit(C);
        if (D < 0) return std::nullopt;
        Rgb = (Rgb << 4) | static_cast<std::uint32_t>(D);
    }
    // RRGGBB into 0x00BBGGRR.
    return ((Rgb >> 16) & 0xFFu) | (Rgb & 0xFF00u) | ((Rgb & 0xFFu) << 16);
}

}  // namespace orv
