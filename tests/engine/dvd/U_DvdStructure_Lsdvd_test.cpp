// Built folders as lsdvd reports them: the titles with their title sets,
// video format, playing times, chapters, cells and streams we built.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"
#include "tests/engine/dvd/U_DvdStructure_TestSupport.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::structtest;

namespace {

// Readers of lsdvd's Python-style output.
constexpr auto& Tracks = LsdvdTracks;
// Tracks splits a report into one block per title, and First takes the first value of a key within
// such a block.
constexpr auto& First = LsdvdFirst;

// A playing time as lsdvd shows it: whole milliseconds, the frames at 25 or
// 29.97 per second.
long Millis(std::int64_t Frames, int Rate) {
    // Whole seconds are counted at Rate frames each and the leftover frames at the true rate. For
    // example, 60 frames at 25 give 2000 + 10 × 40 = 2400 ms, and 36 frames at 30 give 1000 + 6 ×
    // 1000 / 29.97, truncated to 1200 ms.
    const double Fps = Rate == 25 ? 25.0 : 29.97;
    return static_cast<long>((Frames / Rate) * 1000 + (Frames % Rate) * 1000.0 / Fps);
}

// For example, 2400 ms becomes "2.400".
std::string Seconds(long Ms) {
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%.3f", Ms / 1000.0);
    return Buf;
}

// Decimal text of each number, to compare with what LsdvdValues returns.
std::vector<std::string> Strings(const std::vector<int>& V) {
    std::vector<std::string> Out;
    for (int I : V) Out.push_back(std::to_string(I));
    return Out;
}

}  // namespace

TEST(DvdStructureLsdvd, ShowsTheTitlesChaptersCellsAndTimesWeBuilt) {
    ORV_REQUIRE_TOOL("lsdvd");
    // Set A has a longer second cell and two subpicture streams. Set B runs at 30, is wide, puts
    // its third cell in a second VOB, gives its first cell five VOBUs and has two audio streams.
    TSetPlan A = OneVobSet(3);
    A.Cells[1].VobuFrames = 25;
    A.SubpictureStreams = 2;
    TSetPlan B = OneVobSet(3, 30);
    B.Wide = true;
    B.Cells[2].VobId = 2;
    B.Cells[0].Vobus = 5;
    B.AudioStreams = 2;
    for (const bool Menu : {false, true}) {
        SCOPED_TRACE(Menu ? "menu" : "no menu");
        // The same sets are checked without a menu and with a one-page menu of two entries; the
        // VOBs hold zeros because no navigation packs are asked for.
        TDisc Disc({A, B}, false, Menu ? std::vector<int>{2} : std::vector<int>{});
        ASSERT_TRUE(Disc.Build());
        std::string Error;
        const std::string Report = LsdvdReport(Disc.Root(), &Error);
        ASSERT_EQ(Error, "");
        const auto T = Tracks(Report);
        ASSERT_EQ(T.size(), 2u) << Report;
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const TVobuCollection& C = Disc.Set(k);
            const int Rate = C.FrameRate(), N = C.Cells.Count();
            // Title k+1 is the only title of title set k+1.
            EXPECT_EQ(First(T[k], "vts"), std::to_string(k + 1));
            EXPECT_EQ(First(T[k], "ttn"), "1");
            EXPECT_EQ(First(T[k], "format"), Rate == 25 ? "PAL" : "NTSC");
            EXPECT_EQ(First(T[k], "aspect"), C.Wide ? "16/9" : "4/3");
            EXPECT_EQ(First(T[k], "length"), Seconds(Millis(C.DurationInFrames(), Rate)));

            std::vector<std::string> CellLengths, Firsts, Lasts, ChapterLengths;
            std::vector<int> StartCells;
            for (int c = 0; c < N; ++c) {
                // Cell durations are in 90 kHz ticks. A default cell of two 12-frame VOBUs at 25
                // lasts 86400 ticks, which is 24 frames or "0.960"; at 30 it lasts 72072 ticks,
                // which is 24 frames or "0.800".
                const long Ms = Millis(C.Cells[c].Duration * Rate / 90000, Rate);
                CellLengths.push_back(Seconds(Ms));
                // Each cell is a chapter of its own, so chapter c+1 starts at cell c+1 and is as
                // long as it.
                ChapterLengths.push_back(Seconds(Ms));
                Firsts.push_back(std::to_string(C.Cells[c].FirstSector));
                Lasts.push_back(std::to_string(C.Cells[c].LastSector));
                StartCells.push_back(c + 1);
            }
            // Values are read inside each list so that keys like length are not taken from the
            // title itself.
            const std::string Cells = LsdvdList(T[k], "cell"), Chapters = LsdvdList(T[k], "chapter");
            EXPECT_EQ(LsdvdValues(Cells, "length"), CellLengths);
            EXPECT_EQ(LsdvdValues(Cells, "first_sector"), Firsts);
            EXPECT_EQ(LsdvdValues(Cells, "last_sector"), Lasts);
            EXPECT_EQ(LsdvdValues(Chapters, "length"), ChapterLengths);
            EXPECT_EQ(LsdvdValues(Chapters, "startcell"), Strings(StartCells));
            // Each stream has one langcode entry, so counting the entries counts the streams.
            EXPECT_EQ(LsdvdValues(LsdvdList(T[k], "audio"), "langcode").size(),
                      static_cast<std::size_t>(C.AudioStreamCount()));
            EXPECT_EQ(LsdvdValues(LsdvdList(T[k], "subp"), "langcode").size(),
                      static_cast<std::size_t>(C.SubpictureCount()));
        }
    }
}

// A title of more cells than a title can have chapters: the last chapter takes
// every cell beyond it, so each cell still belongs to a chapter.
TEST(DvdStructureLsdvd, ChaptersStopAtNinetyNine) {
    TSetPlan Plan = OneVobSet(120);
    // With one VOBU each, every cell lasts 12 frames, which is 480 ms at 25.
    for (TCellPlan& C : Plan.Cells) C.Vobus = 1;
    TDisc Disc({Plan}, false);
    ASSERT_TRUE(Disc.Build());

#ifdef ORV_HAVE_DVDREAD
    TDvdreadView R(Disc.Root(), 1);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    EXPECT_EQ(R.Complaints(), "");
    // libdvdread must see 99 parts in both part tables and 99 programs over all 120 cells, with
    // program 99 starting at cell 99.
    EXPECT_EQ(R.Vmg()->tt_srpt->title[0].nr_of_ptts, 99);
    EXPECT_EQ(R.Vts(1)->vts_ptt_srpt->title[0].nr_of_ptts, 99);
    const pgc_t& Pgc = *R.Vts(1)->vts_pgcit->pgci_srp[0].pgc;
    EXPECT_EQ(Pgc.nr_of_programs, 99);
    EXPECT_EQ(Pgc.nr_of_cells, 120);
    EXPECT_EQ(Pgc.program_map[98], 99);
#endif

    ORV_REQUIRE_TOOL("lsdvd");
    std::string Error;
    const std::string Report = LsdvdReport(Disc.Root(), &Error);
    ASSERT_EQ(Error, "");
    const auto T = Tracks(Report);
    ASSERT_EQ(T.size(), 1u);
    const auto StartCells = LsdvdValues(LsdvdList(T[0], "chapter"), "startcell");
    ASSERT_EQ(StartCells.size(), 99u);
    // The 99th chapter starts at cell 99 and runs through cell 120.
    EXPECT_EQ(StartCells.back(), "99");
    // 22 cells of 12 frames in the last chapter.
    EXPECT_EQ(LsdvdValues(LsdvdList(T[0], "chapter"), "length").back(), Seconds(22 * 12 * 40));
    // All 120 cells are listed even though the chapters stop at 99.
    EXPECT_EQ(LsdvdValues(LsdvdList(T[0], "cell"), "first_sector").size(), 120u);
}
