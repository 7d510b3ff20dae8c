/*
 * Builds a one-title DVD-Video folder from the engine's own IFO tables and runs outside programs
 * against it. SampleDiscLayout fixes the sector plan of nine 10-sector VOBUs in three cells.
 * BuildSampleVtsi turns that plan into the title set's tables, and BuildSampleVmgi then copies the
 * finished VTSI into its attribute table, so the VTSI must be built first. WriteSampleDisc does
 * these steps in that order, writes each IFO twice as IFO and BUP, sizes the zero-filled VOBs from
 * the layout, and records the real IFO sector counts in the returned layout. RunTool wraps
 * RunProgram with stdin closed and its own exit-code rules.
 */
#include "tests/engine/dvd/U_IFO_TestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace orv::test {

namespace {

// The table's size rounded up to whole 2048-byte sectors; for example a 1568-byte attribute table
// counts as 1 sector.
std::uint32_t Sectors(const TIfoPart& T) { return static_cast<std::uint32_t>(RoundUpToSector(T.GetSize()) / 2048); }

// The inner block opens and then closes the stream, creating or truncating the file before
// resize_file extends it with zero bytes to the requested length.
void ZeroFile(const std::string& Path, std::uint64_t Bytes) {
    { std::ofstream F(Path, std::ios::binary | std::ios::trunc); }
    std::filesystem::resize_file(Path, Bytes);
}

// Writes the 64-bit command word big-endian, so the top byte of Value lands in Cmd[0]; for example
// 0x71... puts 0x71 first.
void SetCommand(TIfoCommandBytes Cmd, std::uint64_t Value) {
    for (int i = 0; i < 8; ++i) Cmd[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Value >> (56 - 8 * i));
}

void FillVideo(TIFOVideoAttributes& A, const TSampleDiscOptions& O) {
    A.SetCodingMode(1);
    A.SetTVSystem(O.Pal ? IfoTv625_50 : IfoTv525_60);
    A.SetAspect(O.Wide ? IfoAspect16_9 : IfoAspect4_3);
}

}  // namespace

// PAL runs at 25 fps and NTSC at 30. The VOBUs start at sectors 0, 10, ..., 80, and cell k spans
// three of them: First = 30k, its last VOBU starts at First + 20, and it ends at First + 29. At 25
// fps the cells last 100, 103 and 99 frames.
TSampleDisc SampleDiscLayout(const TSampleDiscOptions& Options) {
    TSampleDisc D;
    D.Rate = Options.Pal ? 25 : 30;
    for (int i = 0; i < TSampleDisc::VobuCount; ++i) D.Vobus.push_back(static_cast<std::uint32_t>(i) * TSampleDisc::VobuSectors);
    const std::int64_t Frames[3] = {4 * D.Rate, 4 * D.Rate + 3, 4 * D.Rate - 1};
    for (int k = 0; k < TSampleDisc::CellCount; ++k) {
        const std::uint32_t First = D.Vobus[static_cast<std::size_t>(3 * k)];
        D.Cells.push_back({First, First + 2 * TSampleDisc::VobuSectors, First + 3 * TSampleDisc::VobuSectors - 1,
                           Frames[k]});
    }
    const std::uint32_t Palette[16] = {0x000000, 0xFFFFFF, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                       0x00FFFF, 0xFF00FF, 0x404040, 0xC0C0C0, 0x1E90FF, 0x8B4513, 0xFFD700,
                                       0x2E8B57, 0x101010};
    std::copy(std::begin(Palette), std::end(Palette), D.Palette);
    return D;
}

// Every cell is in VOB id 1 with cell id k + 1, and the PGC holds one program per cell. The time
// map has three entries at unit 4 that point to VOBUs 2, 5 and 8 (sectors 20, 50, 80). The first
// two pre-commands are the same words as the SetGPRMImm and SetGPRMReg worked examples in the
// command tests.
std::unique_ptr<TIfo> BuildSampleVtsi(const TSampleDiscOptions& O, const TSampleDisc& D) {
    const int N = TSampleDisc::CellCount;
    TVOBU_Address_Map Map;
    Map.Build(TSampleDisc::VobuCount);
    for (int i = 0; i < TSampleDisc::VobuCount; ++i) Map.SetEntry(i, D.Vobus[static_cast<std::size_t>(i)]);

    TCell_Address_Table Adt;
    Adt.Build(N);
    Adt.SetVobIdCount(1);
    for (int k = 0; k < N; ++k) {
        Adt.SetVobId(k, 1);
        Adt.SetCellId(k, k + 1);
        Adt.SetStartSector(k, D.Cells[static_cast<std::size_t>(k)].First);
        Adt.SetLastSector(k, D.Cells[static_cast<std::size_t>(k)].Last);
    }

    TTime_Map Tmap;
    const std::vector<int> MapCounts{3};
    Tmap.Build(MapCounts);
    Tmap.SetTimeUnit(0, 4);
    for (int j = 0; j < 3; ++j) Tmap.SetEntry(0, j, D.Vobus[static_cast<std::size_t>(3 * j + 2)]);

    TTitle_Program_Chain_Table Pgcit;
    Pgcit.SetFrameRate(D.Rate);
    const std::vector<int> P{N}, C{N}, K{4};
    Pgcit.Build(1, P, C, K);
    TPGC_Table& Pgc = Pgcit.GetPGC(0);
    Pgc.SetPreCommands(2);
    Pgc.SetPostCommands(2);
    SetCommand(Pgc.PreCommand(0), 0x7100000300010000);
    SetCommand(Pgc.PreCommand(1), 0x6100000000840000);
    SetCommand(Pgc.PostCommand(0), 0x7100000300000000);
    SetCommand(Pgc.PostCommand(1), 0x3008000001000000);
    // The PGC's playback time is the sum of the cell frames, 100 + 103 + 99 = 302 at 25 fps.
    std::int64_t Total = 0;
    for (const TSampleCell& Cell : D.Cells) Total += Cell.Frames;
    Pgc.SetPlaybackTime(Total);
    Pgc.SetAudioControl(0, 0x8000);
    Pgc.SetSubpictureControl(0, 0x80000000);
    for (int c = 0; c < 16; ++c) Pgc.SetColor(c, D.Palette[c]);
    for (int k = 0; k < N; ++k) {
        const TSampleCell& Cell = D.Cells[static_cast<std::size_t>(k)];
        Pgc.SetProgramMapEntry(k, k + 1);
        Pgc.SetCellCategory(k, k == 0 ? 0x02 : 0x08);
        Pgc.SetCellPlaybackTime(k, Cell.Frames);
        Pgc.SetFirstVobuStart(k, Cell.First);
        Pgc.SetLastVobuStart(k, Cell.LastVobuStart);
        Pgc.SetLastVobuEnd(k, Cell.Last);
        Pgc.SetCellVobId(k, 1);
        Pgc.SetCellId(k, k + 1);
    }

    TVTS_PTT_SRPT_Table Ptt;
    Ptt.Build(1, N);

    TMenu_Program_Chain_Table Vtsm;
    Vtsm.SetFrameRate(D.Rate);
    const std::vector<int> One{1}, Zero{0};
    Vtsm.Build(1, One, Zero, Zero, One);
    TPGC_Table& Menu = Vtsm.GetPGC(0, 0);
    Menu.SetPreCommands(1);
    Menu.SetPreCommand(0, 0x30060001, 0x00C00000);
    Menu.SetProhibitedOps(0x00080BC1);

    auto Vtsi = std::make_unique<TIfo>();
    Vtsi->SetFrameRate(D.Rate);
    // Passes null for two of the tables the VTSI can hold, so the title set is built without them.
    Vtsi->BuildVTSI(&Ptt, &Pgcit, &Map, &Adt, nullptr, nullptr, &Tmap, &Vtsm);
    // There is no menu VOB, so the title VOB starts right after the IFO at sector GetIfoSectors.
    Vtsi->SetMenuVobSector(0);
    Vtsi->SetTitleVobSector(Vtsi->GetIfoSectors());
    FillVideo(Vtsi->MenuAttributes(), O);
    TIFOVideoAttributes& T = Vtsi->TitleAttributes();
    FillVideo(T, O);
    T.SetPictureSize(O.PictureSize);
    T.SetAudioCount(1);
    const std::uint8_t Audio[8] = {0x04, 0x01, 'e', 'n', 0, 0, 0, 0};  // AC-3, language, 48 kHz, 2 channels
    std::copy(std::begin(Audio), std::end(Audio), T.AudioEntry(0));
    T.SetSubpictureCount(1);
    const std::uint8_t Sub[6] = {0x01, 0, 'd', 'e', 0, 0};
    std::copy(std::begin(Sub), std::end(Sub), T.SubpictureEntry(0));
    // The set ends with its BUP after the title VOB: with a 3-sector IFO the VOB fills sectors
    // 3..92 (last cell ends at 89), and the BUP ends at 3 + 89 + 3 = 95.
    Vtsi->SetLastSectorOfSet(Vtsi->GetTitleVobSector() + D.Cells.back().Last + Vtsi->GetIfoSectors());
    return Vtsi;
}

// Builds the VMGI for the title set, with an optional one-page menu: an entry PGC, a page PGC
// showing the 10-sector menu cell, and a launcher PGC. The menu VOB's two VOBUs start at sectors 0
// and 5.
std::unique_ptr<TIfo> BuildSampleVmgi(const TSampleDiscOptions& O, const TSampleDisc& D, TIfo& Vtsi) {
    TVMG_VTS_ATRT_Table Atrt;
    TIfo* Files[] = {&Vtsi};
    Atrt.Build(Files);
    TVMG_PTT_SRPT_Table Tt;
    Tt.Build(1);

    TVOBU_Address_Map Map;
    TCell_Address_Table Adt;
    TMenu_Program_Chain_Table Pgciut;
    Pgciut.SetFrameRate(D.Rate);
    if (O.WithMenu) {
        Map.Build(TSampleDisc::MenuVobuCount);
        Map.SetEntry(0, 0);
        Map.SetEntry(1, 5);
        Adt.Build(1);
        Adt.SetVobIdCount(1);
        Adt.SetVobId(0, 1);
        Adt.SetCellId(0, 1);
        Adt.SetLastSector(0, TSampleDisc::MenuSectors - 1);
        // Title-menu entry, one page, the launcher of title 1.
        const std::vector<int> PerUnit{3}, P{0, 1, 0}, C{0, 1, 0}, K{1, 0, 2};
        Pgciut.Build(1, PerUnit, P, C, K);
        Pgciut.SetPGCCategory(0, 0, 0x82);
        TPGC_Table& Entry = Pgciut.GetPGC(0, 0);
        Entry.SetPreCommands(1);
        // The same word as the SetHLButtonLinkPGCN(2, 1024) worked example, which decodes as
        // highlighting button 1 and linking to PGC 2.
        SetCommand(Entry.PreCommand(0), 0x5604000004000002);
        TPGC_Table& Page = Pgciut.GetPGC(0, 1);
        Page.SetPlaybackTime(D.Rate);
        for (int c = 0; c < 16; ++c) Page.SetColor(c, D.Palette[c]);
        Page.SetProgramMapEntry(0, 1);
        Page.SetCellCategory(0, 0x02);
        Page.SetCellStillTime(0, 0xFF);
        Page.SetCellPlaybackTime(0, D.Rate);
        Page.SetFirstVobuStart(0, 0);
        Page.SetLastVobuStart(0, 5);
        Page.SetLastVobuEnd(0, TSampleDisc::MenuSectors - 1);
        Page.SetCellVobId(0, 1);
        Page.SetCellId(0, 1);
        TPGC_Table& Launcher = Pgciut.GetPGC(0, 2);
        Launcher.SetPreCommands(2);
        SetCommand(Launcher.PreCommand(0), 0x7100000000010000);
        // The same word as the JumpTT(1) worked example.
        SetCommand(Launcher.PreCommand(1), 0x3002000000010000);
    }

    // Estimates the VMG IFO size as one leading sector plus each table rounded to whole sectors;
    // without a menu, 1 + 1 + 1 = 3 sectors gives a title start of 2 * 3 = 6, after the IFO and
    // its BUP.
    std::uint32_t VmgSectors = 1 + Sectors(Atrt) + Sectors(Tt);
    if (O.WithMenu) VmgSectors += Sectors(Map) + Sectors(Adt) + Sectors(Pgciut);
    const std::uint32_t TitleStart = 2 * VmgSectors + (O.WithMenu ? TSampleDisc::MenuSectors : 0);
    Tt.SetStartSector(0, TitleStart);
    Tt.SetChapters(0, TSampleDisc::CellCount);
    Tt.SetPlaybackType(0, O.WithMenu ? 0x3C : 0x14);

    auto Vmgi = std::make_unique<TIfo>();
    Vmgi->SetFrameRate(D.Rate);
    Vmgi->BuildVMGI(&Tt, &Atrt, O.WithMenu ? &Pgciut : nullptr, O.WithMenu ? &Map : nullptr,
                    O.WithMenu ? &Adt : nullptr);
    Vmgi->SetTitleSetCount(1);
    FillVideo(Vmgi->MenuAttributes(), O);
    if (O.WithMenu) {
        // With a menu the VMG occupies the IFO, then the 10-sector menu VOB (hence the menu VOB
        // sector equal to the IFO size), then the BUP; without one it ends just before the title
        // set's first sector.
        Vmgi->SetLastSectorOfSet(2 * Vmgi->GetIfoSectors() + TSampleDisc::MenuSectors - 1);
        Vmgi->SetMenuVobSector(Vmgi->GetIfoSectors());
        TPGC_Table& Fp = Vmgi->FirstPlayPGC();
        Fp.SetPreCommands(4);
        SetCommand(Fp.PreCommand(0), 0x5300000000000000);
        SetCommand(Fp.PreCommand(1), 0x5300000100010000);
        SetCommand(Fp.PreCommand(2), 0x5300000200010000);
        SetCommand(Fp.PreCommand(3), 0x3006000300C00000);
        Vmgi->UpdateMatEndAddress();
    } else {
        Vmgi->SetLastSectorOfSet(TitleStart - 1);
    }
    return Vmgi;
}

// The VTSI comes first because the VMGI's attribute table copies it. Base ends in a path separator
// so that file names can be appended. The title VOB holds sectors 0..89, 90 * 2048 = 184320 bytes,
// and the menu VOB is 10 * 2048 = 20480 bytes.
TSampleDisc WriteSampleDisc(const std::string& Dir, const TSampleDiscOptions& O) {
    TSampleDisc D = SampleDiscLayout(O);
    std::filesystem::create_directories(Dir);
    const std::string Base = (std::filesystem::path(Dir) / "").string();
    auto Vtsi = BuildSampleVtsi(O, D);
    Vtsi->SaveToFile(Base + "VTS_01_0.IFO");
    Vtsi->SaveToFile(Base + "VTS_01_0.BUP");
    ZeroFile(Base + "VTS_01_1.VOB", std::uint64_t{D.Cells.back().Last + 1} * 2048);
    auto Vmgi = BuildSampleVmgi(O, D, *Vtsi);
    Vmgi->SaveToFile(Base + "VIDEO_TS.IFO");
    Vmgi->SaveToFile(Base + "VIDEO_TS.BUP");
    if (O.WithMenu) ZeroFile(Base + "VIDEO_TS.VOB", std::uint64_t{TSampleDisc::MenuSectors} * 2048);
    D.VtsIfoSectors = Vtsi->GetIfoSectors();
    D.VmgIfoSectors = Vmgi->GetIfoSectors();
    // Recomputes the title start from the IFO size the VMGI actually reports, the same formula
    // BuildSampleVmgi applies to its estimate.
    D.TitleStartSector = 2 * D.VmgIfoSectors + (O.WithMenu ? TSampleDisc::MenuSectors : 0);
    return D;
}

// ---- outside tools ---------------------------------------------------------------

bool ToolAvailable(const std::string& Name) { return ProgramOnPath(Name); }

// The result keeps ExitCode -1 when the program never started. A program that did not exit
// normally reports 128, so only a real exit gives its own code.
TToolResult RunTool(const std::vector<std::string>& Argv, const std::vector<std::string>& Env) {
    TToolOptions O;
    O.In = TToolStream::Null;
    O.Env = Env;
    TToolRun Ran = RunProgram(Argv, O);
    TToolResult R;
    if (!Ran.Started) return R;
    R.ExitCode = Ran.Exited ? Ran.ExitCode : 128;
    R.Out = std::move(Ran.Out);
    R.Err = std::move(Ran.Err);
    return R;
}

}  // namespace orv::test
