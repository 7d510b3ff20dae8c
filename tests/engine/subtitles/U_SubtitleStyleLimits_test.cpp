// Style values no picture can use (from a hand-made project file): sizes are brought into
// range with a warning, and drawing with any value of the style's fields is sound.
#include <gtest/gtest.h>

#include <climits>

#include "engine/inputs/U_av_inputs_TitleSet.h"
#include "engine/subtitles/U_SubtitleMap8.h"
#include "platform/TextEngineFake.h"
#include "tests/support/LogCollector.h"

namespace orv {
namespace {

// The test expects a size of 24 to give a height of -32, so a size turns into a negative height
// four thirds its size; at INT_MAX and -INT_MAX the height comes out as the negated size instead
// of a wrapped or overflowed value.
TEST(SubtitleStyleLimits, AFontSizeBeyondAnyFontDoesNotWrapAround) {
    TTextFont F;
    F.SetSize(INT_MAX);
    EXPECT_EQ(F.Height, -INT_MAX);
    F.SetSize(-INT_MAX);
    EXPECT_EQ(F.Height, INT_MAX);
    F.SetSize(24);
    EXPECT_EQ(F.Height, -32);
}

// The clamp keeps the sign of the height and limits its magnitude to the picture's lines. INT_MIN
// becomes -572 without being negated first. A resolution of 0 falls back to 572 lines, so -5000
// becomes -572.
TEST(SubtitleStyleLimits, TheFontHeightIsKeptWithinThePicture) {
    struct Case {
        int Height;
        std::uint16_t ResY;
        int Expected;
        bool Changed;
    };
    const Case Cases[] = {
        {INT_MAX, 572, 572, true},  {INT_MIN, 572, -572, true}, {-100000, 476, -476, true},
        {573, 572, 572, true},      {-572, 572, -572, false},   {-24, 572, -24, false},
        {0, 572, 0, false},         {-5000, 0, -572, true},
    };
    for (const Case& C : Cases) {
        TTypeSettingEntry E;
        E.FontRef().Height = C.Height;
        E.SetRenderResY(C.ResY);
        // ClampMeasures returns a description of what it changed; the string is empty when the
        // height was already in range.
        const std::string What = E.ClampMeasures();
        EXPECT_EQ(E.Font().Height, C.Expected) << C.Height;
        EXPECT_EQ(!What.empty(), C.Changed) << C.Height;
    }
}

// Each case sets out-of-range style fields on a 72x57 picture. After Prepare, the picture must
// keep exactly that size and the text area that width, so no margin, outline, shadow or spacing
// can grow or shift it.
TEST(SubtitleStyleLimits, DrawingWithExtremeValuesIsSound) {
    struct Case {
        const char* Name;
        void (*Set)(TTypeSettingEntry&);
    };
    const Case Cases[] = {
        {"size INT_MAX", [](TTypeSettingEntry& E) { E.FontRef().SetSize(INT_MAX); }},
        {"height INT_MAX", [](TTypeSettingEntry& E) { E.FontRef().Height = INT_MAX; }},
        {"height INT_MIN", [](TTypeSettingEntry& E) { E.FontRef().Height = INT_MIN; }},
        {"margins", [](TTypeSettingEntry& E) {
             E.SetLeftMargin(65535);
             E.SetRightMargin(65535);
             E.SetVertMargin(65535);
         }},
        {"outline and shadow", [](TTypeSettingEntry& E) {
             E.SetOutlineSize(65535);
             E.SetShadowOffset(65535);
             E.SetOpaqueBox(true);
         }},
        {"spacing and line length", [](TTypeSettingEntry& E) {
             E.SetSpacing(255);
             E.SetLineBreak(65535);
         }},
        {"top right", [](TTypeSettingEntry& E) {
             E.SetAlign(STTA_TOPRIGHT);
             E.SetVertMargin(65535);
             E.SetShadowAlign(STTA_TOPLEFT);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTypeSettingEntry Style;
        Style.SetRenderResX(72);
        Style.SetRenderResY(57);
        // The setter runs after the resolution is set, so it cannot overwrite the resolution.
        C.Set(Style);
        TDVDPalette Palette;
        // The fake text engine lets the layout run without any real font installed.
        TSubtitleMap8 Map(&Palette, &Style, std::make_unique<TFakeTextEngine>());
        Map.SetLines({U"Hello <b>there</b>", U"second line"});
        Map.Prepare();
        EXPECT_EQ(Map.Picture().Width(), 72);
        EXPECT_EQ(Map.Picture().Height(), 57);
        EXPECT_EQ(Map.Area().Width, 72);
    }
}

// Preparing the streams clamps the style itself, not just a copy used for drawing. The warning
// gives the style's name, the height's magnitude (INT_MAX here) and the 572 lines, and the stored
// height ends at -572.
TEST(SubtitleStyleLimits, TheConversionWarnsAboutAClampedStyle) {
    Tav_titleset Ts;
    test::TLogCollector Log(Ts);
    TTypeSettingEntry* E = Ts.TypeSettings.Add();
    E->SetName("Huge");
    E->FontRef().SetSize(INT_MAX);
    ASSERT_TRUE(Ts.PrepareSubtitleStreams(true));
    EXPECT_TRUE(Log.Contains(EVT_WARNING, "Subtitle style \"Huge\": the font height 2147483647 is more than the "
                                          "picture's 572 lines"))
        << Log.All();
    EXPECT_EQ(E->Font().Height, -572);
}

}  // namespace
}  // namespace orv
