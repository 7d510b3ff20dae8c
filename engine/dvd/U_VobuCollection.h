// What the DVD multiplexer produced for one title set or the menu domain: the
// written VOBUs, the cells, the stream attributes, the palette and the buffer
// statistics, from which the IFO builder makes its tables and the time map.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dvd/U_IFO_Tables.h"
#include "engine/subtitles/U_SttPalette.h"

namespace orv {

class TMenuPage;

// One written VOBU; times in 90 kHz ticks.
struct TVobuData {
    std::uint32_t FirstSector = 0;
    std::uint16_t VobId = 0;
    std::uint8_t CellId = 0;
    std::int64_t StartPts = 0;
    std::int64_t EndPts = 0;  // start + duration
};

// One cell: a run of VOBUs of one VOB with one cell id.
struct TCell {
    std::uint16_t VobId = 0;
    std::uint8_t CellId = 0;
    std::uint32_t FirstSector = 0;
    std::uint32_t LastSector = 0;
    std::uint32_t LastVobuSector = 0;  // first sector of its latest VOBU
    std::int64_t StartPts = 0;
    std::int64_t Duration = 0;
    std::int64_t VobStartDts = 0;
    TMenuPage* Page = nullptr;  // the page of its first VOBU that carries one (not owned)
    int VobuCount = 0;
};

// The cells in order; owns them (their addresses stay valid while they are held).
class TCellList {
public:
    TCell& Add();
    int Count() const { return static_cast<int>(Items_.size()); }
    TCell& operator[](int I) { return *Items_.at(static_cast<std::size_t>(I)); }
    const TCell& operator[](int I) const { return *Items_.at(static_cast<std::size_t>(I)); }
    TCell& Last() { return *Items_.back(); }
    bool Empty() const { return Items_.empty(); }
    void Clear() { Items_.clear(); }

private:
    std::vector<std::unique_ptr<TCell>> Items_;
};

// Audio coding modes of the attribute entries.
inline constexpr int AudioCodingAc3 = 0;
inline constexpr int AudioCodingMpeg = 2;
inline constexpr int AudioCodingLpcm = 4;
inline constexpr int AudioCodingDts = 6;

inline constexpr int DvdAudioStreams = 8;
inline constexpr int DvdSubpictureStreams = 32;

struct TAudioStreamEntry {
    bool Present = false;            // a packet of the stream was written
    std::uint16_t Language = 0;      // two lower-case letters, or 0
    int CodingMode = AudioCodingAc3;
    int Channels = 0;
    std::uint8_t CodeExtension = 0;
};

struct TSubpictureStreamEntry {
    bool Present = false;
    std::uint16_t Language = 0;
    std::uint8_t CodeExtension = 0;
    std::array<bool, 4> DisplayModes{true, true, true, true};
};

// The two-byte form of a stream language: lower-cased; a three-letter code becomes
// its two-letter code through the DVD language table; 0 when none fits.
std::uint16_t DvdLanguageWord(std::string_view Language);

class TVobuCollection {
public:
    // The palette stays owned by the caller and must outlive the collection; it is
    // read when the IFO files are built, so colours added later are seen. Without
    // a palette every colour reads as 0.
    explicit TVobuCollection(const TDVDPalette* Palette = nullptr);
    ~TVobuCollection();
    TVobuCollection(const TVobuCollection&) = delete;
    TVobuCollection& operator=(const TVobuCollection&) = delete;

    // Empties VOBUs and cells and resets the audio entries, the counts and the
    // statistics; frame rate 25, no default sub-picture stream. The wide and
    // pulldown flags, the sub-picture entries and the palette stay.
    void Clear();

    // The written VOBUs, in write order.
    const std::vector<TVobuData>& Vobus() const { return Vobus_; }
    int Count() const { return static_cast<int>(Vobus_.size()); }
    const TVobuData& operator[](int I) const { return Vobus_.at(static_cast<std::size_t>(I)); }

    TCellList Cells;

    // Records a written VOBU: its sector, cell and times; PackCount sectors long.
    void AddVobu(std::uint32_t FirstSector, const TCell& Cell, std::int64_t StartPts, std::int64_t Duration,
                 std::uint32_t PackCount);

    // Largest last sector of any VOBU.
    std::uint32_t LastSector() const { return LastSector_; }

    int FrameRate() const { return FrameRate_; }
    // 25 or 30; any other rate throws std::invalid_argument.
    void SetFrameRate(int Rate);
    bool Wide = false;
    bool Pulldown = false;
    // Stream number shown at the start of the title; -1 for none.
    int DefaultSubpictureStream = -1;

    // Stream registration by the multiplexer (N: 0-7 audio, 0-31 sub-picture;
    // others throw std::out_of_range). Language: see DvdLanguageWord.
    void RegisterAudio(int N, int CodingMode, int Channels, std::string_view Language);
    void RegisterSubpicture(int N, std::string_view Language);
    const TAudioStreamEntry& Audio(int N) const;
    const TSubpictureStreamEntry& Subpicture(int N) const;
    TSubpictureStreamEntry& Subpicture(int N);

    // Highest audio stream number with packets + 1, so that a silent stream
    // between two others leaves no gap in the numbering.
    int AudioStreamCount() const;
    // Likewise for the sub-picture streams.
    int SubpictureCount() const;

    // 8 bytes: coding mode << 5 (+4 with a language), channels - 1, language,
    // 0, code extension, 0, 0. All 0 for N not below the audio stream count.
    std::array<std::uint8_t, 8> AudioAttributes(int N) const;
    // 6 bytes: 1 with a language else 0, 0, language, 0, code extension. All 0
    // for a stream without packets.
    std::array<std::uint8_t, 6> SubpictureAttributes(int N) const;
    // (0x80 + N) << 8 for a stream with packets, else 0.
    std::uint16_t AudioControl(int N) const;
    // 0x80000000 plus N in bits 28-24, 20-16, 12-8 and 4-0 for the display modes
    // whose flag is set; 0 for a stream without packets.
    std::uint32_t SubpictureControl(int N) const;

    // Colour I (0-15) of the palette: blue bits 0-7, green 8-15, red 16-23.
    std::uint32_t PaletteColor(int I) const;
    const TDVDPalette* Palette() const { return Palette_; }

    // Sum over VOBUs of max(0, end - start), times the frame rate, div 90000.
    std::int64_t DurationInFrames() const;
    // End PTS of the last VOBU on the title's clock / 90; 0 when empty.
    std::int64_t DurationMs() const;
    // A time map with one map of round(DurationMs / (Unit x 1000)) entries of Unit
    // seconds each (a short title's map has none); none only for a unit outside 1-255.
    std::unique_ptr<TTime_Map> BuildTimeMap(int UnitSeconds) const;

    // Statistics.
    std::int64_t BytesWritten = 0;
    std::int64_t AudioPacks = 0;
    std::int64_t SubpicturePacks = 0;
    int UnderflowCount = 0;
    std::int64_t UnderflowPeak = 0;
    int OverflowCount = 0;
    std::int64_t OverflowPeak = 0;
    // Time stamps at or past 2^33 (or negative) that were written modulo 2^33.
    int OutOfRangeStamps = 0;
    std::int64_t AudioBytes() const { return AudioPacks * 2048; }

private:
    // The VOBUs' start times on the title's clock, which runs on over the VOBs (each VOB's
    // times start again at 0): every VOB follows on from where the one before it ended.
    // End: where the last VOBU ends on it.
    std::vector<std::int64_t> TitleStarts(std::int64_t& End) const;

    std::vector<TVobuData> Vobus_;
    std::uint32_t LastSector_ = 0;
    int FrameRate_ = 25;
    std::array<TAudioStreamEntry, DvdAudioStreams> Audio_{};
    std::array<TSubpictureStreamEntry, DvdSubpictureStreams> Subpictures_{};
    const TDVDPalette* Palette_ = nullptr;
};

}  // namespace orv
