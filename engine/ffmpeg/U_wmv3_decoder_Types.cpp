/*
 * Serializes and parses the audio and video format blocks as little-endian byte layouts, and
 * implements the media buffers and their factories. A small writer appends bytes to the caller's
 * vector, and a reader walks a span without bounds checks. Each Parse function therefore verifies
 * the fixed block size before reading, and the extra data's length after. The factories never
 * throw on allocation failure: they return an empty pointer and report the reason through an
 * optional result argument.
 */
#include "engine/ffmpeg/U_wmv3_decoder_Types.h"

#include <cstring>
#include <limits>
#include <new>

namespace orv {

namespace {

// Values are written low byte first. U16(0x1234) pushes 0x34 then 0x12, and only the low 16 bits
// of V are kept.
class TWriter {
public:
    explicit TWriter(std::vector<std::uint8_t>& Out) : Out_(Out) {}
    void U16(std::uint32_t V) {
        for (int i = 0; i < 2; ++i) Out_.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
    }
    void U32(std::uint32_t V) {
        for (int i = 0; i < 4; ++i) Out_.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
    }
    void I32(std::int32_t V) { U32(static_cast<std::uint32_t>(V)); }
    // The low 32 bits are written before the high 32 bits, using the two's-complement bits of V.
    void I64(std::int64_t V) {
        U32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(V)));
        U32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(V) >> 32));
    }
    void Rect(const TRect& R) {
        I32(R.Left);
        I32(R.Top);
        I32(R.Right);
        I32(R.Bottom);
    }

private:
    std::vector<std::uint8_t>& Out_;
};

// The reader has no bounds checks; callers must have checked that enough bytes remain.
class TReader {
public:
    explicit TReader(std::span<const std::uint8_t> In) : In_(In) {}
    std::uint32_t U16() { return static_cast<std::uint32_t>(Get(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Get(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() { return static_cast<std::int64_t>(Get(8)); }
    TRect Rect() {
        TRect r;
        r.Left = I32();
        r.Top = I32();
        r.Right = I32();
        r.Bottom = I32();
        return r;
    }
    size_t Pos() const { return Pos_; }

private:
    // Assembles N bytes low byte first and advances past them.
    std::uint64_t Get(int N) {
        std::uint64_t v = 0;
        for (int i = 0; i < N; ++i) v |= static_cast<std::uint64_t>(In_[Pos_ + static_cast<size_t>(i)]) << (8 * i);
        Pos_ += static_cast<size_t>(N);
        return v;
    }
    std::span<const std::uint8_t> In_;
    size_t Pos_ = 0;
};

}  // namespace

// The layout is 18 bytes of fixed fields, the 16-bit extra-size field holding Extra's length, then
// the extra bytes themselves.
std::vector<std::uint8_t> WaveFormatBlock(const TWaveFormat& F) {
    std::vector<std::uint8_t> b;
    TWriter w(b);
    w.U16(F.FormatTag);
    w.U16(F.Channels);
    w.U32(F.SamplesPerSec);
    w.U32(F.AvgBytesPerSec);
    w.U16(F.BlockAlign);
    w.U16(F.BitsPerSample);
    w.U16(static_cast<std::uint32_t>(F.Extra.size()));
    b.insert(b.end(), F.Extra.begin(), F.Extra.end());
    return b;
}

// Fields are written into F as they are read, so F may be partly filled when false comes from the
// extra-size check.
bool ParseWaveFormat(std::span<const std::uint8_t> Block, TWaveFormat& F) {
    if (Block.size() < WaveFormatSize) return false;
    TReader r(Block);
    F.FormatTag = static_cast<std::uint16_t>(r.U16());
    F.Channels = static_cast<std::uint16_t>(r.U16());
    F.SamplesPerSec = r.U32();
    F.AvgBytesPerSec = r.U32();
    F.BlockAlign = static_cast<std::uint16_t>(r.U16());
    F.BitsPerSample = static_cast<std::uint16_t>(r.U16());
    const size_t extra = r.U16();
    // The subtraction cannot wrap, because the size was checked against 18 above. With a 20-byte
    // block, extra 2 takes bytes 18 and 19, while extra 3 is rejected.
    if (Block.size() - WaveFormatSize < extra) return false;
    F.Extra.assign(Block.begin() + WaveFormatSize, Block.begin() + static_cast<long>(WaveFormatSize + extra));
    return true;
}

// The fixed part is 88 bytes: two 16-byte rectangles, 8 bytes of rates, 8 of frame time and the
// 40-byte header. HeaderSize is written as given, so it must be 40 plus Extra's size to parse
// back.
std::vector<std::uint8_t> VideoInfoBlock(const TVideoInfo& V) {
    std::vector<std::uint8_t> b;
    TWriter w(b);
    w.Rect(V.Source);
    w.Rect(V.Target);
    w.U32(V.BitRate);
    w.U32(V.BitErrorRate);
    w.I64(V.AvgTimePerFrame);
    w.U32(V.HeaderSize);
    w.I32(V.Width);
    w.I32(V.Height);
    w.U16(V.Planes);
    w.U16(V.BitCount);
    w.U32(V.Compression);
    w.U32(V.SizeImage);
    w.I32(V.XPelsPerMeter);
    w.I32(V.YPelsPerMeter);
    w.U32(V.ClrUsed);
    w.U32(V.ClrImportant);
    b.insert(b.end(), V.Extra.begin(), V.Extra.end());
    return b;
}

bool ParseVideoInfo(std::span<const std::uint8_t> Block, TVideoInfo& V) {
    if (Block.size() < VideoInfoSize) return false;
    TReader r(Block);
    V.Source = r.Rect();
    V.Target = r.Rect();
    V.BitRate = r.U32();
    V.BitErrorRate = r.U32();
    V.AvgTimePerFrame = r.I64();
    V.HeaderSize = r.U32();
    V.Width = r.I32();
    V.Height = r.I32();
    V.Planes = static_cast<std::uint16_t>(r.U16());
    V.BitCount = static_cast<std::uint16_t>(r.U16());
    V.Compression = r.U32();
    V.SizeImage = r.U32();
    V.XPelsPerMeter = r.I32();
    V.YPelsPerMeter = r.I32();
    V.ClrUsed = r.U32();
    V.ClrImportant = r.U32();
    // The bitmap header's size counts the extra data after it.
    if (V.HeaderSize < 40 || V.HeaderSize - 40 > Block.size() - VideoInfoSize) return false;
    V.Extra.assign(Block.begin() + VideoInfoSize, Block.begin() + static_cast<long>(VideoInfoSize + V.HeaderSize - 40));
    return true;
}

// Either output is filled when given; only passing both as null is an error.
TWMResult TWMMediaBuffer::GetBufferAndLength(std::uint8_t** Buffer, std::uint32_t* Length) const {
    if (!Buffer && !Length) return TWMResult::Pointer;
    if (Buffer) *Buffer = Data_;
    if (Length) *Length = Length_;
    return TWMResult::Ok;
}

TWMResult TWMMediaBuffer::GetMaxLength(std::uint32_t* MaxLength) const {
    if (!MaxLength) return TWMResult::Pointer;
    *MaxLength = Max_;
    return TWMResult::Ok;
}

// A length equal to the maximum is allowed. A larger one is refused and leaves the length
// unchanged.
TWMResult TWMMediaBuffer::SetLength(std::uint32_t Length) {
    if (Length > Max_) return TWMResult::InvalidArg;
    Length_ = Length;
    return TWMResult::Ok;
}

// At least one byte is allocated, so Data_ is non-null even for a zero maximum length.
TTmpMemMediaBuffer::TTmpMemMediaBuffer(std::uint32_t MaxLength)
    : TWMMediaBuffer(nullptr, MaxLength), Owned_(new std::uint8_t[MaxLength > 0 ? MaxLength : 1]) {
    Data_ = Owned_.get();
}

// The base reads Packet's data and size before Packet_ takes ownership, because the base is
// initialized first. The whole packet counts as filled.
TPacketMediaBuffer::TPacketMediaBuffer(TAvPacketPtr Packet)
    : TWMMediaBuffer(Packet->data, static_cast<std::uint32_t>(Packet->size)), Packet_(std::move(Packet)) {
    Length_ = Max_;
}

std::shared_ptr<TWMMediaBuffer> CreateSaveMemMediaBuffer(std::uint8_t* Buffer, std::uint32_t MaxLength,
                                                         TWMResult* Result) {
    TWMResult r = TWMResult::Ok;
    std::shared_ptr<TWMMediaBuffer> b;
    // A null buffer is allowed only with a zero maximum length.
    if (!Buffer && MaxLength > 0) {
        r = TWMResult::InvalidArg;
    } else {
        try {
            b = std::make_shared<TSaveMemMediaBuffer>(Buffer, MaxLength);
        } catch (const std::bad_alloc&) {
            r = TWMResult::OutOfMemory;
        }
    }
    if (Result) *Result = r;
    return b;
}

std::shared_ptr<TWMMediaBuffer> CreateTmpMemMediaBuffer(std::uint32_t MaxLength, TWMResult* Result) {
    TWMResult r = TWMResult::Ok;
    std::shared_ptr<TWMMediaBuffer> b;
    try {
        b = std::make_shared<TTmpMemMediaBuffer>(MaxLength);
    } catch (const std::bad_alloc&) {
        r = TWMResult::OutOfMemory;
    }
    if (Result) *Result = r;
    return b;
}

std::shared_ptr<TWMMediaBuffer> CreatePacketMediaBuffer(const AVPacket& Packet, TWMResult* Result) {
    TWMResult r = TWMResult::Ok;
    std::shared_ptr<TWMMediaBuffer> b;
    TAvPacketPtr ref(AvCodec.av_packet_alloc());
    // A reference to counted data; uncounted data are copied into a counted buffer.
    if (!ref || Packet.size < 0 || AvCodec.av_packet_ref(ref.get(), &Packet) < 0) {
        r = TWMResult::OutOfMemory;
    } else {
        try {
            b = std::make_shared<TPacketMediaBuffer>(std::move(ref));
        } catch (const std::bad_alloc&) {
            r = TWMResult::OutOfMemory;
        }
    }
    if (Result) *Result = r;
    return b;
}

}  // namespace orv
