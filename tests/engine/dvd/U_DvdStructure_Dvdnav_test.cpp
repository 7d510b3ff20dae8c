// Built folders played by libdvdnav from first play, over VOB files of real
// navigation packs: which titles and menus follow one another for every
// combination of menu, loop, sequential and auto play.
#include <gtest/gtest.h>

#if __has_include(<dvdnav/dvdnav.h>)

#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/dvd/U_DvdStructure_TestSupport.h"

using namespace orv;
using namespace orv::structtest;

namespace {

using TTrace = std::vector<std::string>;

struct TPlayCase {
    const char* Name;
    std::vector<TSetPlan> Sets;
    std::vector<int> PageEntries;  // empty: no menu
    bool Loop = true, Sequential = true, AutoPlay = true;
    TPlayScript Script;
    TTrace Expected;
};

void PrintTo(const TPlayCase& Case, std::ostream* Os) { *Os << Case.Name; }

class DvdStructurePlay : public testing::TestWithParam<TPlayCase> {};

TTrace Repeat(const TTrace& Part, int Times) {
    TTrace Out;
    for (int i = 0; i < Times; ++i) Out.insert(Out.end(), Part.begin(), Part.end());
    return Out;
}

TTrace Append(TTrace A, const TTrace& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

TSetPlan TwoVobs() {
    TSetPlan P = OneVobSet(3);
    P.Cells[2].VobId = 2;
    return P;
}

// Three titles on two menu pages of two entries: launchers are PGCs 4, 5, 6.
const std::vector<TSetPlan> kThree = {OneVobSet(2), OneVobSet(1), TwoVobs()};
const TTrace kAllThree = {"T1 C1", "T1 C2", "T2 C1", "T3 C1", "T3 C2", "T3 C3"};

TPlayScript Script(int MaxCells, std::vector<int> Choices = {}, int MenuKeyAt = 0) {
    TPlayScript S;
    S.MaxCells = MaxCells;
    S.MenuChoices = std::move(Choices);
    S.MenuKeyAt = MenuKeyAt;
    return S;
}

}  // namespace

TEST_P(DvdStructurePlay, PlaysFromFirstPlay) {
    const TPlayCase& Case = GetParam();
    TDisc Disc(Case.Sets, true, Case.PageEntries);
    Disc.Params.Loop = Case.Loop;
    Disc.Params.Sequential = Case.Sequential;
    Disc.Params.AutoPlay = Case.AutoPlay;
    std::string Error;
    ASSERT_TRUE(Disc.Build(&Error)) << Error;
    const TPlayTrace T = PlayFromFirstPlay(Disc.Root(), Case.Script);
    EXPECT_EQ(T.Error, "");
    EXPECT_EQ(T.Log, "");
    EXPECT_EQ(T.Cells, Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Discs, DvdStructurePlay,
    testing::Values(
        // Without a menu, first play picks the next title after each one.
        TPlayCase{"OneTitleLoops", {OneVobSet(2)}, {}, true, true, true, Script(6),
                  Repeat({"T1 C1", "T1 C2"}, 3)},
        TPlayCase{"OneTitleWithoutLoopStops", {OneVobSet(2)}, {}, false, true, true, Script(6),
                  {"T1 C1", "T1 C2", "STOP"}},
        TPlayCase{"TitlesFollowAndLoop", {OneVobSet(2), TwoVobs()}, {}, true, true, true, Script(10),
                  Repeat({"T1 C1", "T1 C2", "T2 C1", "T2 C2", "T2 C3"}, 2)},
        TPlayCase{"TitlesFollowAndStop", {OneVobSet(2), TwoVobs()}, {}, false, true, true, Script(10),
                  {"T1 C1", "T1 C2", "T2 C1", "T2 C2", "T2 C3", "STOP"}},
        TPlayCase{"NtscTitles", {OneVobSet(1, 30), OneVobSet(2, 30)}, {}, false, true, true, Script(10),
                  {"T1 C1", "T2 C1", "T2 C2", "STOP"}},
        // With a menu: auto play starts title 1; the sequencer goes on.
        TPlayCase{"MenuSequentialLoop", kThree, {2, 1}, true, true, true, Script(8),
                  Append(kAllThree, {"T1 C1", "T1 C2"})},
        TPlayCase{"MenuSequentialEndsOnPageOne", kThree, {2, 1}, false, true, true, Script(10),
                  Append(kAllThree, {"VMGM V1 B1", "STILL"})},
        // Not sequential: after each title the menu shows the next title's button.
        TPlayCase{"MenuNotSequential", kThree, {2, 1}, true, false, true, Script(14, {5, 6}),
                  {"T1 C1", "T1 C2", "VMGM V1 B2", "PRESS 5", "T2 C1", "VMGM V2 B1", "PRESS 6", "T3 C1", "T3 C2",
                   "T3 C3", "VMGM V1 B1", "STILL"}},
        // Without auto play the disc opens on page 1; page buttons and launchers work.
        TPlayCase{"MenuWithoutAutoPlay", kThree, {2, 1}, false, true, false, Script(14, {3, 6}),
                  {"VMGM V1 B1", "PRESS 3", "VMGM V2 B1", "PRESS 6", "T3 C1", "T3 C2", "T3 C3", "VMGM V1 B1",
                   "STILL"}},
        // The menu key in a title reaches the title menu through the title set's root
        // menu, on the page of the title that plays, its button highlighted.
        TPlayCase{"MenuKey", kThree, {2, 1}, true, true, true, Script(8, {}, 1),
                  {"T1 C1", "MENU", "VMGM V1 B1", "STILL"}},
        TPlayCase{"MenuKeyInALaterTitle", kThree, {2, 1}, true, true, true, Script(8, {}, 4),
                  {"T1 C1", "T1 C2", "T2 C1", "T3 C1", "MENU", "VMGM V2 B1", "STILL"}},
        TPlayCase{"MenuKeyWithoutMenu", {OneVobSet(3)}, {}, false, true, true, Script(8, {}, 1),
                  {"T1 C1", "NO MENU", "T1 C2", "T1 C3", "STOP"}}),
    [](const testing::TestParamInfo<TPlayCase>& I) { return std::string(I.param.Name); });

#endif
