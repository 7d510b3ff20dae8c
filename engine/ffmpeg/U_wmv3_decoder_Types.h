// What passes between the Windows Media codecs and their decoder objects: result
// codes, media types with their format blocks, reference-counted media buffers, and
// the decoder object's interface.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/ffmpeg/U_AvPointers.h"

namespace orv {

enum class TWMResult {
    Ok,
    False,            // success without a result (no output this time)
    Fail,             // unspecified failure
    Pointer,          // a null output pointer
    InvalidArg,
    OutOfMemory,
    NotAccepting,     // the object takes no input until its output is collected
    TypeNotAccepted,  // a media type the object cannot work with
};

inline bool Succeeded(TWMResult R) { return R == TWMResult::Ok || R == TWMResult::False; }

struct TGuid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0, Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};
    bool operator==(const TGuid&) const = default;
};

// The media subtype of a FourCC or format tag: {XXXXXXXX-0000-0010-8000-00AA00389B71}.
constexpr TGuid FourCCGuid(std::uint32_t FourCC) {
    return TGuid{FourCC, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
constexpr std::uint32_t MakeFourCC(char A, char B, char C, char D) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(A)) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(B)) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(C)) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(D)) << 24;
}

inline constexpr TGuid MediaTypeVideo = FourCCGuid(MakeFourCC('v', 'i', 'd', 's'));
inline constexpr TGuid MediaTypeAudio = FourCCGuid(MakeFourCC('a', 'u', 'd', 's'));
inline constexpr TGuid MediaSubtypePcm = FourCCGuid(1);
inline constexpr TGuid MediaSubtypeRgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr TGuid FormatVideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr TGuid FormatWaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

inline constexpr std::uint16_t WaveFormatPcm = 1;

struct TWMMediaType {
    TGuid MajorType;
    TGuid SubType;
    bool FixedSizeSamples = false;
    bool TemporalCompression = false;
    std::uint32_t SampleSize = 0;
    TGuid FormatType;
    std::vector<std::uint8_t> Format;  // the format block
};

// The audio format block (18 bytes, little-endian) and the extra data after it.
struct TWaveFormat {
    std::uint16_t FormatTag = 0;
    std::uint16_t Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    std::uint32_t AvgBytesPerSec = 0;
    std::uint16_t BlockAlign = 0;
    std::uint16_t BitsPerSample = 0;
    std::vector<std::uint8_t> Extra;  // its length is the block's extra size
};
inline constexpr std::size_t WaveFormatSize = 18;
std::vector<std::uint8_t> WaveFormatBlock(const TWaveFormat& F);
bool ParseWaveFormat(std::span<const std::uint8_t> Block, TWaveFormat& F);

struct TRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The video format block: rectangles, rates and the 40-byte bitmap header, then extra data.
struct TVideoInfo {
    TRect Source, Target;
    std::uint32_t BitRate = 0, BitErrorRate = 0;
    std::int64_t AvgTimePerFrame = 0;
    std::uint32_t HeaderSize = 40;  // the bitmap header's size field: 40 + extra data
    std::int32_t Width = 0, Height = 0;  // a negative height: rows top-down
    std::uint16_t Planes = 1, BitCount = 0;
    std::uint32_t Compression = 0, SizeImage = 0;
    std::int32_t XPelsPerMeter = 0, YPelsPerMeter = 0;
    std::uint32_t ClrUsed = 0, ClrImportant = 0;
    std::vector<std::uint8_t> Extra;
};
inline constexpr std::size_t VideoInfoSize = 88;
std::vector<std::uint8_t> VideoInfoBlock(const TVideoInfo& V);
bool ParseVideoInfo(std::span<const std::uint8_t> Block, TVideoInfo& V);

// A buffer of bytes handed between a codec and its decoder object. Shared pointers
// count the references; the last one frees the buffer.
class TWMMediaBuffer {
public:
    virtual ~TWMMediaBuffer() = default;
    TWMMediaBuffer(const TWMMediaBuffer&) = delete;
    TWMMediaBuffer& operator=(const TWMMediaBuffer&) = delete;

    // Either pointer may be null, not both.
    TWMResult GetBufferAndLength(std::uint8_t** Buffer, std::uint32_t* Length) const;
    TWMResult GetMaxLength(std::uint32_t* MaxLength) const;
    // Up to the maximum length.
    TWMResult SetLength(std::uint32_t Length);

    // The packet the bytes belong to, when the buffer holds one.
    virtual const AVPacket* Packet() const { return nullptr; }

protected:
    TWMMediaBuffer(std::uint8_t* Data, std::uint32_t MaxLength) : Data_(Data), Max_(MaxLength) {}
    std::uint8_t* Data_;
    std::uint32_t Length_ = 0;
    std::uint32_t Max_;
};

// Lends memory that belongs to someone else; never frees it.
class TSaveMemMediaBuffer : public TWMMediaBuffer {
public:
    TSaveMemMediaBuffer(std::uint8_t* Data, std::uint32_t MaxLength) : TWMMediaBuffer(Data, MaxLength) {}
};

// Owns memory of its maximum length.
class TTmpMemMediaBuffer : public TWMMediaBuffer {
public:
    explicit TTmpMemMediaBuffer(std::uint32_t MaxLength);

private:
    std::unique_ptr<std::uint8_t[]> Owned_;
};

// Holds a reference to a packet's data (a copy when the packet's data are not
// reference-counted), so the bytes stay valid as long as any holder keeps the buffer.
class TPacketMediaBuffer : public TWMMediaBuffer {
public:
    explicit TPacketMediaBuffer(TAvPacketPtr Packet);
    const AVPacket* Packet() const override { return Packet_.get(); }

private:
    TAvPacketPtr Packet_;
};

// Each sets Result (when given) and returns the buffer, or none with OutOfMemory or
// InvalidArg (a null buffer to lend).
std::shared_ptr<TWMMediaBuffer> CreateSaveMemMediaBuffer(std::uint8_t* Buffer, std::uint32_t MaxLength,
                                                         TWMResult* Result = nullptr);
std::shared_ptr<TWMMediaBuffer> CreateTmpMemMediaBuffer(std::uint32_t MaxLength, TWMResult* Result = nullptr);
std::shared_ptr<TWMMediaBuffer> CreatePacketMediaBuffer(const AVPacket& Packet, TWMResult* Result = nullptr);

// A decoder object: one compressed input stream and one uncompressed output stream.
class TWMDecoderObject {
public:
    virtual ~TWMDecoderObject() = default;
    virtual TWMResult SetInputType(const TWMMediaType& Type) = 0;
    virtual TWMResult SetOutputType(const TWMMediaType& Type) = 0;
    // The smallest buffer the object works with, in bytes.
    virtual TWMResult GetInputSizeInfo(std::uint32_t& Size) = 0;
    virtual TWMResult GetOutputSizeInfo(std::uint32_t& Size) = 0;
    virtual TWMResult GetInputStatus(bool& AcceptsData) = 0;
    // The object may keep the buffer after the call.
    virtual TWMResult ProcessInput(std::shared_ptr<TWMMediaBuffer> Buffer, bool SyncPoint) = 0;
    // Fills Buffer (lent for the call only) up to its maximum length and sets its length;
    // Incomplete says that more output is ready. False: no output.
    virtual TWMResult ProcessOutput(TWMMediaBuffer& Buffer, bool& Incomplete) = 0;
    virtual TWMResult Flush() = 0;
    // No more input: what the object holds back comes out of the next output calls.
    virtual TWMResult Discontinuity() = 0;
};

// A decoder object over the library's own decoder Decoder. Its audio output has the
// library's default channel order for the channel count (for six channels: front left,
// front right, centre, LFE, back left, back right).
std::unique_ptr<TWMDecoderObject> CreateAvDecoderObject(AVCodecID Decoder, int Threads);

}  // namespace orv
