// DVD sub-picture units (SPU): building them from pictures of 2-bit pixel classes,
// parsing and decoding existing ones, re-coding them for another picture height, and
// the SPU's display-delay units (1024/90000 s).
//
// Byte layout (big-endian): size word, offset of the first display control sequence
// (DCSQ), run-length coded fields (top then bottom per area), then the DCSQs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace orv {

class TDVDPalette;

// The largest unit a DVD player has to accept (its sub-picture buffer).
inline constexpr int MaxSpuSize = 53220;
// Bytes one coded line can take at most (1440 bits).
inline constexpr int MaxSpuLineBytes = 180;
// The largest delay a DCSQ can carry.
inline constexpr int MaxSpuDelay = 0xFFFF;
// Sequences with pixel addresses decoded per unit: a unit of thousands of tiny sequences
// would otherwise make thousands of full-picture areas (gigabytes from 64 KiB).
inline constexpr std::size_t MaxSpuDecodedAreas = 16;

// Delay units (1024/90000 s) of M milliseconds; the part below one second is
// quantised to whole video frames of the standard. Not clamped to 16 bits; negative
// times count as 0.
std::int64_t MsToSpuDelay(bool Pal, std::int64_t Ms);

// Colour modes of an area.
enum : std::uint16_t {
    SPU_CM_CODES = 0,     // pixel values are the 2-bit codes
    SPU_CM_COLORS4 = 4,   // pixel values 0-3 index four colour words
    SPU_CM_PALETTE16 = 16 // decoded unit: Colors holds the 16 palette colours
};

// One picture area handed to the coder or produced by decoding. Pixels: one byte per
// pixel, lines top to bottom, line y at Pixels + y * Stride, Width bytes read per line.
struct TSubPArea {
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint16_t ColorMode = SPU_CM_CODES;
    int Stride = 0;
    const std::uint32_t* Colors = nullptr;
    const std::uint8_t* Pixels = nullptr;
};

// An area decoded from a unit; owns its pixels (the 2-bit codes) and colours.
// ColorsWord and ContrastWord are the unit's: nibble k belongs to code k.
struct TSubPDecodedArea {
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    int Stride = 0;
    std::uint16_t ColorsWord = 0;
    std::uint16_t ContrastWord = 0;
    std::array<std::uint32_t, 16> Palette{};
    std::vector<std::uint8_t> Pixels;  // Stride * (Height + 1), zero-filled

    // The palette index, and the colour, of pixel code C.
    int PaletteIndexOfCode(int C) const { return (ColorsWord >> (4 * (C & 3))) & 15; }
    std::uint32_t ColorOfCode(int C) const { return Palette[PaletteIndexOfCode(C)]; }
    std::uint8_t Code(int X_, int Y_) const { return Pixels[static_cast<std::size_t>(Y_) * Stride + X_]; }
    // A view for the coder (colour mode 16).
    TSubPArea Area() const;
};

// What DecodeBitmaps produces.
struct TSubPBitmaps {
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0;
    std::vector<TSubPDecodedArea> Areas;
};

// What Build codes.
struct TSubPBuildRequest {
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0;
    std::vector<TSubPArea> Areas;
    bool Forced = false;
    bool Pal = false;
};

// A view onto SPU bytes: either owning its buffer or pointing into its parent's.
// Accesses outside the view read 0 and write nothing.
class TSubPData {
public:
    TSubPData() = default;
    virtual ~TSubPData() = default;
    TSubPData(const TSubPData&) = delete;
    TSubPData& operator=(const TSubPData&) = delete;

    // Owned buffer of NewSize bytes: growing keeps the bytes and zero-fills the rest.
    void SetSize(std::size_t NewSize);
    std::size_t Size() const { return Size_; }
    const std::uint8_t* Bytes() const { return Data_; }

    std::uint8_t GetByte(std::size_t Pos) const { return Pos < Size_ ? Data_[Pos] : 0; }
    void SetByte(std::size_t Pos, std::uint8_t V) {
        if (Pos < Size_) Data_[Pos] = V;
    }
    std::uint16_t GetWord(std::size_t Pos) const {
        return static_cast<std::uint16_t>((GetByte(Pos) << 8) | GetByte(Pos + 1));
    }
    void SetWord(std::size_t Pos, std::uint16_t V) {
        SetByte(Pos, static_cast<std::uint8_t>(V >> 8));
        SetByte(Pos + 1, static_cast<std::uint8_t>(V));
    }

    // Drops owned bytes and becomes a view of the parent's bytes from Offset on.
    virtual void Attach(std::size_t Offset);
    // Becomes a view at Offset of Parent.
    virtual void Create(TSubPData* Parent, std::size_t Offset);
    // Hands the owned buffer over (nothing for a view); the view is empty afterwards.
    std::unique_ptr<std::uint8_t[]> Detach();

    TSubPData* Parent() const { return Parent_; }
    std::size_t Offset() const { return Offset_; }

protected:
    TSubPData* Parent_ = nullptr;
    std::size_t Offset_ = 0;
    std::uint8_t* Data_ = nullptr;
    std::size_t Size_ = 0;
    std::unique_ptr<std::uint8_t[]> Owned_;
};

// Display states of a DCSQ.
enum : std::uint8_t { SPU_STATE_NONE = 0, SPU_STATE_SHOWN = 1, SPU_STATE_STOPPED = 2 };

class TSPUH;

// One display control sequence, parsed when attached.
class TSubPControlHdr : public TSubPData {
public:
    explicit TSubPControlHdr(TSPUH* Spu) : Spu_(Spu) {}

    // Attaches at Offset of the unit and parses the sequence there.
    void Attach(std::size_t Offset) override;

    std::int64_t DelayMs = 0;
    std::uint16_t DelayUnits = 0;
    std::uint16_t NextOffset = 0;
    std::uint8_t State = SPU_STATE_NONE;
    std::uint16_t Colors = 0;
    std::uint16_t Contrast = 0xFFF0;
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    std::uint16_t TopOffset = 0, BottomOffset = 0;
    bool HasPixelAddresses = false;
    bool Forced = false;
    // Bytes from this sequence to the next (to the end of the unit for the last).
    std::size_t Length = 0;
    // The next offset points backwards or outside the unit: no sequence follows.
    bool BrokenChain = false;

private:
    void ParseCommands();
    TSPUH* Spu_;
};

// One sub-picture unit; owns its bytes and its parsed sequences.
class TSPUH : public TSubPData {
public:
    explicit TSPUH(const TDVDPalette* Palette = nullptr) : Palette_(Palette) {}

    // Codes the request into this unit's bytes; the size, or 0 when the unit could not
    // be made (its size would not fit the size word or the DVD's limit).
    int Build(const TSubPBuildRequest& Request);
    // Takes a copy of the unit in Data (at most Length bytes) and parses its sequences;
    // the unit's size, 0 when Length is below 4 or the size word is 0.
    int Parse(const std::uint8_t* Data, std::size_t Length);
    // Decodes the sequences with pixel addresses into areas, the first MaxSpuDecodedAreas.
    void DecodeBitmaps(TSubPBitmaps& Out) const;

    const std::vector<std::unique_ptr<TSubPControlHdr>>& ControlHeaders() const { return Hdrs_; }

    bool Forced = false;
    std::int64_t StartUs = 0;
    std::int64_t DurationMs = 0;
    // The four palette indices of codes 0-3 of the last build.
    std::array<std::uint8_t, 4> PaletteIndices{0, 1, 2, 3};
    // The last Build had to shorten the display time to the longest delay a DCSQ holds.
    bool DurationClamped = false;

    const TDVDPalette* Palette() const { return Palette_; }
    void SetPalette(const TDVDPalette* P) { Palette_ = P; }

private:
    friend class TSubPControlHdr;
    void ParseSequences();
    const TDVDPalette* Palette_;
    std::vector<std::unique_ptr<TSubPControlHdr>> Hdrs_;
};

// The standard colours a unit without palette is decoded with.
const std::array<std::uint32_t, 16>& StandardSpuPalette();

// Encodes one line of Width pixel values (values above 3 count as 0) and appends it,
// padded to a byte boundary, to Out. Returns the bytes appended (at most 180).
int RleEncodeLine(const std::uint8_t* Pixels, int Width, std::vector<std::uint8_t>& Out);

// The packet record a unit travels in: 90 kHz stamps, the data with its size, and the
// packet's own buffer when it owns the data (released by Free or on destruction).
inline constexpr int SpuPacketFlagKey = 1;
struct TSubPacket {
    std::int64_t Pts = std::numeric_limits<std::int64_t>::min();
    std::int64_t Dts = std::numeric_limits<std::int64_t>::min();
    const std::uint8_t* Data = nullptr;
    int Size = 0;
    int StreamIndex = 0;
    int Flags = 0;
    std::int64_t Duration = 0;
    std::int64_t Pos = -1;
    std::unique_ptr<std::uint8_t[]> Owned;

    // The packet takes Bytes (Size bytes) as its own data.
    void TakeData(std::unique_ptr<std::uint8_t[]> Bytes, int Size_);
    // Releases owned data; clears data and size.
    void Free();
};

// Vertical row rule: copies an area of SrcHeight rows into DstHeight rows of the same
// Width (Dst zero-filled by the caller, DstStride bytes apart), dropping rows when
// shrinking and leaving blank rows when stretching. Never writes past DstHeight rows.
bool ScaleSpuRows(const std::uint8_t* Src, int SrcStride, int SrcHeight, std::uint8_t* Dst, int DstStride,
                  int DstHeight, int Width);

// Re-codes the unit in Packet for the other standard (to PAL: heights x 1.2, to NTSC:
// / 1.2). The packet then owns the new bytes. False (packet unchanged) when the
// packet holds no unit or the new one cannot be built.
bool RescaleSpu(TSubPacket& Packet, bool ToPal);
// Re-codes a unit (with its 90 kHz time stamp) for a picture of NewHeight lines instead
// of OldHeight; the new bytes, empty when the unit cannot be parsed or built.
std::vector<std::uint8_t> RecodeSpuToHeight(const std::uint8_t* Data, std::size_t Length, std::int64_t Pts,
                                            int OldHeight, int NewHeight);

}  // namespace orv
