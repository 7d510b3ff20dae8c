// The program chains of the video manager's menu domain: the title-menu entry,
// one chain per menu page, a launcher per title, the sequential switch and the
// next-title sequencer. Registers: GPRM0 the last title started, GPRM1 the
// sequential flag, GPRM2 the loop flag, GPRM3 whether a title plays, GPRM4 the
// title whose button the title-menu entry highlights.
#include <vector>

#include "engine/dvd/U_DvdStructure_Parts.h"
#include "engine/dvd/U_IfoCommands.h"

namespace orv {

namespace {

constexpr std::uint8_t kTitleMenuEntry = 0x82;
constexpr std::uint8_t kInfiniteStill = 0xFF;

std::uint16_t Button(int Number) { return static_cast<std::uint16_t>(Number * 1024); }
std::uint16_t Pgcn(int N) { return static_cast<std::uint16_t>(N); }

// PGC 1: the page of a title with its button highlighted. Called from a playing title
// (the menu key, GPRM3 = 1) it is the title that plays; after title k ended (GPRM3 = 0)
// it is title k + 1; after the last title, or before any, page 1 with button 1.
// GPRM4 holds the title to show.
void FillEntryPgc(TPGC_Table& Pgc, const TDvdMenuPlan& Plan) {
    const int T = Plan.Titles;
    Pgc.SetPreCommands(EntryPgcCommands(T));
    SetGPRMReg(Pgc.PreCommand(0), 0, 4, CMD_SET_ASSIGN);
    IfGPRMGoto(Pgc.PreCommand(1), 4, 3, CMP_NE, 0);
    SetGPRMImm(Pgc.PreCommand(2), 1, 4, CMD_SET_ADD);
    // Title 1 is page 1, button 1: the last line.
    int Page = 1, Btn = 1, Line = 4;
    for (int k = 2; k <= T; ++k, Line += 2) {
        ++Btn;
        if (Btn > Plan.PageEntries[static_cast<std::size_t>(Page - 1)]) {
            Page = Page % Plan.Pages() + 1;
            Btn = 1;
        }
        IfGPRMGoto(Pgc.PreCommand(Line - 1), static_cast<std::uint8_t>(Line + 2), 4, CMP_NE,
                   static_cast<std::uint16_t>(k));
        SetHLButtonLinkPGCN(Pgc.PreCommand(Line), Pgcn(MenuPagePgc(Page - 1)), Button(Btn));
    }
    SetHLButtonLinkPGCN(Pgc.PreCommand(Line - 1), Pgcn(MenuPagePgc(0)), Button(1));
}

// A page: one program of one cell, an infinite still; its buttons navigate.
void FillPagePgc(TPGC_Table& Pgc, const TVobuCollection& Menu, int Page) {
    const TCell& Cell = Menu.Cells[Page];
    const std::int64_t Frames = Cell.Duration * Menu.FrameRate() / 90000;
    Pgc.SetPlaybackTime(Frames);
    Pgc.SetProhibitedOps(0);
    SetPgcStreams(Pgc, Menu);
    Pgc.SetProgramMapEntry(0, 1);
    Pgc.SetCellCategory(0, kCellStcDiscontinuity);
    Pgc.SetCellStillTime(0, kInfiniteStill);
    Pgc.SetCellPlaybackTime(0, Frames);
    Pgc.SetFirstVobuStart(0, Cell.FirstSector);
    Pgc.SetLastVobuStart(0, Cell.LastVobuSector);
    Pgc.SetLastVobuEnd(0, Cell.LastSector);
    Pgc.SetCellVobId(0, Cell.VobId);
    Pgc.SetCellId(0, Cell.CellId);
}

void FillLauncherPgc(TPGC_Table& Pgc, int Title) {
    Pgc.SetPreCommands(2);
    SetGPRMImm(Pgc.PreCommand(0), static_cast<std::uint16_t>(Title), 0, CMD_SET_ASSIGN);
    JumpTT(Pgc.PreCommand(1), static_cast<std::uint8_t>(Title));
}

void FillSwitchPgc(TPGC_Table& Pgc, const TDvdMenuPlan& Plan) {
    Pgc.SetPreCommands(2);
    IfGPRMLinkPGCN(Pgc.PreCommand(0), Pgcn(MenuSequencerPgc(Plan.Pages(), Plan.Titles)), 1, CMP_GE, 1);
    IfGPRMLinkPGCN(Pgc.PreCommand(1), Pgcn(MenuEntryPgc()), 0, CMP_NONE, 0);
}

// After title k the launcher of title k + 1; after the last, title 1 when
// looping, else page 1 of the menu.
void FillSequencerPgc(TPGC_Table& Pgc, const TDvdMenuPlan& Plan) {
    const int P = Plan.Pages(), T = Plan.Titles;
    Pgc.SetPreCommands(T + 1);
    for (int k = 1; k <= T - 1; ++k)
        IfGPRMLinkPGCN(Pgc.PreCommand(k - 1), Pgcn(MenuLauncherPgc(P, k + 1)), static_cast<std::uint16_t>(k),
                       CMP_EQ, 0);
    IfGPRMLinkPGCN(Pgc.PreCommand(T - 1), Pgcn(MenuLauncherPgc(P, 1)), 1, CMP_GE, 2);
    SetHLButtonLinkPGCN(Pgc.PreCommand(T), Pgcn(MenuPagePgc(0)), Button(1));
}

}  // namespace

std::unique_ptr<TMenu_Program_Chain_Table> BuildMenuProgramChains(const TVobuCollection& Menu,
                                                                  const TDvdMenuPlan& Plan) {
    const int P = Plan.Pages(), T = Plan.Titles, N = Plan.PgcCount();
    std::vector<int> Programs(static_cast<std::size_t>(N), 0), Cells(Programs), Commands(Programs);
    auto At = [](int Pgc) { return static_cast<std::size_t>(Pgc - 1); };
    Commands[At(MenuEntryPgc())] = EntryPgcCommands(T);
    for (int j = 0; j < P; ++j) Programs[At(MenuPagePgc(j))] = Cells[At(MenuPagePgc(j))] = 1;
    for (int k = 1; k <= T; ++k) Commands[At(MenuLauncherPgc(P, k))] = 2;
    Commands[At(MenuSwitchPgc(P, T))] = 2;
    Commands[At(MenuSequencerPgc(P, T))] = T + 1;

    auto Ut = std::make_unique<TMenu_Program_Chain_Table>();
    Ut->SetFrameRate(Menu.FrameRate());
    const int PerUnit[] = {N};
    Ut->Build(1, PerUnit, Programs, Cells, Commands);
    for (int i = 0; i < N; ++i) Ut->SetPGCCategory(0, i, 0);
    Ut->SetPGCCategory(0, static_cast<int>(At(MenuEntryPgc())), kTitleMenuEntry);

    auto Pgc = [&Ut, &At](int Number) -> TPGC_Table& { return Ut->GetPGC(0, static_cast<int>(At(Number))); };
    FillEntryPgc(Pgc(MenuEntryPgc()), Plan);
    for (int j = 0; j < P; ++j) FillPagePgc(Pgc(MenuPagePgc(j)), Menu, j);
    for (int k = 1; k <= T; ++k) FillLauncherPgc(Pgc(MenuLauncherPgc(P, k)), k);
    FillSwitchPgc(Pgc(MenuSwitchPgc(P, T)), Plan);
    FillSequencerPgc(Pgc(MenuSequencerPgc(P, T)), Plan);
    return Ut;
}

}  // namespace orv
