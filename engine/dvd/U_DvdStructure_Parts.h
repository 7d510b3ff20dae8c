// The pieces of the DVD structure builder: the title-set information files,
// the menu domain's program chains and the video manager with its first-play
// program chain. Used by BuildDvdStructure only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/dvd/U_DvdStructure.h"
#include "engine/dvd/U_IFO_File.h"
#include "engine/dvd/U_VobuCollection.h"

namespace orv {

using TDvdCommand = std::array<std::uint8_t, 8>;

// Cell category of a cell that starts a VOB: it follows a clock restart.
inline constexpr std::uint8_t kCellStcDiscontinuity = 0x02;

// The menu domain as the navigation sees it: P pages with their title entries
// and T titles.
struct TDvdMenuPlan {
    int Titles = 0;
    std::vector<int> PageEntries;  // title entries per page

    int Pages() const { return static_cast<int>(PageEntries.size()); }
    int PgcCount() const { return MenuSequencerPgc(Pages(), Titles); }
};

// A title program chain has at most this many programs, one per chapter.
inline constexpr int DvdMaxChapters = 99;
// Programs (and chapters) of a title of Cells cells: one per cell, the last
// taking all cells beyond the chapter limit.
int DvdProgramCount(int Cells);

// The title set's VTSI: tables from the collection, its one title ending with
// ReturnCommand as the last post-command.
std::unique_ptr<TIfo> BuildTitleSetIfo(const TVobuCollection& Set, const TDvdCommand& ReturnCommand);

// The post-command a title ends with: to the sequencer or the title menu entry
// with a menu, else to the first-play program chain.
TDvdCommand TitleReturnCommand(const TDvdMenuPlan* Plan, const TIfoParametersContext& Params);

// Pre-commands of the title-menu entry for T titles.
inline constexpr int EntryPgcCommands(int T) { return 2 * T + 2; }

// VMGM_PGCI_UT of the menu domain.
std::unique_ptr<TMenu_Program_Chain_Table> BuildMenuProgramChains(const TVobuCollection& Menu,
                                                                  const TDvdMenuPlan& Plan);

// Address tables of a collection (VOBU start sectors; one entry per cell).
std::unique_ptr<TVOBU_Address_Map> BuildVobuAddressMap(const TVobuCollection& C);
std::unique_ptr<TCell_Address_Table> BuildCellAddressTable(const TVobuCollection& C);

// Video attribute block: MPEG-2, TV system by the rate, aspect by the flag.
void SetVideoAttributes(TIFOVideoAttributes& A, int Rate, bool Wide);
// Audio and sub-picture counts and entries of the collection.
void SetStreamAttributes(TIFOVideoAttributes& A, const TVobuCollection& C);
// The same for a menu domain, which has room for one audio and one sub-picture stream.
void SetMenuStreamAttributes(TIFOVideoAttributes& A, const TVobuCollection& C);
// Stream control words and colours of a program chain from the collection.
void SetPgcStreams(TPGC_Table& Pgc, const TVobuCollection& C);

// Writes a command into a program chain's command slot.
void PutCommand(TIfoCommandBytes Slot, const TDvdCommand& Cmd);

// "VIDEO_TS.IFO": the title sets' VTSIs (title-set numbers set, their VOB files
// in Folder), the menu collection and plan or none.
std::unique_ptr<TIfo> BuildVideoManagerIfo(std::span<TIfo* const> TitleSetIfos,
                                           std::span<const TVobuCollection* const> TitleSets,
                                           const TVobuCollection* Menu, const TDvdMenuPlan* Plan,
                                           const TIfoParametersContext& Params, const std::string& Folder);

}  // namespace orv
