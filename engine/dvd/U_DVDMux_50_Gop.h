// The multiplexer's VOBUs under construction: their pack images, the model of
// the video decoder buffer that sets the system clock references, the cells, and
// the write-out of finished VOBUs with their navigation packs.
//
// A VOBU's packs go to the byte writer as soon as the VOBU is complete; only a
// small record of it stays held until the VOBUs up to 120 s later are known, when
// its navigation pack is filled in for good and written over the first sector of
// the VOBU (the writer must be able to seek back).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/base/U_Stream.h"
#include "engine/dvd/U_DvdPacks.h"
#include "engine/dvd/U_NavPack.h"
#include "engine/dvd/U_PacketInterleaver.h"
#include "engine/dvd/U_VobuCollection.h"

namespace orv {

class TGopBuffer;

// A picture in the modelled video buffer.
struct TPict_Lookup {
    std::int64_t DecodeTime = 0;  // 90 kHz, in the time base of the VOB's SCR
    std::int64_t Size = 0;
};

// One VOBU under construction. Its first 2048 bytes are kept for the navigation
// pack. Once written, the image is given up and the rest stays as the record from
// which the navigation pack is completed.
class TGopStorage {
public:
    static constexpr int MaxPictures = 16;

    // Image: an empty buffer whose memory the image may reuse.
    TGopStorage(TGopBuffer& Owner, TGopStorage* Previous, std::uint32_t FirstSector,
                std::vector<std::uint8_t> Image = {});

    TGopBuffer& Owner;
    TGopStorage* Previous;
    TMemoryStream Image;

    TCell* Cell = nullptr;
    int Index = 0;  // among the cell's VOBUs
    std::uint32_t FirstSector;
    std::uint32_t PackCount = 1;  // the navigation pack included
    int Left = 0;                 // bytes still free in the open pack
    std::int64_t StartPts = 0;
    std::int64_t Duration = 0;
    std::uint32_t UopCtl = 0;
    double NavScr = 0;

    int PictureCount = 0;
    std::array<std::uint8_t, MaxPictures> PictureTypes{};
    std::array<int, MaxPictures> PictureEnds{};  // pack index, -1 while unknown

    std::uint32_t Next = kNoVobu;
    std::uint32_t Prev = kNoVobu;
    TSearchTable Forward{};
    TSearchTable Backward{};
    std::array<std::uint16_t, 8> AudioSync{};
    std::uint8_t AudioPresent = 0;
    std::array<std::uint32_t, 32> SubpictureSync{};

    TMenuPage* Page = nullptr;
    std::shared_ptr<const TNavHighlight> Highlight;

    bool PackOpen() const { return PackStart_ >= 0; }
    // Closes the open pack and starts the next one at the end of the image; the
    // caller writes the headers, then StartPayload. Returns the new pack's index
    // (the navigation pack is 0); pack count + 1.
    int BeginPack();
    // After the headers: Left = the bytes of the pack still free.
    void StartPayload();
    // Pads the open pack to 2048 bytes (shortened PES length and padding).
    void ClosePack();
    // Writes payload into the open pack; more than Left bytes throw (never happens
    // when the caller plans with Left).
    void Put(const std::uint8_t* Data, int Count);
    // Index of the pack BeginPack would start next.
    int NextPackIndex() const { return static_cast<int>(PackCount); }

    void RecordPicture(std::uint8_t Type);
    // Every recorded picture without an end pack gets Pack.
    void SetPendingEnds(int Pack);
    // Reference end addresses 1-3: the end pack of the picture that follows the
    // k-th I or P picture; 0 when there is none among the first 16.
    std::array<std::uint32_t, 3> ReferenceEnds() const;

private:
    std::int64_t PackStart_ = -1;
};

struct TSubpictureState {
    bool Started = false;
    std::uint32_t Sector = 0;  // first sector of the VOBU holding the latest unit
    std::int64_t End = 0;      // PTS + duration of that unit
};

class TGopBuffer {
public:
    TGopBuffer(TVobuCollection& Collection, TStream& Writer, std::uint32_t NextSector, int FrameRate,
               std::int64_t FrameDuration, std::int64_t VideoEndTicks);

    TVobuCollection& Collection;
    TStream& Writer;

    TGopStorage* Current() const { return Vobus_.empty() ? nullptr : Vobus_.back().get(); }
    std::size_t HeldCount() const { return Vobus_.size(); }
    std::uint32_t NextSector() const { return NextSector_; }
    int FrameRate() const { return FrameRate_; }
    std::int64_t FrameDuration() const { return FrameDuration_; }

    // Starting a VOBU for a unit whose start container is U (the held data of the
    // VOBU being completed has been flushed by the caller).
    void BeginVobu(const TAvPacketContainer& U, const std::vector<std::unique_ptr<TAvPacketContainer>>& Unit);
    // The end: completes the current VOBU, closes the last cell, writes every VOBU.
    void Finish();

    // Buffer model and clock. Times T are raw packet times (90 kHz).
    double NextScr(std::int64_t T);
    void VideoPackStep(std::int64_t Bytes);
    void AdjustScr(std::int64_t Limit);
    void AddPicture(std::int64_t Dts, std::int64_t Size);
    // A packet time as written into a PES header of the current VOB.
    std::int64_t Stamp(std::int64_t T) const { return PtsOffset_ + T - VobStartDts_; }

    double Scr() const { return Scr_; }
    std::int64_t Fullness() const { return Fullness_; }
    std::int64_t PtsOffset() const { return PtsOffset_; }
    bool HasPtsOffset() const { return HasPtsOffset_; }
    std::int64_t VobStartDts() const { return VobStartDts_; }
    std::uint16_t VobId() const { return VobId_; }
    // The next unit starts another VOB (always true before the first).
    bool StartsNewVob(const TAvPacketContainer& U) const { return !Current() || U.VobId != VobId_; }

    bool VideoPstdSent = false;
    std::array<TSubpictureState, DvdSubpictureStreams> Subpictures{};

    // The PTS offset of the first unit's containers (see the .cpp).
    static std::int64_t ComputePtsOffset(const std::vector<std::unique_ptr<TAvPacketContainer>>& Unit,
                                         std::int64_t FrameDuration);

private:
    void CompleteCurrent();
    void CloseCell(const TGopStorage& Last);
    void WriteOutChecks();
    // Writes the packs of a complete VOBU, its navigation pack as far as known.
    void WriteImage(TGopStorage& V);
    // Completes the oldest VOBU's navigation pack, records the VOBU and forgets it.
    void WriteOldest();
    // Fills the navigation pack builder for V; returns V's duration as the pack states it.
    std::int64_t FillNavOf(const TGopStorage& V, bool LastOfCell);
    void ComputeBackward(std::size_t V);
    std::vector<TSearchVobu> SearchView() const;
    void RemoveDecoded(std::int64_t Until);

    std::deque<std::unique_ptr<TGopStorage>> Vobus_;  // held, oldest first
    std::uint32_t NextSector_;
    int FrameRate_;
    std::int64_t FrameDuration_;

    std::deque<TPict_Lookup> Pictures_;
    double Scr_ = 0;
    std::int64_t Scr90_ = 0;
    std::int64_t Arrival_ = 0;
    std::int64_t Fullness_ = 0;

    bool HasPtsOffset_ = false;
    std::int64_t PtsOffset_ = 0;
    std::int64_t VobStartDts_ = 0;
    std::uint16_t VobId_ = 0;
    std::uint8_t CellId_ = 0;
    TCell* Cell_ = nullptr;
    bool VideoTimesSet_ = false;
    std::int64_t VobVideoStart_ = 0;
    std::int64_t VobVideoEnd_ = 0;

    TMPEG2_program_pack PackHeader_;
    TMPEG2_Nav_Pack Nav_;
    TMemoryStream NavImage_;                // one navigation pack, written over a VOBU's first sector
    std::vector<std::uint8_t> SpareImage_;  // the memory of the last image written, for the next VOBU
};

}  // namespace orv
