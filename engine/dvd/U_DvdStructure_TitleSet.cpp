// The information file of one title set: its one title is one program chain
// with a program per cell (chapters), the cells of the collection, and a root
// menu that leads to the video manager's menu.
#include <algorithm>

#include "engine/dvd/U_DvdStructure_Parts.h"
#include "engine/dvd/U_IfoCommands.h"

namespace orv {

namespace {

// Prohibited user operations of the title set's root menu program chain.
constexpr std::uint32_t kRootMenuProhibitedOps = 0x00080BC1;
// Cell category of the cells that play on seamlessly.
constexpr std::uint8_t kCellSeamless = 0x08;
// Seconds per time-map entry.
constexpr int kTimeMapUnit = 4;

std::int64_t TicksToFrames(std::int64_t Ticks, int Rate) { return Ticks * Rate / 90000; }

void FillTitlePgc(TPGC_Table& Pgc, const TVobuCollection& Set, int Programs, int PreCommands,
                  const TDvdCommand& ReturnCommand) {
    const int Rate = Set.FrameRate();
    Pgc.SetPreCommands(PreCommands);
    Pgc.SetPostCommands(2);
    SetGPRMImm(Pgc.PreCommand(0), 1, 3, CMD_SET_ASSIGN);             // a title plays
    SetGPRMReg(Pgc.PreCommand(1), CMD_SPRM + 4, 0, CMD_SET_ASSIGN);  // the title number
    // The title starts with its default sub-picture stream shown; a title with sub-pictures
    // but no default starts with them hidden, whatever the title before it left shown.
    if (Set.DefaultSubpictureStream >= 0)
        SetStreams(Pgc.PreCommand(2), false, true, true, false, 0,
                   static_cast<std::uint8_t>(Set.DefaultSubpictureStream), 0);
    else if (PreCommands > 2)
        SetStreams(Pgc.PreCommand(2), false, true, false, false, 0, 0, 0);
    SetGPRMImm(Pgc.PostCommand(0), 0, 3, CMD_SET_ASSIGN);
    PutCommand(Pgc.PostCommand(1), ReturnCommand);

    Pgc.SetPlaybackTime(Set.DurationInFrames());
    Pgc.SetProhibitedOps(0);
    SetPgcStreams(Pgc, Set);
    for (int p = 0; p < Programs; ++p) Pgc.SetProgramMapEntry(p, p + 1);
    for (int k = 0; k < Set.Cells.Count(); ++k) {
        const TCell& Cell = Set.Cells[k];
        const bool NewVob = k == 0 || Cell.VobId != Set.Cells[k - 1].VobId;
        Pgc.SetCellCategory(k, NewVob ? kCellStcDiscontinuity : kCellSeamless);
        Pgc.SetCellPlaybackTime(k, TicksToFrames(Cell.Duration, Rate));
        Pgc.SetFirstVobuStart(k, Cell.FirstSector);
        Pgc.SetLastVobuStart(k, Cell.LastVobuSector);
        Pgc.SetLastVobuEnd(k, Cell.LastSector);
        Pgc.SetCellVobId(k, Cell.VobId);
        Pgc.SetCellId(k, Cell.CellId);
    }
}

}  // namespace

int DvdProgramCount(int Cells) { return std::clamp(Cells, 0, DvdMaxChapters); }

TDvdCommand TitleReturnCommand(const TDvdMenuPlan* Plan, const TIfoParametersContext& Params) {
    TDvdCommand Cmd{};
    if (Plan) {
        const int Pgc = Params.Sequential ? MenuSequencerPgc(Plan->Pages(), Plan->Titles) : MenuEntryPgc();
        CallSSVmgmPgc(Cmd, static_cast<std::uint16_t>(Pgc), 1);
    } else {
        CallSSFirstPlay(Cmd, 1);
    }
    return Cmd;
}

std::unique_ptr<TIfo> BuildTitleSetIfo(const TVobuCollection& Set, const TDvdCommand& ReturnCommand) {
    const int Rate = Set.FrameRate();
    const int Cells = Set.Cells.Count();
    const int Programs = DvdProgramCount(Cells);

    const auto Map = BuildVobuAddressMap(Set);
    const auto Adt = BuildCellAddressTable(Set);
    const auto TimeMap = Set.BuildTimeMap(kTimeMapUnit);

    TTitle_Program_Chain_Table Pgcit;
    Pgcit.SetFrameRate(Rate);
    const int PreCommands = Set.DefaultSubpictureStream >= 0 || Set.SubpictureCount() > 0 ? 3 : 2;
    const int P[] = {Programs}, C[] = {Cells}, K[] = {PreCommands + 2};
    Pgcit.Build(1, P, C, K);
    FillTitlePgc(Pgcit.GetPGC(0), Set, Programs, PreCommands, ReturnCommand);

    TVTS_PTT_SRPT_Table Ptt;
    Ptt.SetFrameRate(Rate);
    Ptt.Build(1, Programs);

    TMenu_Program_Chain_Table Vtsm;
    Vtsm.SetFrameRate(Rate);
    const int One[] = {1}, Zero[] = {0};
    Vtsm.Build(1, One, Zero, Zero, One);
    TPGC_Table& Root = Vtsm.GetPGC(0, 0);
    Root.SetPreCommands(1);
    JumpSSVmgmPgc(Root.PreCommand(0), static_cast<std::uint16_t>(MenuEntryPgc()));
    Root.SetProhibitedOps(kRootMenuProhibitedOps);

    auto Vtsi = std::make_unique<TIfo>();
    Vtsi->SetFrameRate(Rate);
    Vtsi->BuildVTSI(&Ptt, &Pgcit, Map.get(), Adt.get(), nullptr, nullptr, TimeMap.get(), &Vtsm);
    Vtsi->SetMenuVobSector(0);
    Vtsi->SetTitleVobSector(Vtsi->GetIfoSectors());
    SetVideoAttributes(Vtsi->MenuAttributes(), Rate, Set.Wide);
    Vtsi->MenuAttributes().SetFilmFlag(false);
    TIFOVideoAttributes& Title = Vtsi->TitleAttributes();
    SetVideoAttributes(Title, Rate, Set.Wide);
    Title.SetFilmFlag(Set.Pulldown);
    SetStreamAttributes(Title, Set);
    Vtsi->SetLastSectorOfSet(Vtsi->GetTitleVobSector() + Set.LastSector() + Vtsi->GetIfoSectors());
    return Vtsi;
}

}  // namespace orv
