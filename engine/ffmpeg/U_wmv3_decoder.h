// Windows Media "wvp2" video and "wma3" audio: codec records of the reader layer
// whose decoding runs through a decoder object behind media buffers. Pictures come
// out as top-down BGR24 of the stream's size, audio as interleaved 16-bit samples,
// six channels in the order front left, centre, front right, back left, back right, LFE.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/ffmpeg/U_AvRegistry_Codec.h"
#include "engine/ffmpeg/U_wmv3_decoder_Types.h"

namespace orv {

struct TWMKind {
    std::string Name;
    std::string LongName;
    AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID Id = AV_CODEC_ID_NONE;               // streams of this codec id come to the record
    std::uint32_t Tag = 0;                         // FourCC (video) or format tag (audio) of the input
    int Capabilities = 0;                          // AV_CODEC_CAP_DELAY: output comes after its input
    AVPixelFormat PixelFormat = AV_PIX_FMT_NONE;   // the picture format (video)
    AVCodecID LibraryDecoder = AV_CODEC_ID_NONE;   // the library's decoder the objects run
};

// Where a kind's decoder objects come from: its decoder library and class factory.
struct TWMObjectSource {
    // The decoder library is present.
    std::function<bool(const TWMKind& Kind)> LibraryPresent;
    // A new decoder object; none when the class factory fails.
    std::function<std::unique_ptr<TWMDecoderObject>(const TWMKind& Kind, int Threads)> CreateObject;
};

// Decoder objects over the library's own decoders.
TWMObjectSource AvObjectSource();

class TWMDecoderCodec : public TOwnCodec {
public:
    TWMDecoderCodec(TWMKind Kind, TWMObjectSource Source) : Kind_(std::move(Kind)), Source_(std::move(Source)) {}
    std::string Name() const override { return Kind_.Name; }
    std::string LongName() const override { return Kind_.LongName; }
    AVMediaType Type() const override { return Kind_.Type; }
    AVCodecID Id() const override { return Kind_.Id; }
    std::unique_ptr<TOwnDecoder> CreateDecoder() const override;

    const TWMKind& Kind() const { return Kind_; }
    const TWMObjectSource& Source() const { return Source_; }

private:
    TWMKind Kind_;
    TWMObjectSource Source_;
};

// The module's codec records: "wvp2" and "wma3".
const std::array<TWMDecoderCodec, 2>& WMDecoderCodecs();
// Registers "wma3", then "wvp2", in the reader layer.
void RegisterWMDecoders();

// The private context of one open codec.
struct TWMDecoderContext {
    const TWMDecoderCodec* Codec = nullptr;
    bool IsAudio = false;
    std::unique_ptr<TWMDecoderObject> Object;
    TWMMediaType InputType;
    TWMMediaType OutputType;
    std::uint32_t InputSize = 0;   // bytes per buffer, as the object reports them
    std::uint32_t OutputSize = 0;
    std::int64_t PacketCount = 0;  // packets processed, for messages
    bool Pending = false;          // the last output call left output behind
    bool Ended = false;            // the end of the stream was announced
    int Width = 0, Height = 0, Channels = 0;
    std::vector<std::uint8_t> OutputBuffer;  // video: one picture
};

struct TWMPicture {
    std::uint8_t* Data[4] = {};
    int LineSize[4] = {};
};

// Where one decode call puts its output: a picture (video) or up to Capacity bytes
// of samples (audio). Size receives the bytes delivered.
struct TWMOutput {
    TWMPicture* Picture = nullptr;
    std::uint8_t* Samples = nullptr;
    int Capacity = 0;
    int Size = 0;
};

// Opens the codec for the stream in Context: 0, or a negative result with the
// reason logged through the library's log.
int WMDecoderInit(TWMDecoderContext& Ctx, const TWMDecoderCodec& Codec, AVCodecContext* Context);
// One packet in, at most one output out; the packet bytes consumed. 0 means that the
// object first had output to give: the same packet is to be offered again.
int WMDecoderDecode(TWMDecoderContext& Ctx, AVCodecContext* Context, TWMOutput& Output, const AVPacket& Packet);
// The end of the stream: one output of what the object held back per call; false
// when nothing is left.
bool WMDecoderDrain(TWMDecoderContext& Ctx, AVCodecContext* Context, TWMOutput& Output);
void WMDecoderFlush(TWMDecoderContext& Ctx);
int WMDecoderClose(TWMDecoderContext& Ctx);

// Six 16-bit channels per frame from front left, front right, centre, LFE, back left,
// back right to front left, centre, front right, back left, back right, LFE.
void ReorderSixChannels(const std::uint8_t* Source, std::uint8_t* Target, std::size_t Frames);
// The reverse.
void RestoreSixChannels(const std::uint8_t* Source, std::uint8_t* Target, std::size_t Frames);

}  // namespace orv
