// The program's own input formats (demuxers), offered to input probing and
// opening before the library's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ffmpeg/U_AVFORMAT_50.h"

namespace orv {

// What a format is probed with: the full file name and the first bytes of the input
// (Buf may be shorter than the file; it is followed by AVPROBE_PADDING_SIZE zero bytes).
struct TProbeData {
    std::string FileName;
    const std::uint8_t* Buf = nullptr;
    int BufSize = 0;
};

// One open input of an own format. The input layer creates the format context with
// the byte reader in Context->pb and the file name in Context->url; the demuxer declares
// the streams (avformat_new_stream) and may set the context's duration and start time.
class TOwnDemuxer {
public:
    virtual ~TOwnDemuxer() = default;

    // 0, or a negative code when the input cannot be read.
    virtual int ReadHeader(AVFormatContext* Context) = 0;
    // 0 with the next packet (which then owns its data), or a negative code at the end.
    virtual int ReadPacket(AVFormatContext* Context, AVPacket* Packet) = 0;
    // The time (stream time base) of the first packet of StreamIndex at or after *Pos,
    // *Pos moved to that packet; AV_NOPTS_VALUE when none lies before PosLimit.
    virtual std::int64_t ReadTimestamp(AVFormatContext* Context, int StreamIndex, std::int64_t* Pos,
                                       std::int64_t PosLimit);
    // Seeks to Timestamp (StreamIndex -1: microseconds, measured on stream 0). The default
    // bisects the byte positions with ReadTimestamp and lands at or before the time.
    virtual int Seek(AVFormatContext* Context, int StreamIndex, std::int64_t Timestamp, int Flags);
    // Called after the byte reader was moved by a seek: forget partial state.
    virtual void Resync(AVFormatContext* /*Context*/) {}
    virtual void Close(AVFormatContext* /*Context*/) {}
    // Whether the packets of a stream must be cut into whole frames by a parser.
    virtual bool NeedsParsing(int /*StreamIndex*/) const { return false; }
    // Why the input cannot be read, for the user; empty when there is nothing to add to
    // the result code.
    virtual std::string ErrorText() const { return {}; }
};

class TOwnInputFormat {
public:
    virtual ~TOwnInputFormat() = default;
    virtual std::string Name() const = 0;
    virtual std::string LongName() const = 0;
    virtual int Flags() const { return 0; }
    // 0 to AVPROBE_SCORE_MAX.
    virtual int Probe(const TProbeData& Data) const = 0;
    virtual std::unique_ptr<TOwnDemuxer> CreateDemuxer() const = 0;
};

}  // namespace orv
