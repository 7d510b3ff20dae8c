// The video manager information "VIDEO_TS.IFO": the title search pointers with
// each title's place on disc, the title-set attributes, the menu domain when
// there is one, and the first-play program chain that starts the disc and,
// without a menu, picks the title that follows the one just played.
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_DvdStructure_Parts.h"
#include "engine/dvd/U_IfoCommands.h"

namespace orv {

namespace {

// Title playback types: jump/link/call commands in cells, pre/post and button
// commands and in the title domain (with a menu); in pre/post commands and in
// the title domain (without).
constexpr std::uint8_t kPlaybackWithMenu = 0x3C;
constexpr std::uint8_t kPlaybackWithoutMenu = 0x14;

std::uint32_t SectorsOf(const TIfoPart* Table) {
    if (!Table || Table->GetSize() == 0) return 0;
    return static_cast<std::uint32_t>(RoundUpToSector(Table->GetSize()) / IfoSectorSize);
}

std::uint8_t Line(int N) { return static_cast<std::uint8_t>(N); }

// Registers from the options, then the first title's launcher (auto play) or
// the title menu.
void WriteFirstPlayWithMenu(TPGC_Table& Fp, const TDvdMenuPlan& Plan, const TIfoParametersContext& Params) {
    Fp.SetPreCommands(4);
    SetGPRMMode(Fp.PreCommand(0), 0, 0, false);
    SetGPRMMode(Fp.PreCommand(1), 1, Params.Sequential ? 1 : 0, false);
    SetGPRMMode(Fp.PreCommand(2), 2, Params.Loop ? 1 : 0, false);
    const int Target = Params.AutoPlay ? MenuLauncherPgc(Plan.Pages(), 1) : MenuEntryPgc();
    JumpSSVmgmPgc(Fp.PreCommand(3), static_cast<std::uint16_t>(Target));
}

// Every title returns here: after title k (GPRM0) title k + 1 starts; after
// the last, title 1 again when looping, else playback stops.
void WriteFirstPlayWithoutMenu(TPGC_Table& Fp, int T, bool Loop) {
    if (Loop) {
        Fp.SetPreCommands(2 * T - 1);
        for (int k = 1; k <= T - 1; ++k)
            IfGPRMGoto(Fp.PreCommand(k - 1), Line(T + k), 0, CMP_EQ, static_cast<std::uint16_t>(k));
        for (int j = 1; j <= T; ++j) JumpTT(Fp.PreCommand(T + j - 2), static_cast<std::uint8_t>(j));
    } else {
        Fp.SetPreCommands(2 * T + 1);
        for (int k = 1; k <= T; ++k)
            IfGPRMGoto(Fp.PreCommand(k - 1), Line(T + k + 1), 0, CMP_EQ, static_cast<std::uint16_t>(k));
        for (int j = 1; j <= T; ++j) JumpTT(Fp.PreCommand(T + j - 1), static_cast<std::uint8_t>(j));
        ExitCommand(Fp.PreCommand(2 * T), 0, 0, 1);
    }
}

}  // namespace

std::unique_ptr<TIfo> BuildVideoManagerIfo(std::span<TIfo* const> TitleSetIfos,
                                           std::span<const TVobuCollection* const> TitleSets,
                                           const TVobuCollection* Menu, const TDvdMenuPlan* Plan,
                                           const TIfoParametersContext& Params, const std::string& Folder) {
    const int T = static_cast<int>(TitleSets.size());
    const int LastRate = TitleSets.back()->FrameRate();

    TVMG_VTS_ATRT_Table Atrt;
    Atrt.SetFrameRate(LastRate);
    Atrt.Build(TitleSetIfos);
    TVMG_PTT_SRPT_Table TtSrpt;
    TtSrpt.SetFrameRate(LastRate);
    TtSrpt.Build(T);

    std::unique_ptr<TVOBU_Address_Map> MenuMap;
    std::unique_ptr<TCell_Address_Table> MenuCells;
    std::unique_ptr<TMenu_Program_Chain_Table> MenuPgcs;
    if (Menu) {
        MenuMap = BuildVobuAddressMap(*Menu);
        MenuCells = BuildCellAddressTable(*Menu);
        MenuPgcs = BuildMenuProgramChains(*Menu, *Plan);
    }

    // The disc begins with the VMG set: IFO, menu VOB, BUP; each title set
    // follows with what its files occupy.
    const std::uint32_t IfoSectors = 1 + SectorsOf(&Atrt) + SectorsOf(&TtSrpt) + SectorsOf(MenuMap.get()) +
                                     SectorsOf(MenuCells.get()) + SectorsOf(MenuPgcs.get());
    std::uint32_t Sector = 2 * IfoSectors + (Menu ? Menu->LastSector() + 1 : 0);
    for (int k = 0; k < T; ++k) {
        TIfo& Vtsi = *TitleSetIfos[static_cast<std::size_t>(k)];
        Vtsi.SetTitleSetNumber(k + 1);
        TtSrpt.SetStartSector(k, Sector);
        Sector += Vtsi.GetTitleSetSectors(Folder);
        TtSrpt.SetChapters(k, DvdProgramCount(TitleSets[static_cast<std::size_t>(k)]->Cells.Count()));
        TtSrpt.SetPlaybackType(k, Menu ? kPlaybackWithMenu : kPlaybackWithoutMenu);
    }

    auto Vmgi = std::make_unique<TIfo>();
    Vmgi->SetFrameRate(Menu ? Menu->FrameRate() : LastRate);
    Vmgi->BuildVMGI(&TtSrpt, &Atrt, MenuPgcs.get(), MenuMap.get(), MenuCells.get());
    if (Vmgi->GetIfoSectors() != IfoSectors)
        throw std::logic_error(Format("VIDEO_TS.IFO came to %d sectors, %d were accounted for",
                                      {Vmgi->GetIfoSectors(), IfoSectors}));
    Vmgi->SetTitleSetCount(T);

    TIFOVideoAttributes& Attr = Vmgi->MenuAttributes();
    if (Menu) {
        Vmgi->SetLastSectorOfSet(2 * IfoSectors + Menu->LastSector());
        Vmgi->SetMenuVobSector(IfoSectors);
        SetVideoAttributes(Attr, Menu->FrameRate(), Menu->Wide);
        SetMenuStreamAttributes(Attr, *Menu);
        WriteFirstPlayWithMenu(Vmgi->FirstPlayPGC(), *Plan, Params);
    } else {
        Vmgi->SetLastSectorOfSet(TtSrpt.GetStartSector(0) - 1);
        Vmgi->SetMenuVobSector(0);
        SetVideoAttributes(Attr, TitleSets.front()->FrameRate(), TitleSets.front()->Wide);
        Attr.SetAudioCount(0);
        Attr.SetSubpictureCount(0);
        WriteFirstPlayWithoutMenu(Vmgi->FirstPlayPGC(), T, Params.Loop);
    }
    // The information table ends where the first-play program chain does.
    Vmgi->UpdateMatEndAddress();
    return Vmgi;
}

}  // namespace orv
