// SSA events wider than the picture: a line of short words in a large style, and one word of
// 85 letters. On the disc, ffmpeg's overlay of the sub-picture shows them wrapped (the word cut
// into pieces) inside the style's margins, not running off either edge.
#include <gtest/gtest.h>

#include "tests/engine/dvd/SubtitleDvd_Support.h"

using namespace orv;
using namespace orv::subdvd;

namespace {

const char* const SsaStyleFormat =
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n";
const char* const SsaEventFormat = "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

struct TWrapCase {
    const char* Name;
    std::string ScriptInfo, Style, Text;
    int Margin;         // the style's side margins in pixels of a 720-wide picture
    int MinLinesHeight; // the least height of the drawn lines in pixels of a 576-high picture
};

void PrintTo(const TWrapCase& C, std::ostream* Os) { *Os << C.Name; }

class SubtitleWrap : public testing::TestWithParam<TWrapCase> {};

TEST_P(SubtitleWrap, StaysInsideTheMarginsOnTheDisc) {
    const TWrapCase& C = GetParam();
    const std::string Ssa = WriteFixture(std::string(C.Name) + ".ssa",
                                         "[Script Info]\nScriptType: v4.00+\n" + C.ScriptInfo + "\n[V4+ Styles]\n" +
                                             SsaStyleFormat + C.Style + "\n\n[Events]\n" + SsaEventFormat + C.Text +
                                             "\n");
    TSubConversion Conv;
    ASSERT_NE(Conv.AddTitle(Fixture("pal.mkv")), nullptr);
    ASSERT_NE(Conv.AddSubtitle(SFF_SSA, Ssa, "en"), nullptr);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    const TOverlay O = Overlay(Conv.Vob(), 0);
    ASSERT_GT(O.Width, 0);
    // Picture 40 (1.6 s) shows the event; the overlay is at half size.
    ASSERT_GT(O.Over.size(), 40u);
    const auto [First, Last] = O.ChangedColumns(40);
    ASSERT_GE(First, 0) << "the sub-picture does not show";
    const int Margin = C.Margin * O.Width / 720;
    EXPECT_GE(First, Margin - 1);
    EXPECT_LE(Last, O.Width - Margin);
    const auto [Top, Bottom] = O.ChangedRows(40);
    EXPECT_GT(Bottom - Top, C.MinLinesHeight * O.Height / 576);
}

INSTANTIATE_TEST_SUITE_P(
    Events, SubtitleWrap,
    testing::Values(
        // 720 x 576, bold, 60 pixels high, no outline or shadow, bottom centre, margins 60 | 60:
        // more than one line.
        TWrapCase{"LargeStyle", "PlayResX: 720\nPlayResY: 576\n",
                  "Style: Big,DejaVu Sans,60,&H00FFFFFF,&H00000000,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,0,0,"
                  "2,60,60,20,0",
                  "Dialogue: 0,0:00:00.40,0:00:02.80,Big,,0,0,0,,WWWW WWWW WWWW WWWW WWWW WWWW", 60, 64},
        // 32 points in a script without a play resolution (laid out for 384 x 288 and drawn twice
        // as large); its margins of 20 are 38 at 720. Five pieces at least (85 letters of some 35
        // pixels in 644), of 64 pixels each.
        TWrapCase{"LongWord", "",
                  "Style: Word,DejaVu Sans,32,&H00FFFFFF,&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,"
                  "2,20,20,10,0",
                  "Dialogue: 0,0:00:00.40,0:00:02.80,Word,,0,0,0,,"
                  "Donaudampfschifffahrtselektrizitaetenhauptbetriebswerkbauunterbeamtengesellschaftxyzq",
                  38, 4 * 64}),
    [](const testing::TestParamInfo<TWrapCase>& I) { return std::string(I.param.Name); });

}  // namespace
