// The style editor's conversions: contrast fields and transparency bytes, alignment
// buttons, wrap style items, typed sizes, captions, angles and HTML colours.
#include "ui/style_editor/F_TypeSettings_Rules.h"

#include <gtest/gtest.h>

#include <set>

namespace orv {
namespace {

// Contrast and transparency are complements: transparency = 255 - contrast, in both directions,
// e.g. contrast 127 ↔ transparency 128.
TEST(TypeSettingsRules, ContrastIsOpacityOfTheTransparencyByte) {
    struct Case {
        int Contrast;
        std::uint8_t Transparency;
    } Cases[] = {{0, 255}, {1, 254}, {127, 128}, {128, 127}, {254, 1}, {255, 0}};
    for (const Case& C : Cases) {
        EXPECT_EQ(TransparencyOfContrast(C.Contrast), C.Transparency) << C.Contrast;
        EXPECT_EQ(ContrastOfTransparency(C.Transparency), C.Contrast) << int(C.Transparency);
    }
}

TEST(TypeSettingsRules, ContrastOutsideTheByteIsClampedNeverWrapped) {
    // Above the byte: opaque, as 255 (never wrapped round to a transparent value).
    EXPECT_EQ(TransparencyOfContrast(256), 0);
    EXPECT_EQ(TransparencyOfContrast(100000), 0);
    // Below zero, contrast clamps to 0, giving a fully transparent 255.
    EXPECT_EQ(TransparencyOfContrast(-1), 255);
    EXPECT_EQ(TransparencyOfContrast(-300), 255);
}

// All 256 transparency bytes must map into 0..ContrastMax and back unchanged.
TEST(TypeSettingsRules, EveryTransparencySurvivesTheField) {
    for (int T = 0; T <= 255; ++T) {
        const int Field = ContrastOfTransparency(static_cast<std::uint8_t>(T));
        EXPECT_GE(Field, 0);
        EXPECT_LE(Field, ContrastMax);
        EXPECT_EQ(TransparencyOfContrast(Field), T);
    }
    // Only the top byte is replaced: 0x80 becomes 0x05 and the low 24 bits 0x123456 are kept.
    EXPECT_EQ(WithTransparency(0x80123456u, 0x05), 0x05123456u);
}

TEST(TypeSettingsRules, AlignButtonsInFormOrder) {
    // Buttons are numbered down each column: left top-middle-bottom, then centre, then right.
    const E_Subtitle_Align Expected[] = {STTA_TOPLEFT,       STTA_MIDDLE_LEFT,  STTA_BOTTOM_LEFT,
                                         STTA_TOPCENTER,     STTA_MIDDLE_CENTER, STTA_BOTTOM_CENTER,
                                         STTA_TOPRIGHT,      STTA_MIDDLE_RIGHT, STTA_BOTTOM_RIGHT};
    std::set<int> Buttons;
    for (int B = 0; B < AlignButtonCount; ++B) {
        EXPECT_EQ(AlignOfButton(B), Expected[B]) << AlignButtonCaptions[static_cast<std::size_t>(B)];
        EXPECT_EQ(AlignButtonOf(Expected[B]), B);
        Buttons.insert(AlignButtonOf(static_cast<E_Subtitle_Align>(B)));
    }
    // Nine distinct buttons for enum values 0..8 mean the mapping is one-to-one.
    EXPECT_EQ(Buttons.size(), 9u);
    // With no button checked (-1), the alignment defaults to bottom centre; an enum value outside
    // 0..8 maps to no button.
    EXPECT_EQ(AlignOfButton(-1), STTA_BOTTOM_CENTER);  // none checked
    EXPECT_EQ(AlignButtonOf(static_cast<E_Subtitle_Align>(9)), -1);
}

TEST(TypeSettingsRules, WrapStyleItemByTextThenSelection) {
    // A matching item text wins over the selection index. Otherwise a selection of 0..3 is used,
    // and anything outside gives -1.
    EXPECT_EQ(WrapStyleItemOf(WrapStyleTexts[2], 0), 2);
    EXPECT_EQ(WrapStyleItemOf("anything", 3), 3);
    EXPECT_EQ(WrapStyleItemOf("anything", -1), -1);
    EXPECT_EQ(WrapStyleItemOf("anything", 4), -1);  // no fifth item to name
    // The double backslashes put a literal backslash-N and backslash-n into the item text.
    EXPECT_EQ(std::string(WrapStyleTexts[0]), "Evenly:\\N and \\n space, Target globally equal line length");
}

TEST(TypeSettingsRules, TypedFontSize) {
    struct Case {
        const char* Text;
        int Expected;
    } Cases[] = {{"24", 24}, {" 18 ", 18}, {"", 11}, {"abc", 11}, {"12pt", 11}, {"0", 11}, {"-5", 11}, {"99999", 11}};
    for (const Case& C : Cases) EXPECT_EQ(FontSizeOfText(C.Text, 11), C.Expected) << '"' << C.Text << '"';
}

TEST(TypeSettingsRules, GroupCaption) {
    TTypeSettingEntry E;
    E.SetName("Film 50%");
    E.SetRenderResX(720);
    E.SetRenderResY(480);
    // The caption carries the style name and its render resolution; a null style shows a dash.
    EXPECT_EQ(StyleCaption(&E), "Current Style [Film 50%], Resolution 720x480");
    EXPECT_EQ(StyleCaption(nullptr), "Current Style [-]");
}

TEST(TypeSettingsRules, AngleInTenths) {
    // Tenths of a degree must survive the field round trip, including both 32-bit extremes.
    for (std::int32_t T : {0, 1, -1, 15, -15, 3599, 123456789, INT32_MAX, INT32_MIN})
        EXPECT_EQ(AngleOfField(AngleFieldOf(T)), T) << T;
    // A field value far above the range saturates at `INT32_MAX` rather than wrapping.
    EXPECT_EQ(AngleOfField(1e12), INT32_MAX);
}

TEST(TypeSettingsRules, HtmlColours) {
    // Colours are stored with blue in the high byte, so 0x00563412 reads as red 12, green 34, blue
    // 56 and prints as "#123456".
    EXPECT_EQ(HtmlColorText(0x00563412u), "#123456");
    EXPECT_EQ(HtmlColorText(0x00ABCDEFu), "#EFCDAB");
    struct Case {
        const char* Text;
        std::optional<std::uint32_t> Bgr;
    } Cases[] = {{"#123456", 0x00563412u}, {"123456", 0x00563412u}, {"#abcdef", 0x00EFCDABu},
                 {"#1234", std::nullopt},  {"#12345G", std::nullopt}, {"", std::nullopt},
                 {"#1234567", std::nullopt}};
    for (const Case& C : Cases) EXPECT_EQ(ParseHtmlColor(C.Text), C.Bgr) << C.Text;
}

}  // namespace
}  // namespace orv
