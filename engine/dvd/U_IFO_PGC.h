// Program chains: one PGC (a 236-byte header with its command table, program
// map, cell playback and cell position tables) and the two containers of PGCs,
// the title PGC table VTS_PGCIT and the menu PGC table PGCI_UT.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/dvd/U_IFO_Part.h"

namespace orv {

// Most program chains one table may hold (a guard against damaged counts).
inline constexpr int IfoMaxProgramChains = 9999;

// One 8-byte navigation command inside a command table.
using TIfoCommandBytes = std::span<std::uint8_t, 8>;

class TPGC_Table : public TIfoPart {
public:
    static constexpr std::uint32_t HeaderSize = 236;
    // The encoding of the first-play jump to title 1 (JumpTT 1).
    static constexpr std::uint32_t JumpTT1High = 0x30020000;
    static constexpr std::uint32_t JumpTT1Low = 0x00010000;

    using TIfoPart::TIfoPart;
    // Sizes the PGC from its sub-table offsets and counts, checking each
    // sub-table against the bytes available.
    void Attach(std::uint8_t* Block, std::size_t Avail) override;

    // Bytes of a PGC with P programs, C cells and K commands.
    static std::uint64_t LayoutSize(int Programs, int Cells, int Commands);
    // Writes the counts and sub-table offsets of that shape into the (zeroed)
    // bytes; the size becomes LayoutSize. Throws for a shape the fields cannot hold.
    void Layout(int Programs, int Cells, int Commands);
    // Playback time 0, command table at 236 with one pre-command, JumpTT 1.
    void InitFirstPlay();

    int GetPrograms() const { return GetByte(2); }
    void SetPrograms(int N) { SetByte(2, static_cast<std::uint32_t>(N)); }
    int GetCells() const { return GetByte(3); }
    void SetCells(int N) { SetByte(3, static_cast<std::uint32_t>(N)); }
    // Playback time from a frame count; read back as a fraction of a day.
    void SetPlaybackTime(std::int64_t Frames) { SetTime(4, Frames); }
    double GetPlaybackTime() const { return GetTime(4); }
    std::uint32_t GetProhibitedOps() const { return GetDWord(8); }
    void SetProhibitedOps(std::uint32_t Mask) { SetDWord(8, Mask); }
    std::uint16_t GetAudioControl(int a) const { return GetWord(12 + 2 * Fixed(a, 8)); }
    void SetAudioControl(int a, std::uint16_t Value) { SetWord(12 + 2 * Fixed(a, 8), Value); }
    std::uint32_t GetSubpictureControl(int s) const { return GetDWord(28 + 4 * Fixed(s, 32)); }
    void SetSubpictureControl(int s, std::uint32_t Value) { SetDWord(28 + 4 * Fixed(s, 32), Value); }
    // Colour c (0..15) from a colour value (red bits 16-23, green 8-15, blue 0-7),
    // stored as 0, Y, Cr, Cb; read back as such a colour value.
    void SetColor(int c, std::uint32_t Rgb);
    std::uint32_t GetColor(int c) const;
    std::uint32_t GetColorEntry(int c) const { return GetDWord(164 + 4 * Fixed(c, 16)); }

    std::uint16_t GetCommandTableOffset() const { return GetWord(228); }
    void SetCommandTableOffset(std::uint16_t Off) { SetWord(228, Off); }
    std::uint16_t GetProgramMapOffset() const { return GetWord(230); }
    void SetProgramMapOffset(std::uint16_t Off) { SetWord(230, Off); }
    std::uint16_t GetCellPlaybackOffset() const { return GetWord(232); }
    void SetCellPlaybackOffset(std::uint16_t Off) { SetWord(232, Off); }
    std::uint16_t GetCellPositionOffset() const { return GetWord(234); }
    void SetCellPositionOffset(std::uint16_t Off) { SetWord(234, Off); }

    // Command counts; setting one rewrites the command table's end address and
    // throws when the commands would not fit the room the table has.
    int GetPreCommands() const { return GetWord(Commands(0)); }
    void SetPreCommands(int N);
    int GetPostCommands() const { return GetWord(Commands(2)); }
    void SetPostCommands(int N);
    int GetCellCommands() const { return GetWord(Commands(4)); }
    std::uint16_t GetCommandTableEnd() const { return GetWord(Commands(6)); }
    // How many commands the command table has room for.
    int GetCommandCapacity() const;
    // Pre-command i and post-command i (after the pre-commands), for the encoders.
    TIfoCommandBytes PreCommand(int i);
    TIfoCommandBytes PostCommand(int i);
    void SetPreCommand(int i, std::uint32_t High, std::uint32_t Low);

    // Program map: the entry cell (from 1) of program p (from 0).
    int GetProgramMapEntry(int p) const { return GetByte(Program(p)); }
    void SetProgramMapEntry(int p, int Cell) { SetByte(Program(p), static_cast<std::uint32_t>(Cell)); }

    // Cell playback table, cell c from 0.
    std::uint8_t GetCellCategory(int c) const { return GetByte(CellPlayback(c)); }
    void SetCellCategory(int c, std::uint8_t Value) { SetByte(CellPlayback(c), Value); }
    std::uint8_t GetCellStillTime(int c) const { return GetByte(CellPlayback(c) + 2); }
    void SetCellStillTime(int c, std::uint8_t Value) { SetByte(CellPlayback(c) + 2, Value); }
    double GetCellPlaybackTime(int c) const { return GetTime(CellPlayback(c) + 4); }
    void SetCellPlaybackTime(int c, std::int64_t Frames) { SetTime(CellPlayback(c) + 4, Frames); }
    std::uint32_t GetFirstVobuStart(int c) const { return GetDWord(CellPlayback(c) + 8); }
    void SetFirstVobuStart(int c, std::uint32_t Sector) { SetDWord(CellPlayback(c) + 8, Sector); }
    std::uint32_t GetLastVobuStart(int c) const { return GetDWord(CellPlayback(c) + 16); }
    void SetLastVobuStart(int c, std::uint32_t Sector) { SetDWord(CellPlayback(c) + 16, Sector); }
    std::uint32_t GetLastVobuEnd(int c) const { return GetDWord(CellPlayback(c) + 20); }
    void SetLastVobuEnd(int c, std::uint32_t Sector) { SetDWord(CellPlayback(c) + 20, Sector); }

    // Cell position table.
    int GetCellVobId(int c) const { return GetWord(CellPosition(c)); }
    void SetCellVobId(int c, int Value) { SetWord(CellPosition(c), static_cast<std::uint32_t>(Value)); }
    int GetCellId(int c) const { return GetByte(CellPosition(c) + 3); }
    void SetCellId(int c, int Value) { SetByte(CellPosition(c) + 3, static_cast<std::uint32_t>(Value)); }

private:
    static std::uint64_t Fixed(int i, int Count);
    std::uint64_t Commands(std::uint64_t Field) const;
    std::uint64_t Program(int p) const;
    std::uint64_t CellPlayback(int c) const;
    std::uint64_t CellPosition(int c) const;
    void SetCommandCounts(int Pre, int Post);
};

// The title program chain table VTS_PGCIT.
class TTitle_Program_Chain_Table : public TIfoPart {
public:
    using TIfoPart::TIfoPart;
    void Attach(std::uint8_t* Block, std::size_t Avail) override;
    void SetFrameRate(int Rate) override;

    // N PGCs of the given shapes; PGC 0 is the entry PGC of title 1.
    void Build(int N, std::span<const int> Programs, std::span<const int> Cells, std::span<const int> Commands);

    int GetCount() const { return GetWord(0); }
    std::uint32_t GetEndAddress() const { return GetDWord(4); }
    std::uint32_t GetCategory(int i) const { return GetDWord(8 + 8 * IfoIndex(i)); }
    void SetCategory(int i, std::uint32_t Value) { SetDWord(8 + 8 * IfoIndex(i), Value); }
    std::uint32_t GetOffset(int i) const { return GetDWord(12 + 8 * IfoIndex(i)); }
    int GetPGCCount() const { return static_cast<int>(Pgcs_.size()); }
    TPGC_Table& GetPGC(int i) const;

private:
    std::vector<std::unique_ptr<TPGC_Table>> Pgcs_;
};

// The menu program chain table PGCI_UT: language units, each with its PGCs.
class TMenu_Program_Chain_Table : public TIfoPart {
public:
    using TIfoPart::TIfoPart;
    void Attach(std::uint8_t* Block, std::size_t Avail) override;
    void SetFrameRate(int Rate) override;

    // L language units, unit u with PgcsPerUnit[u] PGCs; the shapes run over
    // all PGCs of all units in order.
    void Build(int L, std::span<const int> PgcsPerUnit, std::span<const int> Programs, std::span<const int> Cells,
               std::span<const int> Commands);

    int GetLanguageCount() const { return GetWord(0); }
    std::uint32_t GetEndAddress() const { return GetDWord(4); }
    std::string GetLanguage(int u) const { return GetLang(Unit(u)); }
    void SetLanguage(int u, const std::string& Code) { SetLang(Unit(u), Code); }
    std::uint8_t GetMenuFlags(int u) const { return GetByte(Unit(u) + 3); }
    void SetMenuFlags(int u, std::uint8_t Flags) { SetByte(Unit(u) + 3, Flags); }
    std::uint32_t GetUnitOffset(int u) const { return GetDWord(Unit(u) + 4); }
    int GetUnitPGCCount(int u) const { return GetWord(GetUnitOffset(u)); }
    std::uint32_t GetUnitEnd(int u) const { return GetDWord(GetUnitOffset(u) + 4); }
    std::uint8_t GetPGCCategory(int u, int j) const { return GetByte(PgcPointer(u, j)); }
    void SetPGCCategory(int u, int j, std::uint8_t Value) { SetByte(PgcPointer(u, j), Value); }
    std::uint32_t GetPGCOffset(int u, int j) const { return GetDWord(PgcPointer(u, j) + 4); }
    // The PGC view of PGC j (from 0) of unit u.
    TPGC_Table& GetPGC(int u, int j) const;

private:
    static std::uint64_t Unit(int u);
    std::uint64_t PgcPointer(int u, int j) const;
    std::vector<std::unique_ptr<TPGC_Table>> Pgcs_;
    std::vector<std::size_t> UnitFirst_;  // index into Pgcs_ of each unit's first PGC
};

}  // namespace orv
