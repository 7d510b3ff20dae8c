/*
 * Reads and builds DVD program chains inside raw IFO byte blocks: one PGC, the title PGC table
 * VTS_PGCIT and the menu PGC table PGCI_UT, which groups PGCs into language units. Attach walks
 * existing bytes, checks each pointed-to range against the available bytes and sums a size; the
 * containers also create one child TPGC_Table per pointer and own it in Pgcs_. Build sizes every
 * chain with LayoutSize first, resizes the block once, then writes headers and pointers and
 * attaches and lays out each child in its own slice. Frame rates reach children when they are
 * created and whenever the container's rate is set.
 */
#include "engine/dvd/U_IFO_PGC.h"

#include <stdexcept>
#include <unordered_set>

#include "engine/base/U_Format.h"

namespace orv {

namespace {

// Rounds up to an even count: 5 gives 6, 4 stays 4; the program map is padded this way.
std::uint64_t EvenUp(std::uint64_t N) { return (N + 1) & ~std::uint64_t{1}; }

// Programs and cells are single header bytes (offsets 2 and 3) and command counts are 16-bit
// words, hence these limits; negatives are rejected before any cast to unsigned.
void CheckShape(int Programs, int Cells, int Commands) {
    if (Programs < 0 || Programs > 255 || Cells < 0 || Cells > 255)
        throw std::runtime_error(
            Format("A program chain holds at most 255 programs and 255 cells, not %d and %d", {Programs, Cells}));
    if (Commands < 0 || Commands > 65535)
        throw std::runtime_error(Format("Invalid number of program chain commands %d", {Commands}));
}

// Only a span that is too short is rejected; entries past N are ignored.
void CheckSpan(std::span<const int> S, std::size_t N, const char* What) {
    if (S.size() < N)
        throw std::runtime_error(Format("Program chain shapes: %d %s given for %d chains", {S.size(), What, N}));
}

}  // namespace

// ---- one PGC -------------------------------------------------------------------

std::uint64_t TPGC_Table::Fixed(int i, int Count) {
    // Bounds-checks an index into one of the header's fixed arrays (8 audio, 32 subpicture, 16
    // colours) and returns it as an unsigned multiplier.
    if (i < 0 || i >= Count)
        throw std::runtime_error(Format("Program chain entry %d out of range 0..%d", {i, Count - 1}));
    return static_cast<std::uint64_t>(i);
}

void TPGC_Table::Attach(std::uint8_t* Block, std::size_t Avail) {
    TIfoPart::Attach(Block, Avail);
    // Cleared before the empty check, so an empty part reports size 0.
    SetSizeField(0);
    if (IsEmpty()) return;
    Require(0, HeaderSize, "PGC");
    // Each sub-table counts only when its offset is non-zero; zero marks it absent.
    const std::uint64_t P = GetPrograms(), C = GetCells();
    std::uint64_t Size = HeaderSize;
    if (const std::uint64_t Off = GetCellPositionOffset()) {
        Require(Off, 4 * C, "PGC cell position");
        Size += 4 * C;
    }
    if (const std::uint64_t Off = GetCellPlaybackOffset()) {
        Require(Off, 24 * C, "PGC cell playback");
        Size += 24 * C;
    }
    if (const std::uint64_t Off = GetProgramMapOffset()) {
        Require(Off, P, "PGC program map");
        // The check covers P bytes, but the size counts the even padding: 3 programs take 4 bytes.
        Size += EvenUp(P);
    }
    if (const std::uint64_t Off = GetCommandTableOffset()) {
        Require(Off, 8, "PGC command");
        // K sums the pre, post and cell command counts; the table is an 8-byte header plus 8 bytes
        // per command, so 2 pre, 1 post and 0 cell commands take 32 bytes.
        const std::uint64_t K = std::uint64_t{GetWord(Off)} + GetWord(Off + 2) + GetWord(Off + 4);
        Require(Off + 8, 8 * K, "PGC command");
        Size += 8 * K + 8;
    }
    // The size is the sum of the parts, not the span to the furthest offset.
    SetSizeField(static_cast<std::uint32_t>(Size));
}

std::uint64_t TPGC_Table::LayoutSize(int Programs, int Cells, int Commands) {
    CheckShape(Programs, Cells, Commands);
    // 28 bytes per cell are 24 of playback plus 4 of position. Example: 3 programs, 2 cells, 1
    // command give 236 + 4 + 56 + 16 = 312.
    std::uint64_t Size = HeaderSize + EvenUp(static_cast<std::uint64_t>(Programs)) + 28 * std::uint64_t(Cells);
    if (Commands > 0) Size += 8 * std::uint64_t(Commands) + 8;
    return Size;
}

void TPGC_Table::Layout(int Programs, int Cells, int Commands) {
    const std::uint64_t Size = LayoutSize(Programs, Cells, Commands);
    // Sub-table offsets are 16-bit: the last one must start below 65536.
    if (Size - 4 * std::uint64_t(Cells) > 0xFFFF)
        throw std::runtime_error(Format("A program chain of %d commands does not fit its table", {Commands}));
    // Parts are placed in the order command table, program map, cell playback, cell position,
    // which makes the cell position table the last one checked above.
    SetPrograms(Programs);
    SetCells(Cells);
    std::uint64_t Off = HeaderSize;
    // All four offsets are cleared first, so a part of zero count reads as absent even over old
    // bytes.
    SetCommandTableOffset(0);
    SetProgramMapOffset(0);
    SetCellPlaybackOffset(0);
    SetCellPositionOffset(0);
    if (Commands > 0) {
        SetCommandTableOffset(static_cast<std::uint16_t>(Off));
        Off += 8 * std::uint64_t(Commands) + 8;
    }
    if (Programs > 0) {
        SetProgramMapOffset(static_cast<std::uint16_t>(Off));
        Off += EvenUp(static_cast<std::uint64_t>(Programs));
    }
    if (Cells > 0) {
        SetCellPlaybackOffset(static_cast<std::uint16_t>(Off));
        Off += 24 * std::uint64_t(Cells);
        SetCellPositionOffset(static_cast<std::uint16_t>(Off));
        Off += 4 * std::uint64_t(Cells);
    }
    // Confirms the attached bytes hold the whole layout; Build attaches each chain with exactly
    // this many.
    Require(0, Off, "PGC");
    SetSizeField(static_cast<std::uint32_t>(Size));
}

// Order matters: the offset is set before any Commands() call, which throws at offset 0, and the
// cell count is zeroed before SetCommandCounts adds it to the total. The one pre-command needs
// capacity, so the bytes must reach at least 236 + 8 + 8 = 252 before any later sub-table offset.
void TPGC_Table::InitFirstPlay() {
    SetPlaybackTime(0);
    SetCommandTableOffset(HeaderSize);
    SetWord(Commands(4), 0);
    SetCommandCounts(0, 0);
    SetPreCommands(1);
    SetPreCommand(0, JumpTT1High, JumpTT1Low);
}

void TPGC_Table::SetColor(int c, std::uint32_t Rgb) { SetDWord(164 + 4 * Fixed(c, 16), ColorToYCrCb(Rgb)); }

std::uint32_t TPGC_Table::GetColor(int c) const { return YCrCbToColor(GetColorEntry(c)); }

// Field offsets within the command table: 0 pre count, 2 post count, 4 cell count, 6 end address,
// 8 onward the commands.
std::uint64_t TPGC_Table::Commands(std::uint64_t Field) const {
    const std::uint64_t Off = GetCommandTableOffset();
    if (Off == 0) throw std::runtime_error("The program chain has no command table");
    return Off + Field;
}

// Example: table at 236, program map at 300, Avail 1000 give a limit of 300 and room for (300 -
// 236 - 8) / 8 = 7 commands. Zero offsets and offsets before the table never lower the limit.
int TPGC_Table::GetCommandCapacity() const {
    const std::uint64_t Off = GetCommandTableOffset();
    if (Off == 0) return 0;
    // The room ends at the next sub-table or at the end of the bytes.
    std::uint64_t Limit = Avail();
    for (std::uint64_t Next : {GetProgramMapOffset(), GetCellPlaybackOffset(), GetCellPositionOffset()})
        if (Next > Off && Next < Limit) Limit = Next;
    return Limit >= Off + 8 ? static_cast<int>((Limit - Off - 8) / 8) : 0;
}

// The total is summed in 64 bits; cell commands stay as stored but count toward the room. The end
// address is the table's last byte relative to its start: one command gives 15.
void TPGC_Table::SetCommandCounts(int Pre, int Post) {
    const int Cell = GetCellCommands();
    const std::int64_t Total = std::int64_t{Pre} + Post + Cell;
    if (Pre < 0 || Post < 0 || Total > GetCommandCapacity())
        throw std::runtime_error(Format("The program chain has room for %d commands, not %d",
                                        {GetCommandCapacity(), Total}));
    SetWord(Commands(0), static_cast<std::uint32_t>(Pre));
    SetWord(Commands(2), static_cast<std::uint32_t>(Post));
    SetWord(Commands(6), static_cast<std::uint32_t>((Total + 1) * 8 - 1));
}

// Each setter keeps the other count, so the capacity check covers the new total.
void TPGC_Table::SetPreCommands(int N) { SetCommandCounts(N, GetPostCommands()); }

void TPGC_Table::SetPostCommands(int N) { SetCommandCounts(GetPreCommands(), N); }

TIfoCommandBytes TPGC_Table::PreCommand(int i) {
    // The index is checked against capacity, not the current pre-command count, so slots can be
    // written before the count is raised.
    const std::uint64_t I = IfoIndex(i);
    if (I >= static_cast<std::uint64_t>(GetCommandCapacity()))
        throw std::runtime_error(Format("The program chain has no room for pre-command %d", {i}));
    // Commands start 8 bytes into the table, 8 bytes each.
    return TIfoCommandBytes(Ptr(Commands(8 + 8 * I), 8), 8);
}

TIfoCommandBytes TPGC_Table::PostCommand(int i) {
    // Post-commands follow the pre-commands, so changing the pre count afterwards moves which
    // bytes are post-command i.
    const std::uint64_t I = GetPreCommands() + IfoIndex(i);
    if (I >= static_cast<std::uint64_t>(GetCommandCapacity()))
        throw std::runtime_error(Format("The program chain has no room for post-command %d", {i}));
    return TIfoCommandBytes(Ptr(Commands(8 + 8 * I), 8), 8);
}

// Both words are stored most significant byte first: JumpTT1High becomes 30 02 00 00 in bytes
// 0..3.
void TPGC_Table::SetPreCommand(int i, std::uint32_t High, std::uint32_t Low) {
    TIfoCommandBytes Cmd = PreCommand(i);
    for (int b = 0; b < 4; ++b) {
        Cmd[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(High >> (24 - 8 * b));
        Cmd[static_cast<std::size_t>(b + 4)] = static_cast<std::uint8_t>(Low >> (24 - 8 * b));
    }
}

// One byte per program; errors number programs from 1.
std::uint64_t TPGC_Table::Program(int p) const {
    const std::uint64_t Off = GetProgramMapOffset();
    if (Off == 0) throw std::runtime_error("The program chain has no program map");
    const std::uint64_t P = IfoIndex(p);
    if (P >= static_cast<std::uint64_t>(GetPrograms()))
        throw std::runtime_error(Format("The program chain has no program %d", {p + 1}));
    return Off + P;
}

// 24-byte entries; the header accessors add field offsets 2, 4, 8, 16 and 20.
std::uint64_t TPGC_Table::CellPlayback(int c) const {
    const std::uint64_t Off = GetCellPlaybackOffset();
    if (Off == 0) throw std::runtime_error("The program chain has no cell playback table");
    const std::uint64_t C = IfoIndex(c);
    if (C >= static_cast<std::uint64_t>(GetCells()))
        throw std::runtime_error(Format("The program chain has no cell %d", {c + 1}));
    return Off + 24 * C;
}

// 4-byte entries: VOB id word at 0, cell id byte at 3.
std::uint64_t TPGC_Table::CellPosition(int c) const {
    const std::uint64_t Off = GetCellPositionOffset();
    if (Off == 0) throw std::runtime_error("The program chain has no cell position table");
    const std::uint64_t C = IfoIndex(c);
    if (C >= static_cast<std::uint64_t>(GetCells()))
        throw std::runtime_error(Format("The program chain has no cell %d", {c + 1}));
    return Off + 4 * C;
}

// ---- VTS_PGCIT -----------------------------------------------------------------

void TTitle_Program_Chain_Table::SetFrameRate(int Rate) {
    // Children created later get the rate at creation instead.
    TIfoPart::SetFrameRate(Rate);
    for (auto& Pgc : Pgcs_) Pgc->SetFrameRate(Rate);
}

void TTitle_Program_Chain_Table::Attach(std::uint8_t* Block, std::size_t Avail) {
    // Old child views are dropped first, since they point into the previous block.
    Pgcs_.clear();
    TIfoPart::Attach(Block, Avail);
    SetSizeField(0);
    if (IsEmpty()) return;
    Require(0, 8, "VTS_PGCIT");
    const int N = GetCount();
    // The count is capped before its pointer array is range-checked.
    if (N > IfoMaxProgramChains) throw std::runtime_error(Format("Damaged IFO table VTS_PGCIT: %d program chains", {N}));
    Require(8, 8 * std::uint64_t(N), "VTS_PGCIT");
    std::uint64_t Total = 8 + 8 * std::uint64_t(N);
    for (int i = 0; i < N; ++i) {
        const std::uint64_t Off = GetOffset(i);
        // PGC offsets are relative to the table start.
        Require(Off, TPGC_Table::HeaderSize, "VTS_PGCIT");
        auto Pgc = std::make_unique<TPGC_Table>(this);
        Pgc->SetFrameRate(GetFrameRate());
        // Each child gets every byte from its offset to the end; its own Attach works out its
        // size.
        Pgc->Attach(GetData() + Off, this->Avail() - Off);
        Total += Pgc->GetSize();
        Pgcs_.push_back(std::move(Pgc));
    }
    // The end address is the last byte, Total - 1; it is lowered when it claims Total or more and
    // never raised. Total 300 turns a stored 500 into 299 but keeps 250.
    if (GetDWord(4) >= Total) SetDWord(4, static_cast<std::uint32_t>(Total - 1));
    SetSizeField(static_cast<std::uint32_t>(RoundUpToSector(Total)));
}

void TTitle_Program_Chain_Table::Build(int N, std::span<const int> Programs, std::span<const int> Cells,
                                       std::span<const int> Commands) {
    // The category keeps the title number in 7 bits.
    if (N < 0 || N > 127) throw std::runtime_error(Format("A title PGC table holds at most 127 chains, not %d", {N}));
    // Every chain's shape is checked through LayoutSize before Pgcs_ is cleared and the block
    // resized.
    const auto Count = static_cast<std::size_t>(N);
    CheckSpan(Programs, Count, "program counts");
    CheckSpan(Cells, Count, "cell counts");
    CheckSpan(Commands, Count, "command counts");
    std::vector<std::uint64_t> Sizes(Count);
    // Example: one chain of 1 program, 1 cell and no commands gives 8 + 8 + 236 + 2 + 28 = 282.
    std::uint64_t Total = 8 + 8 * std::uint64_t(Count);
    for (std::size_t i = 0; i < Count; ++i) Total += Sizes[i] = TPGC_Table::LayoutSize(Programs[i], Cells[i], Commands[i]);

    Pgcs_.clear();
    Resize(static_cast<std::uint32_t>(Total));
    SetWord(0, static_cast<std::uint32_t>(N));
    SetDWord(4, static_cast<std::uint32_t>(Total - 1));
    std::uint64_t Off = 8 + 8 * std::uint64_t(Count);
    for (std::size_t i = 0; i < Count; ++i) {
        const int I = static_cast<int>(i);
        // The top byte carries the number i + 1, so chain 2 gets 0x03000000; chain 0 also has the
        // high bit set, as the entry chain of title 1.
        SetCategory(I, i == 0 ? 0x81000000u : static_cast<std::uint32_t>(i + 1) << 24);
        // The pointer's second word holds the chain's offset from the table start.
        SetDWord(12 + 8 * i, static_cast<std::uint32_t>(Off));
        auto Pgc = std::make_unique<TPGC_Table>(this);
        Pgc->SetFrameRate(GetFrameRate());
        // Attached with exactly its layout size, so Layout's final check bounds it.
        Pgc->Attach(GetData() + Off, static_cast<std::size_t>(Sizes[i]));
        Pgc->Layout(Programs[i], Cells[i], Commands[i]);
        Pgcs_.push_back(std::move(Pgc));
        Off += Sizes[i];
    }
}

// Indices are from 0; the message numbers chains from 1.
TPGC_Table& TTitle_Program_Chain_Table::GetPGC(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= Pgcs_.size())
        throw std::runtime_error(Format("The title PGC table has no program chain %d", {i + 1}));
    return *Pgcs_[static_cast<std::size_t>(i)];
}

// ---- PGCI_UT -------------------------------------------------------------------

std::uint64_t TMenu_Program_Chain_Table::Unit(int u) { return 8 + 8 * IfoIndex(u); }

// Each unit starts with an 8-byte header; pointer j holds the category byte at 0 and the PGC
// offset, relative to the unit, at 4.
std::uint64_t TMenu_Program_Chain_Table::PgcPointer(int u, int j) const {
    return std::uint64_t{GetUnitOffset(u)} + 8 + 8 * IfoIndex(j);
}

void TMenu_Program_Chain_Table::SetFrameRate(int Rate) {
    TIfoPart::SetFrameRate(Rate);
    for (auto& Pgc : Pgcs_) Pgc->SetFrameRate(Rate);
}

void TMenu_Program_Chain_Table::Attach(std::uint8_t* Block, std::size_t Avail) {
    Pgcs_.clear();
    UnitFirst_.clear();
    TIfoPart::Attach(Block, Avail);
    SetSizeField(0);
    if (IsEmpty()) return;
    Require(0, 8, "PGCI_UT");
    const int L = GetLanguageCount();
    Require(8, 8 * std::uint64_t(L), "PGCI_UT");
    std::uint64_t Total = 8 + 8 * std::uint64_t(L);
    // Chains are told apart by the address of their bytes, so pointers that share a chain count
    // its size once.
    std::unordered_set<const std::uint8_t*> Seen;
    for (int u = 0; u < L; ++u) {
        const std::uint64_t UnitOff = GetUnitOffset(u);
        Require(UnitOff, 8, "PGCI_UT language unit");
        const int P = GetUnitPGCCount(u);
        Require(UnitOff + 8, 8 * std::uint64_t(P), "PGCI_UT language unit");
        // The cap covers the chains of all units together, counted before this unit's are added.
        if (Pgcs_.size() + static_cast<std::size_t>(P) > static_cast<std::size_t>(IfoMaxProgramChains))
            throw std::runtime_error("Damaged IFO table PGCI_UT: too many program chains");
        Total += 8 + 8 * std::uint64_t(P);
        // Records where this unit's chains start in the flat Pgcs_ list, for GetPGC.
        UnitFirst_.push_back(Pgcs_.size());
        for (int j = 0; j < P; ++j) {
            // PGC offsets are relative to the unit, not the table.
            const std::uint64_t Off = UnitOff + GetPGCOffset(u, j);
            Require(Off, TPGC_Table::HeaderSize, "PGCI_UT");
            auto Pgc = std::make_unique<TPGC_Table>(this);
            Pgc->SetFrameRate(GetFrameRate());
            Pgc->Attach(GetData() + Off, this->Avail() - Off);
            // A chain shared by several pointers takes its room once.
            if (Seen.insert(Pgc->GetData()).second) Total += Pgc->GetSize();
            Pgcs_.push_back(std::move(Pgc));
        }
    }
    if (GetDWord(4) >= Total) SetDWord(4, static_cast<std::uint32_t>(Total - 1));
    SetSizeField(static_cast<std::uint32_t>(RoundUpToSector(Total)));
}

void TMenu_Program_Chain_Table::Build(int L, std::span<const int> PgcsPerUnit, std::span<const int> Programs,
                                      std::span<const int> Cells, std::span<const int> Commands) {
    if (L < 0 || L > 99) throw std::runtime_error(Format("A menu PGC table holds at most 99 languages, not %d", {L}));
    CheckSpan(PgcsPerUnit, static_cast<std::size_t>(L), "unit sizes");
    std::size_t Count = 0;
    for (int u = 0; u < L; ++u) {
        const int P = PgcsPerUnit[static_cast<std::size_t>(u)];
        // The per-unit count is a 16-bit word.
        if (P < 0 || P > 65535) throw std::runtime_error(Format("Invalid number of menu program chains %d", {P}));
        Count += static_cast<std::size_t>(P);
    }
    if (Count > static_cast<std::size_t>(IfoMaxProgramChains))
        throw std::runtime_error(Format("Too many menu program chains: %d", {Count}));
    CheckSpan(Programs, Count, "program counts");
    CheckSpan(Cells, Count, "cell counts");
    CheckSpan(Commands, Count, "command counts");

    std::vector<std::uint64_t> Sizes(Count);
    std::uint64_t Total = 8 + 8 * std::uint64_t(L);
    // Each unit adds its 8-byte header and 8 bytes per pointer. Example: one unit with one bare
    // chain gives 16 + 16 + 236 = 268.
    for (int u = 0; u < L; ++u) Total += 8 + 8 * std::uint64_t(PgcsPerUnit[static_cast<std::size_t>(u)]);
    for (std::size_t i = 0; i < Count; ++i) Total += Sizes[i] = TPGC_Table::LayoutSize(Programs[i], Cells[i], Commands[i]);

    Pgcs_.clear();
    UnitFirst_.clear();
    Resize(static_cast<std::uint32_t>(Total));
    SetWord(0, static_cast<std::uint32_t>(L));
    SetDWord(4, static_cast<std::uint32_t>(Total - 1));
    std::uint64_t UnitOff = 8 + 8 * std::uint64_t(L);
    std::size_t Index = 0;
    for (int u = 0; u < L; ++u) {
        const int P = PgcsPerUnit[static_cast<std::size_t>(u)];
        // Every unit starts with language "en" and flags 0x80; the setters can change them
        // afterwards.
        SetLanguage(u, "en");
        SetMenuFlags(u, 0x80);
        SetDWord(Unit(u) + 4, static_cast<std::uint32_t>(UnitOff));
        SetWord(UnitOff, static_cast<std::uint32_t>(P));
        UnitFirst_.push_back(Pgcs_.size());
        std::uint64_t Rel = 8 + 8 * std::uint64_t(P);  // PGC offset relative to the unit
        for (int j = 0; j < P; ++j, ++Index) {
            // Only the first chain of each unit gets category 0x83; the rest get 0.
            SetPGCCategory(u, j, j == 0 ? 0x83 : 0);
            SetDWord(PgcPointer(u, j) + 4, static_cast<std::uint32_t>(Rel));
            auto Pgc = std::make_unique<TPGC_Table>(this);
            Pgc->SetFrameRate(GetFrameRate());
            Pgc->Attach(GetData() + UnitOff + Rel, static_cast<std::size_t>(Sizes[Index]));
            Pgc->Layout(Programs[Index], Cells[Index], Commands[Index]);
            Pgcs_.push_back(std::move(Pgc));
            Rel += Sizes[Index];
        }
        // The unit's end is its last byte relative to the unit: with the example above, 16 + 236 -
        // 1 = 251.
        SetDWord(UnitOff + 4, static_cast<std::uint32_t>(Rel - 1));
        UnitOff += Rel;
    }
}

// Unit u's chains run from its UnitFirst_ entry to the next unit's, or to the end of Pgcs_; a j
// past that range throws even when later units hold more chains.
TPGC_Table& TMenu_Program_Chain_Table::GetPGC(int u, int j) const {
    if (u >= 0 && static_cast<std::size_t>(u) < UnitFirst_.size() && j >= 0) {
        const std::size_t First = UnitFirst_[static_cast<std::size_t>(u)];
        const std::size_t End =
            static_cast<std::size_t>(u) + 1 < UnitFirst_.size() ? UnitFirst_[static_cast<std::size_t>(u) + 1] : Pgcs_.size();
        if (First + static_cast<std::size_t>(j) < End) return *Pgcs_[First + static_cast<std::size_t>(j)];
    }
    throw std::runtime_error(Format("The menu PGC table has no program chain %d in language unit %d", {j + 1, u + 1}));
}

}  // namespace orv
