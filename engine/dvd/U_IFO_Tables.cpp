/*
 * Implements the DVD IFO table views built on TIfoPart. For each table, Attach checks a borrowed
 * block's header counts, offsets and end address with Require, then records the size rounded up to
 * whole 2048-byte sectors. Build instead gives the part an owned buffer through Resize and writes
 * a minimal header. Most tables keep an entry count in word 0 and the offset of their last byte in
 * dword 4; the VOBU map keeps the last-byte offset in dword 0. Entry helpers turn indexes into
 * byte offsets for the base accessors.
 */
#include "engine/dvd/U_IFO_Tables.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_IFO_File.h"

namespace orv {

// ---- TT_SRPT -------------------------------------------------------------------

std::uint64_t TVMG_PTT_SRPT_Table::Entry(int i) { return 8 + 12 * IfoIndex(i); }

void TVMG_PTT_SRPT_Table::Attach(std::uint8_t* Block, std::size_t Avail) {
    TIfoPart::Attach(Block, Avail);
    // The size is reset before any check, so a throwing Require leaves it at 0.
    SetSizeField(0);
    if (IsEmpty()) return;
    Require(0, 8, "TT_SRPT");
    const std::uint64_t N = GetWord(0);
    Require(8, 12 * N, "TT_SRPT");
    // Some discs store a far too large end address: repair it in place.
    if (GetDWord(4) >= 12 * N + 8) SetDWord(4, static_cast<std::uint32_t>(12 * N + 7));
    // The repair writes into the borrowed bytes, so the owner's data changes too. Example: with N
    // = 3 and a stored end of 5000, the end becomes 43 and the size becomes RoundUp(44) = 2048.
    SetSizeField(static_cast<std::uint32_t>(RoundUpToSector(std::uint64_t{GetDWord(4)} + 1)));
}

void TVMG_PTT_SRPT_Table::Build(int N) {
    if (N < 1 || N > IfoMaxTitles)
        throw std::runtime_error(Format("A disc holds 1 to %d titles, not %d", {IfoMaxTitles, N}));
    // Each entry takes 12 bytes after the 8-byte header. Example: N = 2 gives 32 bytes and an end
    // of 31.
    const auto Size = static_cast<std::uint32_t>(12 * N + 8);
    Resize(Size);
    SetWord(0, static_cast<std::uint32_t>(N));
    SetDWord(4, Size - 1);
    for (int i = 0; i < N; ++i) {
        SetByte(Entry(i) + 1, 1);
        SetWord(Entry(i) + 2, 1);
        SetByte(Entry(i) + 6, static_cast<std::uint32_t>(i + 1));
        // Each entry starts with one chapter, in the word that SetChapters writes, and byte 6
        // numbers the entries from 1.
        SetByte(Entry(i) + 7, 1);
    }
}

void TVMG_PTT_SRPT_Table::SetChapters(int i, int Chapters) {
    if (Chapters < 1 || Chapters > IfoMaxChapters)
        throw std::runtime_error(
            Format("A title holds 1 to %d chapters, not %d", {IfoMaxChapters, Chapters}));
    // The range check throws before anything is written; Ptr bounds the entry index.
    SetWord(Entry(i) + 2, static_cast<std::uint32_t>(Chapters));
}

// ---- VTS_PTT_SRPT --------------------------------------------------------------

void TVTS_PTT_SRPT_Table::Attach(std::uint8_t* Block, std::size_t Avail) {
    TIfoPart::Attach(Block, Avail);
    SetSizeField(0);
    if (IsEmpty()) return;
    Require(0, 8, "VTS_PTT_SRPT");
    const std::uint64_t End = std::uint64_t{GetDWord(4)} + 1;
    Require(0, End, "VTS_PTT_SRPT");
    // The title offset array takes 4 bytes per title after the 8-byte header, so 2 titles need 16
    // bytes.
    Require(0, 4 * std::uint64_t{GetWord(0)} + 8, "VTS_PTT_SRPT");
    SetSizeField(static_cast<std::uint32_t>(RoundUpToSector(End)));
}

void TVTS_PTT_SRPT_Table::Build(int Titles, int Chapters) {
    if (Titles < 1 || Titles > IfoMaxTitles)
        throw std::runtime_error(Format("A title set holds 1 to %d titles, not %d", {IfoMaxTitles, Titles}));
    if (Chapters < 0 || Chapters > IfoMaxChapters)
        throw std::runtime_error(
            Format("A title holds at most %d chapters, not %d", {IfoMaxChapters, Chapters}));
    // Example: 1 title with 3 chapters gives 24 bytes, an end of 23 and a first title offset of
    // 12. Only that first offset is written, so any other offset slots stay zero.
    const auto Size = static_cast<std::uint32_t>(4 * Titles + 8 + 4 * Chapters);
    Resize(Size);
    SetWord(0, static_cast<std::uint32_t>(Titles));
    SetDWord(4, Size - 1);
    SetDWord(8, static_cast<std::uint32_t>(4 * Titles + 8));
    for (int j = 0; j < Chapters; ++j) {
        SetPGCN(j, 1);
        SetPGN(j, j + 1);
    }
}

std::uint32_t TVTS_PTT_SRPT_Table::GetTitleOffset(int t) const { return GetDWord(8 + 4 * IfoIndex(t)); }

std::uint64_t TVTS_PTT_SRPT_Table::Chapter(int j) const {
    // This counts from the end of the title offset array, not from GetTitleOffset(0). The two
    // agree for tables made by Build. Example: with 2 titles, chapter 0 is at 16.
    return 4 * std::uint64_t{GetWord(0)} + 8 + 4 * IfoIndex(j);
}

int TVTS_PTT_SRPT_Table::GetChapterCount() const {
    if (IsEmpty()) return 0;
    const std::uint64_t First = 4 * std::uint64_t{GetWord(0)} + 8;
    std::uint64_t Last = std::uint64_t{GetDWord(4)} + 1;
    if (GetWord(0) > 1) Last = std::min<std::uint64_t>(Last, GetTitleOffset(1));
    // Chapters run in 4-byte steps up to the table end, or up to title 2's offset when there is
    // more than one title. Example: 1 title with end 23 gives (24 - 12) / 4 = 3.
    return Last > First ? static_cast<int>((Last - First) / 4) : 0;
}

// ---- VTS_ATRT ------------------------------------------------------------------

void TVMG_VTS_ATRT_Table::Attach(std::uint8_t* Block, std::size_t Avail) {
    TIfoPart::Attach(Block, Avail);
    SetSizeField(0);
    if (IsEmpty()) return;
    Require(0, 8, "VTS_ATRT");
    const std::uint64_t End = std::uint64_t{GetDWord(4)} + 1;
    Require(0, End, "VTS_ATRT");
    const int N = GetWord(0);
    Require(8, 4 * std::uint64_t(N), "VTS_ATRT");
    // Each entry's offset must leave EntrySize addressable bytes.
    for (int i = 0; i < N; ++i) Require(GetEntryOffset(i), EntrySize, "VTS_ATRT");
    SetSizeField(static_cast<std::uint32_t>(RoundUpToSector(End)));
}

void TVMG_VTS_ATRT_Table::Build(std::span<TIfo* const> Files) {
    const auto N = static_cast<int>(Files.size());
    if (N < 1 || N > IfoMaxTitles)
        throw std::runtime_error(Format("A disc holds 1 to %d title sets, not %d", {IfoMaxTitles, N}));
    // Per title set, this counts a 4-byte offset plus 776 entry bytes: an end dword, 4 copied
    // bytes and 768 copied bytes.
    const auto Size = static_cast<std::uint32_t>(780 * N + 8);
    Resize(Size);
    SetWord(0, static_cast<std::uint32_t>(N));
    SetDWord(4, Size - 1);
    for (int i = 0; i < N; ++i) {
        const TIfoPart* Vtsi = Files[static_cast<std::size_t>(i)];
        // 0x400 bytes cover both copied ranges, 0x22 to 0x25 and 0x100 to 0x3FF.
        if (!Vtsi || !Vtsi->InBounds(0, 0x400))
            throw std::runtime_error(Format("Title set %d has no information file to copy", {i + 1}));
        const auto Off = static_cast<std::uint32_t>(4 * N + 8 + static_cast<int>(EntrySize) * i);
        SetDWord(8 + 4 * IfoIndex(i), Off);
        // Each entry's first dword holds its own last-byte offset.
        SetDWord(Off, EntrySize - 1);
        std::copy_n(Vtsi->Ptr(0x22, 4), 4, Ptr(Off + 4, 4));
        std::copy_n(Vtsi->Ptr(0x100, 768), 768, Ptr(Off + 8, 768));
    }
}

std::uint32_t TVMG_VTS_ATRT_Table::GetEntryOffset(int i) const { return GetDWord(8 + 4 * IfoIndex(i)); }

// ---- C_ADT ---------------------------------------------------------------------

std::uint64_t TCell_Address_Table::Entry(int i) { return 8 + 12 * IfoIndex(i); }

void TCell_Address_Table::Attach(std::uint8_t* Block, std::size_t Avail) {
    TIfoPart::Attach(Block, Avail);
    SetSizeField(0);
    if (IsEmpty()) return;
    Require(0, 8, "C_ADT");
    const std::uint64_t End = std::uint64_t{GetDWord(4)} + 1;
    Require(0, End, "C_ADT");
    SetSizeField(static_cast<std::uint32_t>(RoundUpToSector(End)));
}

void TCell_Address_Table::Build(int N) {
    if (N < 0 || N > 65535) throw std::runtime_error(Format("Invalid number of cells %d", {N}));
    const auto Size = static_cast<std::uint32_t>(12 * N + 8);
    Resize(Size);
    // Only the end address is written; word 0 and the entries stay zero for the caller to fill. N
    // = 0 gives an 8-byte header with end 7.
    SetDWord(4, Size - 1);
}

int TCell_Address_Table::GetCellCount() const {
    if (IsEmpty()) return 0;
    const std::uint64_t End = std::uint64_t{GetDWord(4)} + 1;
    // Example: end 43 gives (44 - 8) / 12 = 3 cells; trailing bytes short of a whole entry are
    // dropped.
    return End > 8 ? static_cast<int>((End - 8) / 12) : 0;
}

// ---- VOBU_ADMAP ----------------------------------------------------------------

std::uint64_t TVOBU_Address_Map::Entry(int i) { return 4 + 4 * IfoIndex(i); }

void TVOBU_Address_Map::Attach(std::uint8_t* Block, std::size_t Avail) {
    TIfoPart::Attach(Block, Avail);
    SetSizeField(0);
    if (IsEmpty()) return;
    Require(0, 4, "VOBU_ADMAP");
    const std::uint64_t End = std::uint64_t{GetDWord(0)} + 1;
    Require(0, End, "VOBU_ADMAP");
    SetSizeField(static_cast<std::uint32_t>(RoundUpToSector(End)));
}

void TVOBU_Address_Map::Build(int N) {
    if (N < 0 || N > 0x3FFFFFFE) throw std::runtime_error(Format("Invalid number of VOBUs %d", {N}));
    const auto Size = static_cast<std::uint32_t>(4 * N + 4);
    Resize(Size);
    // Example: N = 2 gives 12 bytes with the end at 11.
    SetDWord(0, Size - 1);
}

int TVOBU_Address_Map::GetCount() const {
    if (IsEmpty()) return 0;
    const std::uint64_t Words = (std::uint64_t{GetDWord(0)} + 1) / 4;
    // The header dword is not an entry. Example: end 11 gives 3 words, so 2 entries.
    return Words > 1 ? static_cast<int>(Words - 1) : 0;
}

// ---- VTS_TMAPTI ----------------------------------------------------------------

void TTime_Map::Attach(std::uint8_t* Block, std::size_t Avail) {
    TIfoPart::Attach(Block, Avail);
    SetSizeField(0);
    if (IsEmpty()) return;
    Require(0, 8, "VTS_TMAPTI");
    const int N = GetWord(0);
    Require(8, 4 * std::uint64_t(N), "VTS_TMAPTI");
    std::uint64_t Total = 4 * std::uint64_t(N) + 8;
    for (int i = 0; i < N; ++i) {
        const std::uint64_t Off = GetMapOffset(i);
        Require(Off, 4, "VTS_TMAPTI");
        const std::uint64_t Count = GetWord(Off + 2);
        // Each map has a 4-byte header whose word 2 counts the 4-byte entries that follow it.
        Require(Off + 4, 4 * Count, "VTS_TMAPTI");
        Total += 4 * Count + 4;
    }
    // As in TT_SRPT, an oversized end is cut back in the borrowed bytes. Example: 1 map of 10
    // entries gives Total 12 + 44 = 56, so a stored end of 100 becomes 55 and the size 2048.
    if (GetDWord(4) >= Total) SetDWord(4, static_cast<std::uint32_t>(Total - 1));
    SetSizeField(static_cast<std::uint32_t>(RoundUpToSector(Total)));
}

void TTime_Map::Build(std::span<const int> Counts) {
    const std::size_t N = Counts.size();
    if (N > 65535) throw std::runtime_error(Format("Invalid number of time maps %d", {N}));
    std::uint64_t Size = 4 * N + 8;
    // Every count is checked before Resize, so a bad count leaves the part untouched.
    for (int C : Counts) {
        if (C < 0 || C > 65535) throw std::runtime_error(Format("Invalid number of time map entries %d", {C}));
        Size += 4 * static_cast<std::uint64_t>(C) + 4;
    }
    Resize(static_cast<std::uint32_t>(Size));
    SetWord(0, static_cast<std::uint32_t>(N));
    SetDWord(4, static_cast<std::uint32_t>(Size - 1));
    std::uint64_t Off = 4 * N + 8;
    // Maps are laid back to back after the offset array. Example: counts {2, 3} give offsets 16
    // and 28 and a total of 44 bytes.
    for (std::size_t i = 0; i < N; ++i) {
        SetDWord(8 + 4 * i, static_cast<std::uint32_t>(Off));
        SetWord(Off + 2, static_cast<std::uint32_t>(Counts[i]));
        Off += 4 * static_cast<std::uint64_t>(Counts[i]) + 4;
    }
}

std::uint32_t TTime_Map::GetMapOffset(int i) const { return GetDWord(8 + 4 * IfoIndex(i)); }

std::uint64_t TTime_Map::EntryAt(int i, int j) const {
    const std::uint64_t Off = GetMapOffset(i);
    const std::uint64_t J = IfoIndex(j);
    // An entry index at or beyond the map's own count throws even when the bytes exist. Example:
    // entry 1 of a map at 16 is at 24.
    if (J >= GetWord(Off + 2))
        throw std::runtime_error(Format("Time map %d has no entry %d", {i, j}));
    return Off + 4 + 4 * J;
}

}  // namespace orv
