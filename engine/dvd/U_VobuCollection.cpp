/*
 * Records what a DVD multiplexer wrote for one title set: the VOBUs in write order, the cells, and
 * the audio and sub-picture streams registered by stream number. From these it derives the
 * attribute bytes, control words, palette colours, durations and time map that the IFO tables
 * need. AddVobu appends VOBU entries and raises the highest sector seen. The timing functions
 * share TitleStarts, which joins each VOB's own clock into one running title clock; DurationMs and
 * BuildTimeMap both read it. Clear resets the VOBUs, cells, audio entries and statistics, but
 * leaves the sub-picture entries as they are.
 */
#include "engine/dvd/U_VobuCollection.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/base/U_Round.h"
#include "engine/dvd/U_IFO_Languages.h"

namespace orv {

namespace {

// Throws std::out_of_range for any N outside 0 to Count - 1, naming the valid range; for example N
// = 8 with Count 8 gives "Audio stream number 8 out of range 0-7".
void CheckStream(int N, int Count, const char* What) {
    if (N < 0 || N >= Count)
        throw std::out_of_range(Format("%s stream number %d out of range 0-%d", {What, N, Count - 1}));
}

// Hi and Lo split a language word into its first letter (high byte) and second letter (low byte)
// for the attribute bytes.
std::uint8_t Hi(std::uint16_t W) { return static_cast<std::uint8_t>(W >> 8); }
std::uint8_t Lo(std::uint16_t W) { return static_cast<std::uint8_t>(W & 0xFF); }

}  // namespace

// The input is lower-cased first, so "DE" becomes "de" and packs as ('d' << 8) | 'e' = 0x6465.
std::uint16_t DvdLanguageWord(std::string_view Language) {
    std::string L(Language);
    for (char& C : L) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    std::string Code;
    if (L.size() == 2) {
        Code = L;
    } else if (L.size() == 3) {
        // A three-letter code that the table does not convert gives 0, meaning no language.
        if (!LanguageCode3To2(L, Code)) return 0;
    } else {
        // Any other length, the empty string included, gives 0.
        return 0;
    }
    // The two letters are checked after any conversion, so a two-character input such as "1a" also
    // gives 0.
    if (Code.size() != 2 || !std::isalpha(static_cast<unsigned char>(Code[0])) ||
        !std::isalpha(static_cast<unsigned char>(Code[1])))
        return 0;
    return static_cast<std::uint16_t>((static_cast<unsigned char>(Code[0]) << 8) | static_cast<unsigned char>(Code[1]));
}

// ---- TCellList ----

TCell& TCellList::Add() {
    // Each cell is held through a unique_ptr, so references returned earlier stay valid when the
    // vector grows.
    Items_.push_back(std::make_unique<TCell>());
    return *Items_.back();
}

// ---- TVobuCollection ----

TVobuCollection::TVobuCollection(const TDVDPalette* Palette) : Palette_(Palette) {}

TVobuCollection::~TVobuCollection() { Clear(); }

void TVobuCollection::Clear() {
    Vobus_.clear();
    Cells.Clear();
    LastSector_ = 0;
    // Only the audio entries are reset; Subpictures_, with its registrations and display modes, is
    // untouched.
    Audio_.fill(TAudioStreamEntry{});
    BytesWritten = 0;
    AudioPacks = 0;
    SubpicturePacks = 0;
    UnderflowCount = 0;
    UnderflowPeak = 0;
    OverflowCount = 0;
    OverflowPeak = 0;
    OutOfRangeStamps = 0;
    FrameRate_ = 25;
    DefaultSubpictureStream = -1;
}

void TVobuCollection::AddVobu(std::uint32_t FirstSector, const TCell& Cell, std::int64_t StartPts,
                              std::int64_t Duration, std::uint32_t PackCount) {
    // The cell's VOB and cell ids are copied into the entry; the end time is the start plus the
    // duration.
    Vobus_.push_back(TVobuData{FirstSector, Cell.VobId, Cell.CellId, StartPts, StartPts + Duration});
    // The VOBU's last sector is its first plus PackCount - 1, and a PackCount of 0 counts as 1;
    // for example, sector 1000 with 5 packs ends at 1004.
    const std::uint32_t Last = FirstSector + (PackCount > 0 ? PackCount - 1 : 0);
    // Taking the maximum means a VOBU added out of sector order cannot lower LastSector_.
    LastSector_ = std::max(LastSector_, Last);
}

void TVobuCollection::SetFrameRate(int Rate) {
    if (Rate != 25 && Rate != 30) throw std::invalid_argument(Format("Frame rate %d is neither 25 nor 30", {Rate}));
    FrameRate_ = Rate;
}

void TVobuCollection::RegisterAudio(int N, int CodingMode, int Channels, std::string_view Language) {
    CheckStream(N, DvdAudioStreams, "Audio");
    // Registering a stream again overwrites its language, mode and channels, and resets its code
    // extension to 0.
    TAudioStreamEntry& E = Audio_[static_cast<std::size_t>(N)];
    E.Present = true;
    E.Language = DvdLanguageWord(Language);
    E.CodingMode = CodingMode;
    E.Channels = Channels;
    E.CodeExtension = 0;
}

void TVobuCollection::RegisterSubpicture(int N, std::string_view Language) {
    CheckStream(N, DvdSubpictureStreams, "Sub-picture");
    TSubpictureStreamEntry& E = Subpictures_[static_cast<std::size_t>(N)];
    E.Present = true;
    E.Language = DvdLanguageWord(Language);
    E.CodeExtension = 0;
}

const TAudioStreamEntry& TVobuCollection::Audio(int N) const {
    CheckStream(N, DvdAudioStreams, "Audio");
    return Audio_[static_cast<std::size_t>(N)];
}

const TSubpictureStreamEntry& TVobuCollection::Subpicture(int N) const {
    CheckStream(N, DvdSubpictureStreams, "Sub-picture");
    return Subpictures_[static_cast<std::size_t>(N)];
}

TSubpictureStreamEntry& TVobuCollection::Subpicture(int N) {
    CheckStream(N, DvdSubpictureStreams, "Sub-picture");
    return Subpictures_[static_cast<std::size_t>(N)];
}

// Scans down from the top stream and returns the highest present number + 1; if only stream 2 is
// present, this gives 3.
int TVobuCollection::AudioStreamCount() const {
    for (int N = DvdAudioStreams - 1; N >= 0; --N)
        if (Audio_[static_cast<std::size_t>(N)].Present) return N + 1;
    return 0;
}

int TVobuCollection::SubpictureCount() const {
    for (int N = DvdSubpictureStreams - 1; N >= 0; --N)
        if (Subpictures_[static_cast<std::size_t>(N)].Present) return N + 1;
    return 0;
}

std::array<std::uint8_t, 8> TVobuCollection::AudioAttributes(int N) const {
    std::array<std::uint8_t, 8> A{};
    // A number at or above the count, or below it but with no packets (checked next), gives all
    // zeros.
    if (N < 0 || N >= AudioStreamCount()) return A;
    const TAudioStreamEntry& E = Audio_[static_cast<std::size_t>(N)];
    if (!E.Present) return A;
    // For example, DTS (6) with a language gives (6 << 5) + 4 = 0xC4. Two channels give A[1] = 1;
    // a channel count of 0 clamps to 0, and any count above 8 clamps to 7.
    A[0] = static_cast<std::uint8_t>(((E.CodingMode & 7) << 5) + (E.Language ? 4 : 0));
    A[1] = static_cast<std::uint8_t>(std::clamp(E.Channels - 1, 0, 7));
    A[2] = Hi(E.Language);
    A[3] = Lo(E.Language);
    A[5] = E.CodeExtension;
    return A;
}

std::array<std::uint8_t, 6> TVobuCollection::SubpictureAttributes(int N) const {
    std::array<std::uint8_t, 6> A{};
    // Checked against the full range of 32 rather than SubpictureCount; streams above the count
    // are not present, so they give zeros either way.
    if (N < 0 || N >= DvdSubpictureStreams) return A;
    const TSubpictureStreamEntry& E = Subpictures_[static_cast<std::size_t>(N)];
    if (!E.Present) return A;
    A[0] = E.Language ? 1 : 0;
    A[2] = Hi(E.Language);
    A[3] = Lo(E.Language);
    A[5] = E.CodeExtension;
    return A;
}

std::uint16_t TVobuCollection::AudioControl(int N) const {
    if (N < 0 || N >= AudioStreamCount() || !Audio_[static_cast<std::size_t>(N)].Present) return 0;
    // Stream 1 gives (0x80 + 1) << 8 = 0x8100.
    return static_cast<std::uint16_t>((0x80 + N) << 8);
}

std::uint32_t TVobuCollection::SubpictureControl(int N) const {
    if (N < 0 || N >= DvdSubpictureStreams) return 0;
    const TSubpictureStreamEntry& E = Subpictures_[static_cast<std::size_t>(N)];
    if (!E.Present) return 0;
    // Stream 3 with all four display modes set gives 0x83030303.
    std::uint32_t C = 0x80000000u;
    const auto Num = static_cast<std::uint32_t>(N);
    if (E.DisplayModes[0]) C |= Num << 24;
    if (E.DisplayModes[1]) C |= Num << 16;
    if (E.DisplayModes[2]) C |= Num << 8;
    if (E.DisplayModes[3]) C |= Num;
    return C;
}

std::uint32_t TVobuCollection::PaletteColor(int I) const {
    if (!Palette_ || I < 0 || I >= TDVDPalette::MaxColors) return 0;
    // The top byte of the stored colour is masked off.
    return Palette_->GetColor(I) & 0x00FFFFFFu;
}

std::int64_t TVobuCollection::DurationInFrames() const {
    std::int64_t Sum = 0;
    // Negative spans count as 0. Integer division truncates, so one VOBU of 90000 ticks at 25 fps
    // gives 25 frames.
    for (const TVobuData& V : Vobus_) Sum += std::max<std::int64_t>(0, V.EndPts - V.StartPts);
    return Sum * FrameRate_ / 90000;
}

std::vector<std::int64_t> TVobuCollection::TitleStarts(std::int64_t& End) const {
    std::vector<std::int64_t> Starts;
    Starts.reserve(Vobus_.size());
    std::int64_t Offset = 0;
    for (std::size_t I = 0; I < Vobus_.size(); ++I) {
        // At a change of VOB, the offset grows by the previous end minus this start, so this VOBU
        // begins where the last one ended. For example, VOB 1 ends at 900000 and VOB 2 starts at
        // 0, giving an offset of 900000. Gaps inside one VOB are kept.
        if (I > 0 && Vobus_[I].VobId != Vobus_[I - 1].VobId) Offset += Vobus_[I - 1].EndPts - Vobus_[I].StartPts;
        Starts.push_back(Vobus_[I].StartPts + Offset);
    }
    End = Vobus_.empty() ? 0 : Vobus_.back().EndPts + Offset;
    return Starts;
}

std::int64_t TVobuCollection::DurationMs() const {
    std::int64_t End = 0;
    TitleStarts(End);
    // Ticks divided by 90 give milliseconds, truncated.
    return End / 90;
}

std::unique_ptr<TTime_Map> TVobuCollection::BuildTimeMap(int UnitSeconds) const {
    if (UnitSeconds <= 0 || UnitSeconds > 255) return nullptr;
    // A title shorter than half a unit still gets its map, with no entries: players and
    // readers look for one map per title.
    const std::int64_t N =
        Vobus_.empty() ? 0 : RoundHalfEven(static_cast<double>(DurationMs()) / (UnitSeconds * 1000.0));
    // Clamped to 16 bits, the largest entry count the map takes.
    const int Entries = static_cast<int>(std::clamp<std::int64_t>(N, 0, 65535));
    auto Map = std::make_unique<TTime_Map>();
    Map->SetFrameRate(FrameRate_);
    // The map is built as a single map holding Entries entries.
    const int Counts[1] = {Entries};
    Map->Build(Counts);
    Map->SetTimeUnit(0, UnitSeconds);

    std::int64_t End = 0;
    const std::vector<std::int64_t> Starts = TitleStarts(End);
    // Targets rise with I, so J only moves forward and each VOBU is passed at most once over the
    // whole loop.
    std::size_t J = 1;  // the search starts at the second VOBU and carries on
    // The previous cell starts as cell 1 of the first VOBU's VOB, so the first entry is flagged
    // only when its VOBU lies elsewhere.
    int PrevCell = 1;
    std::uint16_t PrevVob = Vobus_.empty() ? 0 : Vobus_.front().VobId;
    // The loop runs only when Entries > 0, which needs at least one VOBU, so Vobus_.size() - 1
    // below cannot wrap.
    for (int I = 1; I <= Entries; ++I) {
        // The target is in 90 kHz ticks; entry 2 of a 10 s unit aims at 1800000.
        const std::int64_t Target = RoundHalfEven(static_cast<double>(I) * UnitSeconds * 90000.0);
        while (J < Vobus_.size() && Starts[J] < Target) ++J;
        // Past the last VOBU start the entry names the last VOBU, so that no entry
        // of the map points at the start of the title by accident.
        const std::size_t Found = std::min(J, Vobus_.size() - 1);
        // Entry is the last VOBU starting before the target, and J >= 1 keeps it at 0 or more. The
        // cell-change flag is taken from Found, the VOBU at index J.
        const std::size_t Entry = J < Vobus_.size() ? J - 1 : Vobus_.size() - 1;
        std::uint32_t Sector = Vobus_[Entry].FirstSector;
        // A cell of another VOB is another cell, whatever its number.
        if (Vobus_[Found].CellId != PrevCell || Vobus_[Found].VobId != PrevVob) Sector |= 0x80000000u;
        // The cell and VOB just checked become the reference for the next entry's comparison.
        PrevCell = Vobus_[Found].CellId;
        PrevVob = Vobus_[Found].VobId;
        Map->SetEntry(0, I - 1, Sector);
    }
    return Map;
}

}  // namespace orv
