// A parser of one stream, whichever layer provides it (the program's own parsers
// first, then the library's): cuts the packets of a stream into whole frames.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvRegistry.h"

namespace orv {

class TAvParser {
public:
    // The parser for a codec; nullptr when neither layer has one.
    static std::unique_ptr<TAvParser> Create(AVCodecID Id);
    ~TAvParser();
    TAvParser(const TAvParser&) = delete;
    TAvParser& operator=(const TAvParser&) = delete;

    bool IsOwn() const { return Own_ != nullptr; }

    // Feeds a packet's bytes (nullptr: the end of the stream, which flushes what is held)
    // and appends every frame completed by them to Out, as packets of the same stream.
    // Frames of the library's parsers carry the time stamps it assigns; a frame of an own
    // parser carries those of the packet its first byte came in, when no earlier frame
    // began in that packet (a packet's stamps belong to the first frame that begins in it).
    // Context receives what the parser learns about the stream. 0 or a negative code.
    int Split(AVCodecContext* Context, const AVPacket* Packet, std::vector<TAvPacketPtr>& Out);

private:
    TAvParser() = default;
    int Emit(const std::uint8_t* Data, int Size, bool Key, std::int64_t Pts, std::int64_t Dts, std::int64_t Pos,
             std::vector<TAvPacketPtr>& Out);
    // A frame of an own parser that begins at byte Start of the stream.
    int EmitOwn(const std::uint8_t* Data, int Size, std::int64_t Start, std::vector<TAvPacketPtr>& Out);

    std::unique_ptr<TOwnParserInstance> Own_;
    AVCodecParserContext* Av_ = nullptr;
    AVMediaType Type_ = AVMEDIA_TYPE_UNKNOWN;
    int StreamIndex_ = 0;
    // The packets fed to an own parser whose bytes may still begin a frame: where each
    // begins in the byte stream, its stamps, and whether a frame took them.
    struct TFedPacket {
        std::int64_t Start;
        std::int64_t Pts, Dts, Pos;
        bool Taken;
    };
    std::deque<TFedPacket> Fed_;
    std::int64_t FedBytes_ = 0;  // bytes the own parser has consumed
};

}  // namespace orv
