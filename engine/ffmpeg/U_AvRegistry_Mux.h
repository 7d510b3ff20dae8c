// The program's own output formats (the DVD multiplexer "dvd_mux").
#pragma once

#include <memory>
#include <string>

#include "engine/ffmpeg/U_AVFORMAT_50.h"

namespace orv {

// One open output of an own format: receives the encoded packets in the order they
// are written. The context holds the streams and, in Context->pb, the byte writer.
class TOwnMuxer {
public:
    virtual ~TOwnMuxer() = default;
    virtual int WriteHeader(AVFormatContext* Context) = 0;
    virtual int WritePacket(AVFormatContext* Context, AVPacket* Packet) = 0;
    virtual int WriteTrailer(AVFormatContext* Context) = 0;
};

class TOwnOutputFormat {
public:
    virtual ~TOwnOutputFormat() = default;
    virtual std::string Name() const = 0;
    virtual std::string LongName() const = 0;
    virtual std::unique_ptr<TOwnMuxer> CreateMuxer() const = 0;
};

}  // namespace orv
