// An SSA event in a large style whose line is short in characters but wider than the
// picture: on the disc, ffmpeg's overlay of the sub-picture shows it wrapped inside the
// style's margins, not running off both edges.
#include <gtest/gtest.h>

#include "tests/engine/dvd/SubtitleDvd_Support.h"

using namespace orv;
using namespace orv::subdvd;

namespace {

TEST(SubtitleWrap, LargeSsaStyleStaysInsideTheMarginsOnTheDisc) {
    // 720 x 576, bold, 60 pixels high, no outline or shadow, bottom centre, margins 60 | 60.
    const std::string Ssa = WriteFixture(
        "large.ssa",
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 720\nPlayResY: 576\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
        "MarginR, MarginV, Encoding\n"
        "Style: Big,DejaVu Sans,60,&H00FFFFFF,&H00000000,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,0,0,2,60,60,"
        "20,0\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:00.40,0:00:02.80,Big,,0,0,0,,WWWW WWWW WWWW WWWW WWWW WWWW\n");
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
    const int Margin = 60 * O.Width / 720;
    EXPECT_GE(First, Margin - 1);
    EXPECT_LE(Last, O.Width - Margin);
    // More than one line.
    const auto [Top, Bottom] = O.ChangedRows(40);
    EXPECT_GT(Bottom - Top, 64 * O.Height / 576);
}

}  // namespace

namespace {

// One word of 85 letters in a 32-point style of a script without a play resolution (so laid
// out for 384 x 288 and drawn twice as large): on the disc it is cut into pieces inside the
// margins, so no letter runs off either edge of the picture.
TEST(SubtitleWrap, AWordWiderThanTheRoomIsCutInsideTheMarginsOnTheDisc) {
    const std::string Ssa = WriteFixture(
        "longword.ssa",
        "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
        "MarginR, MarginV, Encoding\n"
        "Style: Word,DejaVu Sans,32,&H00FFFFFF,&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,2,20,20,"
        "10,0\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:00.40,0:00:02.80,Word,,0,0,0,,"
        "Donaudampfschifffahrtselektrizitaetenhauptbetriebswerkbauunterbeamtengesellschaftxyzq\n");
    TSubConversion Conv;
    ASSERT_NE(Conv.AddTitle(Fixture("pal.mkv")), nullptr);
    ASSERT_NE(Conv.AddSubtitle(SFF_SSA, Ssa, "en"), nullptr);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    const TOverlay O = Overlay(Conv.Vob(), 0);
    ASSERT_GT(O.Width, 0);
    ASSERT_GT(O.Over.size(), 40u);
    const auto [First, Last] = O.ChangedColumns(40);
    ASSERT_GE(First, 0) << "the sub-picture does not show";
    // The margins of 20 at 384 pixels are 38 at 720.
    const int Margin = 38 * O.Width / 720;
    EXPECT_GE(First, Margin - 1);
    EXPECT_LE(Last, O.Width - Margin);
    // Five pieces at least (85 letters of some 35 pixels in 644), of 64 pixels each.
    const auto [Top, Bottom] = O.ChangedRows(40);
    EXPECT_GT(Bottom - Top, 4 * 64 * O.Height / 576);
}

}  // namespace
