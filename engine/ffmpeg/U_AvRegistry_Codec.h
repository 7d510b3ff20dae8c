// The program's own parsers and decoders, offered before the library's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ffmpeg/U_AVCODEC_50.h"

namespace orv {

// One parser instance: cuts a byte stream into whole frames.
class TOwnParserInstance {
public:
    virtual ~TOwnParserInstance() = default;
    // Consumes input and returns the number of bytes used; sets Frame and FrameSize to
    // one whole frame when one is complete (pointing into Data or into the parser's own
    // buffer, valid until the next call), else to nullptr and 0. Size 0 flushes.
    // May describe the stream in Context (sample rate, channels, bit rate, frame size).
    virtual int Parse(AVCodecContext* Context, const std::uint8_t** Frame, int* FrameSize,
                      const std::uint8_t* Data, int Size) = 0;
    // After Parse returned a frame from the parser's own buffer: how many of the bytes
    // consumed so far follow that frame (held for the next one). Tells the caller where
    // the frame began in the stream, and so which packet's time stamps it carries.
    virtual int BytesAfterFrame() const { return 0; }
};

class TOwnParser {
public:
    virtual ~TOwnParser() = default;
    virtual std::string Name() const = 0;
    virtual std::vector<AVCodecID> CodecIds() const = 0;
    virtual std::unique_ptr<TOwnParserInstance> Create() const = 0;
};

// One decoder instance, with the library's send and receive contract.
class TOwnDecoder {
public:
    virtual ~TOwnDecoder() = default;
    // Context holds the stream's parameters (size, extra data, sample rate ...).
    virtual int Open(AVCodecContext* Context) = 0;
    // 0, AVERROR(EAGAIN) when frames must be received first, or an error. nullptr drains.
    virtual int SendPacket(AVCodecContext* Context, const AVPacket* Packet) = 0;
    // 0 with a frame, AVERROR(EAGAIN) when more input is needed, AVERROR_EOF when drained.
    virtual int ReceiveFrame(AVCodecContext* Context, AVFrame* Frame) = 0;
    virtual void Flush(AVCodecContext* /*Context*/) {}
    virtual void Close(AVCodecContext* /*Context*/) {}
};

class TOwnCodec {
public:
    virtual ~TOwnCodec() = default;
    virtual std::string Name() const = 0;
    virtual std::string LongName() const = 0;
    virtual AVMediaType Type() const = 0;
    virtual AVCodecID Id() const = 0;
    virtual std::unique_ptr<TOwnDecoder> CreateDecoder() const = 0;
};

}  // namespace orv
