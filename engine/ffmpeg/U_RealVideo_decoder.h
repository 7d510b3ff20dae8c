// RealVideo 8, 9 and 10: codec records of the reader layer that read the stream's
// RealVideo header, open a decoder through its library's five entry points and turn
// each packet into a planar YUV 4:2:0 picture of the stream's size.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/ffmpeg/U_AvRegistry_Codec.h"

namespace orv {

inline constexpr std::uint32_t RVFourCC(char A, char B, char C, char D) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(A)) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(B)) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(C)) << 8 | static_cast<std::uint8_t>(D);
}

// The stream's RealVideo header, from the codec context's extra data (big-endian).
struct TRVHeader {
    std::uint32_t HeaderSize = 0;
    std::uint32_t Kind = 0;       // FourCC of the header kind, as stored ("VIDO")
    std::uint32_t SubFormat = 0;  // RV20, RV30 or RV40; 0 for a short header
    std::uint16_t Width = 0, Height = 0;
    std::uint16_t BitsPerPixel = 0;
    std::uint32_t FrameRate = 0;  // 16.16
    std::uint32_t SubFormatFlags = 0;
    std::uint32_t Version = 0;
    std::array<std::uint32_t, 6> Sizes{};  // the size message's values (whole header of 56 bytes or more)
    bool Short = false;                    // flags and version only; the size from the codec context
    // The header from the sub-format flags on: flags, version and the reference picture
    // sizes, the form the library's own decoders read.
    std::vector<std::uint8_t> LibraryData;
};

inline constexpr int RVHeaderSize = 34;

// A whole header (34 bytes or more, header kind "VIDO") or a short one: flags and
// version followed by the reference picture sizes the library's demuxers append.
// False for anything shorter or a whole header cut short.
bool ParseRVHeader(std::span<const std::uint8_t> Extra, int ContextWidth, int ContextHeight, TRVHeader& Header);

// The record handed to the library's init: 24 bytes, little-endian.
struct TRVInitRecord {
    std::uint16_t Eleven = 11;
    std::uint16_t Width = 0, Height = 0;
    std::uint16_t Zero16 = 0;
    std::uint32_t Zero32 = 0;
    std::uint32_t SubFormatFlags = 0;
    std::uint32_t One = 1;
    std::uint32_t Version = 0;
    std::array<std::uint8_t, 24> Bytes() const;
};
TRVInitRecord MakeRVInitRecord(const TRVHeader& Header);

// The reference picture sizes handed to the library before the first packet.
struct TRVSizeMessage {
    std::uint32_t Id = 0x24;
    std::uint32_t Count = 0;
    std::array<std::uint32_t, 8> Values{};  // width, height, then the six sizes
};
// The message a stream needs (RV20 or RV30, version 0x20200002 or later, 82 bytes of
// extra data or more), else false.
bool MakeRVSizeMessage(const TRVHeader& Header, std::span<const std::uint8_t> Extra, TRVSizeMessage& Message);

// One packet for the library's transform: its slice table and its data.
struct TRVTransformIn {
    std::uint32_t DataLength = 0;  // 0 with no data: the end of the stream
    std::int32_t Reserved = 0;
    std::uint32_t SliceCount = 0;  // number of slices - 1
    const std::uint8_t* Slices = nullptr;  // SliceCount + 1 entries of 8 bytes
    std::uint32_t Flags = 0;
    std::uint32_t TimeStamp = 0;
};

// The picture the transform writes: planar YUV 4:2:0 of Width x Height at the start
// of the output buffer (a picture of another size is scaled to it).
struct TRVTransformOut {
    std::uint32_t Flags = 0;
    std::uint32_t Width = 0, Height = 0;
};

// Transform results.
inline constexpr std::uint32_t RVOk = 0;
inline constexpr std::uint32_t RVNoPicture = 1;     // nothing to give for this packet (yet)
inline constexpr std::uint32_t RVError = 2;
inline constexpr std::uint32_t RVBufferTooSmall = 3;

// The five entry points of a decoder library, for one open codec.
class TRVLibrary {
public:
    virtual ~TRVLibrary() = default;
    // "RV20toYUV420Init": opens the decoder instance; 0 or an error code.
    virtual std::uint32_t Init(const TRVInitRecord& Record) = 0;
    // "RV20toYUV420Transform": one packet in, a picture into Output when one is ready.
    virtual std::uint32_t Transform(const std::uint8_t* Data, std::uint8_t* Output, std::size_t OutputCapacity,
                                    const TRVTransformIn& In, TRVTransformOut& Out) = 0;
    // "RV20toYUV420CustomMessage".
    virtual std::uint32_t CustomMessage(const TRVSizeMessage& Message) = 0;
    // "RV20toYUV420HiveMessage" (not used by the codec).
    virtual std::uint32_t HiveMessage(std::uint32_t Id) = 0;
    // "RV20toYUV420Free": closes the instance.
    virtual void Free() = 0;
};

struct TRVKind {
    std::string Name;
    AVCodecID Id = AV_CODEC_ID_NONE;
    std::string LibraryName;  // named in messages
    AVCodecID LibraryDecoder = AV_CODEC_ID_NONE;
};

// Where a kind's library comes from; none when it is missing.
using TRVLibraryLoader =
    std::function<std::unique_ptr<TRVLibrary>(const TRVKind& Kind, const TRVHeader& Header, int Threads)>;

// The library's own RealVideo decoders.
TRVLibraryLoader AvRVLibraryLoader();

class TRVDecoderCodec : public TOwnCodec {
public:
    TRVDecoderCodec(TRVKind Kind, TRVLibraryLoader Loader) : Kind_(std::move(Kind)), Loader_(std::move(Loader)) {}
    std::string Name() const override { return Kind_.Name; }
    std::string LongName() const override { return Kind_.Name; }
    AVMediaType Type() const override { return AVMEDIA_TYPE_VIDEO; }
    AVCodecID Id() const override { return Kind_.Id; }
    std::unique_ptr<TOwnDecoder> CreateDecoder() const override;

    const TRVKind& Kind() const { return Kind_; }
    const TRVLibraryLoader& Loader() const { return Loader_; }
    // Output comes after its input; pictures are YUV 4:2:0 only.
    static constexpr int Capabilities = AV_CODEC_CAP_DELAY;
    static constexpr AVPixelFormat PixelFormat = AV_PIX_FMT_YUV420P;

private:
    TRVKind Kind_;
    TRVLibraryLoader Loader_;
};

// The module's records: "Real Video 8", "Real Video 9", "Real Video 10".
const std::array<TRVDecoderCodec, 3>& RealVideoCodecs();
// Registers the three in that order.
void RegisterRealVideoDecoders();

struct TRVDecoderContext {
    const TRVDecoderCodec* Codec = nullptr;
    std::unique_ptr<TRVLibrary> Library;
    bool Instance = false;  // the library's init succeeded
    TRVInitRecord InitRecord;
    TRVHeader Header;
    bool HasSizeMessage = false;
    TRVSizeMessage SizeMessage;
    std::vector<std::uint8_t> OutputBuffer;
    bool TooSmallLogged = false;
};

struct TRVPicture {
    std::uint8_t* Data[4] = {};
    int LineSize[4] = {};
};

int RVDecoderInit(TRVDecoderContext& Ctx, const TRVDecoderCodec& Codec, AVCodecContext* Context);
// The packet bytes consumed; GotPicture receives the output buffer's size when a
// picture of the context's size is in Picture, else 0.
int RVDecoderDecode(TRVDecoderContext& Ctx, AVCodecContext* Context, TRVPicture& Picture, int& GotPicture,
                    const AVPacket& Packet);
// The end of the stream: one held-back picture per call; false when none is left.
bool RVDecoderDrain(TRVDecoderContext& Ctx, AVCodecContext* Context, TRVPicture& Picture, int& GotPicture);
int RVDecoderClose(TRVDecoderContext& Ctx);

}  // namespace orv
