// Navigation packs: the presentation control information (PCI) and data search
// information (DSI) that begin every VOBU, their VOBU search tables, audio and
// sub-picture synchronisation entries and the menu highlight information; and
// the reader that takes the two packets of an existing VOB apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/U_Stream.h"
#include "engine/dvd/U_DvdPacks.h"

namespace orv {

inline constexpr int kPciSize = 979;
inline constexpr int kDsiSize = 1017;
inline constexpr int kMaxNavButtons = 36;
inline constexpr int kSearchStepCount = 19;

// Search steps in 90 kHz ticks, shortest first (0.5 s to 120 s).
inline constexpr std::array<std::int64_t, kSearchStepCount> kSearchSteps = {
    45000,  90000,  135000, 180000, 225000, 270000, 315000,  360000,  405000,  450000,
    495000, 540000, 585000, 630000, 675000, 900000, 2700000, 5400000, 10800000};

inline constexpr std::uint32_t kNoVobu = 0x3FFFFFFF;      // search entry or pointer naming nothing
inline constexpr std::uint32_t kNoVideoVobu = 0xBFFFFFFF;  // next_video / prev_video naming nothing
inline constexpr std::uint32_t kVobuPresent = 0x80000000;  // bit 31 of a search entry or pointer
inline constexpr std::uint32_t kVobuSkip = 0x40000000;     // bit 30 of a search entry

// Search entries indexed by step, shortest first.
using TSearchTable = std::array<std::uint32_t, kSearchStepCount>;

// One VOBU as the search-table computation sees it.
struct TSearchVobu {
    std::int64_t CellKey = 0;  // equal for VOBUs of one cell, different otherwise
    int IndexInCell = 0;       // 0-based position among the cell's VOBUs
    std::int64_t StartPts = 0;
    std::uint32_t FirstSector = 0;
};

// Backward entries of Held[V] over the VOBUs held in memory (oldest first).
TSearchTable BackwardSearchEntries(std::span<const TSearchVobu> Held, std::size_t V);
// Forward entries of Held[V]; CellVobuCount is the number of VOBUs its cell has so far.
TSearchTable ForwardSearchEntries(std::span<const TSearchVobu> Held, std::size_t V, int CellVobuCount);

// One selectable button of a menu highlight.
struct TNavButton {
    int ColorGroup = 1;  // 1-3
    bool AutoAction = false;
    int Left = 0, Right = 0, Top = 0, Bottom = 0;  // canvas pixels (10 bits each)
    int Up = 1, Down = 1, LeftNeighbour = 1, RightNeighbour = 1;  // 1-based button numbers
    std::array<std::uint8_t, 8> Command{};
};

// The highlight a menu page hangs on its VOBU.
struct TNavHighlight {
    std::int64_t HighlightStart = 0;  // PTS of the page's highlight unit
    std::array<std::uint8_t, 24> ColorTable{};
    std::vector<TNavButton> Buttons;  // at most 36
};

// What FillNav needs of one VOBU being written out.
struct TNavVobuInfo {
    std::uint32_t FirstSector = 0;
    std::uint32_t PackCount = 1;  // the navigation pack included
    std::uint32_t UopCtl = 0;
    std::int64_t StartPts = 0;  // frame duration + DTS of the unit's first I picture
    std::int64_t Duration = 0;  // the unit's duration
    int PictureCount = 0;
    bool FirstOfCell = false;
    bool LastOfCell = false;
    std::int64_t CellStartPts = 0;
    std::int64_t PtsOffset = 0;
    std::int64_t VobStartDts = 0;
    std::int64_t FrameDuration = 3600;  // 3600 PAL, 3003 NTSC
    double NavScr = 0;                  // 27 MHz
    std::array<std::uint32_t, 3> RefEa{};
    std::uint16_t VobId = 0;
    std::uint8_t CellId = 0;
    std::uint32_t VobVideoStart = 0, VobVideoEnd = 0;
    std::uint32_t NextVobu = kNoVobu, PrevVobu = kNoVobu;  // distance with bit 31, or kNoVobu
    TSearchTable Forward, Backward;                        // shortest step first
    std::array<std::uint16_t, 8> AudioSync{};              // index of the stream's first pack
    std::uint8_t AudioPresent = 0;                         // bit n: stream n has a pack in the VOBU
    std::array<std::uint32_t, 32> SubpictureSync{};        // entries made at VOBU creation
    std::uint32_t SubpictureStarted = 0;                   // bit n: stream n has started by now
    const TNavHighlight* Highlight = nullptr;              // the page's highlight, or none

    TNavVobuInfo() {
        Forward.fill(kNoVobu);
        Backward.fill(kNoVobu);
    }
};

class TMPEG2_Nav_Pack {
public:
    // Rate for BCD times: 25, or 30 for any rate above 25.
    explicit TMPEG2_Nav_Pack(int FrameRate = 25) { SetFrameRate(FrameRate); }

    void SetFrameRate(int Rate) { FrameRate_ = Rate > 25 ? 30 : 25; }
    int FrameRate() const { return FrameRate_; }
    // Zeroes both tables and the reader state (the frame rate stays).
    void Clear();

    // PCI fields.
    void SetNvPckLbn(std::uint32_t Sector);  // PCI and DSI
    void SetVobuUopCtl(std::uint32_t Mask);
    void SetVobuSPtm(std::uint32_t V);
    void SetVobuEPtm(std::uint32_t V);
    void SetVobuSeEPtm(std::uint32_t V);
    void SetEEltm(std::int64_t Frames);  // BCD time at the pack's frame rate
    void SetHliSs(std::uint16_t V);
    void SetHliSPtm(std::uint32_t V);
    void SetHliEPtm(std::uint32_t V);
    void SetBtnSlEPtm(std::uint32_t V);
    void SetBtnMd(std::uint16_t V);
    void SetBtnOfn(std::uint8_t V);
    void SetBtnNs(std::uint8_t V);
    void SetNslBtnNs(std::uint8_t V);
    void SetFoslBtnn(std::uint8_t V);
    void SetFoacBtnn(std::uint8_t V);
    void SetButtonColorTable(const std::array<std::uint8_t, 24>& Table);
    // Button entry I (0-35); coordinates are clamped to 0-1023, neighbours to 0-63.
    void SetButton(int I, const TNavButton& B);

    // DSI fields.
    void SetNvPckScr(std::uint32_t V);
    void SetVobuEa(std::uint32_t V);
    void SetRefEa(int K, std::uint32_t V);  // K = 1, 2, 3
    void SetVobIdn(std::uint16_t V);
    void SetCellIdn(std::uint8_t V);
    void SetCEltm(std::int64_t Frames);
    void SetVobVSPtm(std::uint32_t V);
    void SetVobVEPtm(std::uint32_t V);
    void SetNextVideo(std::uint32_t V);
    void SetNextVobu(std::uint32_t V);
    void SetPrevVobu(std::uint32_t V);
    void SetPrevVideo(std::uint32_t V);
    // Stored from the 120 s step down to the 0.5 s step.
    void SetForwardEntries(const TSearchTable& T);
    // Stored from the 0.5 s step up to the 120 s step.
    void SetBackwardEntries(const TSearchTable& T);
    void SetAudioSync(int I, std::uint16_t V);        // I = 0-7
    void SetSubpictureSync(int I, std::uint32_t V);   // I = 0-31

    // Fills PCI and DSI for a VOBU that is written out. Returns the VOBU's
    // duration as written: a still (a cell of one VOBU holding one picture) lasts
    // (45000 div frame duration) frames' worth of ticks. The caller hands the
    // page to the cell when the cell has none.
    std::int64_t FillNav(const TNavVobuInfo& V);

    // Writes 00 00 01 BF 03 D4 00, the PCI, 00 00 01 BF 03 FA 01 and the DSI:
    // 2010 bytes, which follow the pack and system headers.
    std::int64_t Write(TStream& S) const;

    // For the demuxer: the stream stands after the 00 00 01 BF of a PCI packet.
    // Reads the PCI packet and, when one follows, the DSI packet; returns the
    // bytes consumed, or 2 when a length was 0. A packet too short for its
    // table, or one that ends before its table does, throws std::runtime_error.
    std::int64_t ReadNavPacks(TStream& S);
    // A_SYNCA entry I (0-7) as read; other I throw std::out_of_range.
    std::uint16_t AudioSync(int I) const;

    int PciLength() const { return PciLength_; }
    int DsiLength() const { return DsiLength_; }
    int SubStreamId() const { return SubStreamId_; }
    std::uint32_t VobuEa() const { return Get32(Dsi_.data(), 8); }
    std::uint32_t DsiNvPckLbn() const { return Get32(Dsi_.data(), 4); }
    std::uint32_t VobVEPtm() const { return Get32(Dsi_.data(), 48); }

    std::span<const std::uint8_t, kPciSize> Pci() const { return Pci_; }
    std::span<const std::uint8_t, kDsiSize> Dsi() const { return Dsi_; }

private:
    static std::uint32_t Get32(const std::uint8_t* P, int Off) {
        return (std::uint32_t{P[Off]} << 24) | (std::uint32_t{P[Off + 1]} << 16) |
               (std::uint32_t{P[Off + 2]} << 8) | P[Off + 3];
    }

    std::array<std::uint8_t, kPciSize> Pci_{};
    std::array<std::uint8_t, kDsiSize> Dsi_{};
    int FrameRate_ = 25;
    int PciLength_ = 0;
    int DsiLength_ = 0;
    int SubStreamId_ = 0;
};

// The whole 2048-byte navigation pack: pack header with NavScr, the system
// header with the audio bound, then the two packets of Nav.
std::int64_t WriteNavigationPack(TStream& S, TMPEG2_program_pack& Pack, const TMPEG2_Nav_Pack& Nav,
                                 double NavScr, int AudioStreamCount);

}  // namespace orv
