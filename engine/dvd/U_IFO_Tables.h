// The flat tables of an IFO file: title search pointers (TT_SRPT), chapter
// search pointers (VTS_PTT_SRPT), title-set attributes (VTS_ATRT), cell
// addresses (C_ADT), the VOBU address map and the time maps, plus the two
// tables that are only carried along (parental management, text data).
// Every table can lay out a fresh copy of itself (Build) or view file bytes
// (Attach, which checks the declared layout against the bytes available).
#pragma once

#include <cstdint>
#include <span>

#include "engine/dvd/U_IFO_Part.h"

namespace orv {

class TIfo;

// Largest number of chapters (PTTs) a title can have.
inline constexpr int IfoMaxChapters = 99;
// Largest number of titles and of title sets on a disc.
inline constexpr int IfoMaxTitles = 99;

// The title search pointer table TT_SRPT of "VIDEO_TS.IFO": 12 bytes per title.
class TVMG_PTT_SRPT_Table : public TIfoPart {
public:
    using TIfoPart::TIfoPart;
    void Attach(std::uint8_t* Block, std::size_t Avail) override;

    // N titles (1..99), each with 1 angle, 1 chapter, title set i + 1, title 1 in its set.
    void Build(int N);

    int GetTitleCount() const { return GetWord(0); }
    std::uint32_t GetEndAddress() const { return GetDWord(4); }
    std::uint8_t GetPlaybackType(int i) const { return GetByte(Entry(i) + 0); }
    void SetPlaybackType(int i, std::uint8_t Value) { SetByte(Entry(i) + 0, Value); }
    int GetAngles(int i) const { return GetByte(Entry(i) + 1); }
    int GetChapters(int i) const { return GetWord(Entry(i) + 2); }
    // 1..99; more chapters than a title can address throws.
    void SetChapters(int i, int Chapters);
    int GetTitleSetNumber(int i) const { return GetByte(Entry(i) + 6); }
    int GetTitleSetTitle(int i) const { return GetByte(Entry(i) + 7); }
    std::uint32_t GetStartSector(int i) const { return GetDWord(Entry(i) + 8); }
    void SetStartSector(int i, std::uint32_t Sector) { SetDWord(Entry(i) + 8, Sector); }

private:
    static std::uint64_t Entry(int i);
};

// The chapter search pointer table VTS_PTT_SRPT of a title set; chapters of
// title 0 follow the title offsets.
class TVTS_PTT_SRPT_Table : public TIfoPart {
public:
    using TIfoPart::TIfoPart;
    void Attach(std::uint8_t* Block, std::size_t Avail) override;

    // Titles (at least 1) and the chapters (at most 99) of title 0, each chapter
    // j in PGC 1 program j + 1.
    void Build(int Titles, int Chapters);

    int GetTitleCount() const { return GetWord(0); }
    std::uint32_t GetEndAddress() const { return GetDWord(4); }
    std::uint32_t GetTitleOffset(int t) const;
    // Chapters listed for title 0.
    int GetChapterCount() const;
    int GetPGCN(int j) const { return GetWord(Chapter(j)); }
    void SetPGCN(int j, int Value) { SetWord(Chapter(j), static_cast<std::uint32_t>(Value)); }
    int GetPGN(int j) const { return GetWord(Chapter(j) + 2); }
    void SetPGN(int j, int Value) { SetWord(Chapter(j) + 2, static_cast<std::uint32_t>(Value)); }

private:
    std::uint64_t Chapter(int j) const;
};

// The title-set attribute table VTS_ATRT of "VIDEO_TS.IFO": per title set a
// copy of its category and of its attribute blocks (bytes 0x100-0x3FF).
class TVMG_VTS_ATRT_Table : public TIfoPart {
public:
    static constexpr std::uint32_t EntrySize = 776;

    using TIfoPart::TIfoPart;
    void Attach(std::uint8_t* Block, std::size_t Avail) override;

    // One entry per title-set IFO (1..99 of them, each at least 0x400 bytes).
    void Build(std::span<TIfo* const> Files);

    int GetCount() const { return GetWord(0); }
    std::uint32_t GetEndAddress() const { return GetDWord(4); }
    std::uint32_t GetEntryOffset(int i) const;
    std::uint32_t GetEntryEnd(int i) const { return GetDWord(GetEntryOffset(i)); }
    std::uint32_t GetEntryCategory(int i) const { return GetDWord(GetEntryOffset(i) + 4); }
    // The 768 copied attribute bytes of entry i (VTSM block first).
    const std::uint8_t* GetEntryAttributes(int i) const { return Ptr(GetEntryOffset(i) + 8, 768); }
};

// The cell address table C_ADT: 12 bytes per cell.
class TCell_Address_Table : public TIfoPart {
public:
    using TIfoPart::TIfoPart;
    void Attach(std::uint8_t* Block, std::size_t Avail) override;

    void Build(int N);

    int GetVobIdCount() const { return GetWord(0); }
    void SetVobIdCount(int N) { SetWord(0, static_cast<std::uint32_t>(N)); }
    std::uint32_t GetEndAddress() const { return GetDWord(4); }
    // Cells the end address covers.
    int GetCellCount() const;
    int GetVobId(int i) const { return GetWord(Entry(i)); }
    void SetVobId(int i, int Value) { SetWord(Entry(i), static_cast<std::uint32_t>(Value)); }
    int GetCellId(int i) const { return GetByte(Entry(i) + 2); }
    void SetCellId(int i, int Value) { SetByte(Entry(i) + 2, static_cast<std::uint32_t>(Value)); }
    std::uint32_t GetStartSector(int i) const { return GetDWord(Entry(i) + 4); }
    void SetStartSector(int i, std::uint32_t Value) { SetDWord(Entry(i) + 4, Value); }
    std::uint32_t GetLastSector(int i) const { return GetDWord(Entry(i) + 8); }
    void SetLastSector(int i, std::uint32_t Value) { SetDWord(Entry(i) + 8, Value); }

private:
    static std::uint64_t Entry(int i);
};

// The VOBU address map VOBU_ADMAP: the start sector of every VOBU.
class TVOBU_Address_Map : public TIfoPart {
public:
    using TIfoPart::TIfoPart;
    void Attach(std::uint8_t* Block, std::size_t Avail) override;

    void Build(int N);

    std::uint32_t GetEndAddress() const { return GetDWord(0); }
    // ((end address + 1) div 4) - 1; 0 for an empty view.
    int GetCount() const;
    std::uint32_t GetEntry(int i) const { return GetDWord(Entry(i)); }
    void SetEntry(int i, std::uint32_t Sector) { SetDWord(Entry(i), Sector); }

private:
    static std::uint64_t Entry(int i);
};

// The time map table VTS_TMAPTI: maps of sectors at a fixed time unit.
class TTime_Map : public TIfoPart {
public:
    using TIfoPart::TIfoPart;
    void Attach(std::uint8_t* Block, std::size_t Avail) override;

    // One map per element, with that many entries (0..65535).
    void Build(std::span<const int> Counts);

    int GetCount() const { return GetWord(0); }
    std::uint32_t GetEndAddress() const { return GetDWord(4); }
    std::uint32_t GetMapOffset(int i) const;
    int GetTimeUnit(int i) const { return GetByte(GetMapOffset(i)); }
    void SetTimeUnit(int i, int Seconds) { SetByte(GetMapOffset(i), static_cast<std::uint32_t>(Seconds)); }
    int GetEntryCount(int i) const { return GetWord(GetMapOffset(i) + 2); }
    std::uint32_t GetEntry(int i, int j) const { return GetDWord(EntryAt(i, j)); }
    void SetEntry(int i, int j, std::uint32_t Sector) { SetDWord(EntryAt(i, j), Sector); }

private:
    std::uint64_t EntryAt(int i, int j) const;
};

// Parental management (PTL_MAIT) and text data (TXTDT_MG) of "VIDEO_TS.IFO":
// viewed when a file is read, never built.
class TVMG_PTL_MAIT_Table : public TIfoPart {
public:
    using TIfoPart::TIfoPart;
};

class TVMG_TXTDT_MG_Table : public TIfoPart {
public:
    using TIfoPart::TIfoPart;
};

}  // namespace orv
