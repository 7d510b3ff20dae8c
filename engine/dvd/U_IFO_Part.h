// The base of every IFO table view: a block of big-endian bytes, either owned
// (a table being built) or borrowed from the whole file it was read from, with
// checked accessors by byte offset. Also the PGC colour-table conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/U_Stream.h"
#include "engine/dvd/U_IFO_Time.h"

namespace orv {

inline constexpr std::uint32_t IfoSectorSize = 2048;

// Bytes rounded up to whole 2048-byte sectors.
inline std::uint64_t RoundUpToSector(std::uint64_t Bytes) {
    return (Bytes + IfoSectorSize - 1) / IfoSectorSize * IfoSectorSize;
}

// A caller's index as an offset factor; a negative index throws.
std::uint64_t IfoIndex(int i);

class TIfoPart {
public:
    // A new part has no bytes and a frame rate of 30.
    explicit TIfoPart(TIfoPart* Owner = nullptr);
    virtual ~TIfoPart() = default;
    TIfoPart(const TIfoPart&) = delete;
    TIfoPart& operator=(const TIfoPart&) = delete;

    virtual std::uint32_t GetSize() const { return Size_; }
    virtual std::uint8_t* GetData() const { return Data_; }
    // Makes the part a view onto foreign bytes, of which Avail may be addressed.
    // Table classes compute their size here and refuse (std::runtime_error) a
    // layout whose declared counts or offsets lie outside the Avail bytes.
    virtual void Attach(std::uint8_t* Block, std::size_t Avail);
    // 25 or 30; anything else throws and keeps the old rate.
    virtual void SetFrameRate(int Rate);
    // Reads GetSize() bytes from the stream's position into the data.
    virtual void LoadFromStream(TStream& Stream);
    // Writes GetSize() bytes of the data to the stream.
    virtual void SaveToStream(TStream& Stream) const;

    // Gives the part a zeroed buffer of its own of N bytes (an owned buffer keeps
    // its first bytes); the size becomes N.
    void Resize(std::uint32_t N);
    // Drops the current bytes; a non-zero Offset attaches to the owner's data at
    // that byte, with at most MaxBytes addressable. Offset 0 leaves the part empty.
    void AttachAt(std::uint64_t Offset, std::size_t MaxBytes = SIZE_MAX);
    // Drops the current bytes and leaves the part empty.
    void Detach();

    TIfoPart* Owner() const { return Owner_; }
    bool OwnsBuffer() const { return Owns_; }
    // How many bytes from GetData() may be addressed.
    std::size_t Avail() const { return Avail_; }
    int GetFrameRate() const { return FrameRate_; }
    bool IsEmpty() const { return Data_ == nullptr; }
    bool IsPAL() const { return FrameRate_ == 25; }

    // Accessors by byte offset; every one throws std::runtime_error when the
    // bytes lie outside the addressable block.
    std::uint8_t GetByte(std::uint64_t Off) const;
    void SetByte(std::uint64_t Off, std::uint32_t Value);
    std::uint16_t GetWord(std::uint64_t Off) const;
    void SetWord(std::uint64_t Off, std::uint32_t Value);
    std::uint32_t GetDWord(std::uint64_t Off) const;
    void SetDWord(std::uint64_t Off, std::uint32_t Value);
    // Writes the 4-byte DVD time of a frame count at the part's frame rate.
    void SetTime(std::uint64_t Off, std::int64_t Frames);
    // Reads a 4-byte DVD time as a fraction of a day.
    double GetTime(std::uint64_t Off) const;
    // Two-letter language code: shorter texts store two zero bytes; read back
    // with characters below 33 trimmed at both ends.
    std::string GetLang(std::uint64_t Off) const;
    void SetLang(std::uint64_t Off, const std::string& Text);
    // Len checked bytes at Off.
    std::uint8_t* Ptr(std::uint64_t Off, std::uint64_t Len) const;
    // True when Len bytes at Off are addressable.
    bool InBounds(std::uint64_t Off, std::uint64_t Len) const {
        return Data_ != nullptr && Off <= Avail_ && Len <= Avail_ - Off;
    }

protected:
    void SetSizeField(std::uint32_t N) { Size_ = N; }
    // Throws when Len bytes at Off lie outside the block; What names the table.
    void Require(std::uint64_t Off, std::uint64_t Len, const char* What) const;

private:
    TIfoPart* Owner_ = nullptr;
    bool Owns_ = false;
    int FrameRate_ = 30;
    std::uint8_t* Data_ = nullptr;
    std::uint32_t Size_ = 0;
    std::size_t Avail_ = 0;
    std::vector<std::uint8_t> Buffer_;
};

// Colour value (blue bits 0-7, green 8-15, red 16-23) to a PGC colour-table
// entry 0, Y, Cr, Cb (as a big-endian word), video range.
std::uint32_t ColorToYCrCb(std::uint32_t Color);
// The exact inverse of ColorToYCrCb, rounded and clamped to 0..255 per channel.
std::uint32_t YCrCbToColor(std::uint32_t Entry);

}  // namespace orv
