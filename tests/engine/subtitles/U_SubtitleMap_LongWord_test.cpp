// A word wider than the room between the margins, drawn with the real text engine: it is cut
// between its characters into pieces that each fit, and no letter is lost at the edges.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/subtitles/U_SubtitleMap8.h"

namespace orv {
namespace {

// 85 letters in one word.
const std::u32string LongWord =
    U"Donaudampfschifffahrtselektrizitaetenhauptbetriebswerkbauunterbeamtengesellschaftxyzq";

TEST(SubtitleLongWord, IsCutIntoPiecesThatFitTheRoom) {
    ASSERT_EQ(LongWord.size(), 85u);
    struct Case {
        std::u32string Text;
        int Height;
        E_Wrap_Style Wrap;
        E_Subtitle_Align Align;
    };
    const Case Cases[] = {
        {LongWord, 32, WS_SMART_EVEN, STTA_BOTTOM_CENTER},
        {LongWord, 32, WS_TOP_WIDER, STTA_BOTTOM_LEFT},
        {LongWord, 32, WS_EOL_WORDWRAP, STTA_BOTTOM_RIGHT},
        {LongWord, 32, WS_BOTTOM_WIDER, STTA_TOPCENTER},
        {U"Ein <i>" + LongWord + U"</i> hier, und noch eins: " + LongWord, 48, WS_SMART_EVEN, STTA_MIDDLE_CENTER},
        {LongWord, 90, WS_EOL_WORDWRAP, STTA_BOTTOM_CENTER},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Height << " pixels, wrap " << int(C.Wrap));
        TTypeSettingEntry Style;
        Style.FontRef().Name = "DejaVu Sans";
        Style.FontRef().Height = -C.Height;
        Style.SetRenderResX(720);
        Style.SetRenderResY(572);
        Style.SetWrapStyle(C.Wrap);
        Style.SetAlign(C.Align);
        Style.SetVertMargin(10);
        TDVDPalette Palette;
        TSubtitleMap8 Map(&Palette, &Style);
        Map.SetLines({C.Text});
        Map.Prepare();

        const int Room = 720 - Style.LeftMargin() - Style.RightMargin();
        std::u32string Joined;
        for (const auto& Line : Map.LaidOutLines()) {
            // Measured as drawn: character by character (italic where the tags say).
            int Width = 0;
            TTextFont Font = Style.Font();
            for (char32_t Ch : Line) {
                Map.Engine().SelectFont(Font);
                Width += Map.Engine().TextExtent(std::u32string(1, Ch)).cx;
            }
            Font.Style |= fsItalic;
            int Italic = 0;
            for (char32_t Ch : Line) {
                Map.Engine().SelectFont(Font);
                Italic += Map.Engine().TextExtent(std::u32string(1, Ch)).cx;
            }
            EXPECT_LE(std::min(Width, Italic), Room) << testing::PrintToString(Line);
            Joined += Line;
        }
        // No letter is lost: the pieces, less the hyphens of the cuts and the blanks, are
        // the text.
        std::u32string Expected, Got;
        for (char32_t Ch : Joined)
            if (Ch != U'-' && Ch != U' ') Got += Ch;
        std::u32string Plain = C.Text;
        for (const char* Tag : {"<i>", "</i>"})
            for (std::size_t P; (P = Plain.find(std::u32string(Tag, Tag + std::char_traits<char>::length(Tag)))) !=
                                std::u32string::npos;)
                Plain.erase(P, std::char_traits<char>::length(Tag));
        for (char32_t Ch : Plain)
            if (Ch != U' ') Expected += Ch;
        EXPECT_EQ(Got, Expected);
        EXPECT_GT(Map.LaidOutLines().size(), 1u);

        // Nothing is drawn at the picture's edges: the ink (with its outline) stays near the room.
        const TPicture8& P = Map.Picture();
        int First = P.Width(), Last = -1;
        for (int Y = 0; Y < P.Height(); ++Y)
            for (int X = 0; X < P.Width(); ++X)
                if (P.Pixels()[static_cast<std::size_t>(Y) * P.Width() + X] != 0) {
                    First = std::min(First, X);
                    Last = std::max(Last, X);
                }
        ASSERT_GE(Last, 0) << "nothing was drawn";
        const int Slack = Style.OutlineSize() + Style.ShadowOffset() + 4;
        EXPECT_GE(First, Style.LeftMargin() - Slack);
        EXPECT_LE(Last, 720 - Style.RightMargin() + Slack);
    }
}

}  // namespace
}  // namespace orv
