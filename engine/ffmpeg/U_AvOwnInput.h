// Reading an input through one of the program's own input formats: the demuxer's
// packets, cut into whole frames by a parser for the streams that ask for one.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/ffmpeg/U_AvParser.h"
#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvRegistry.h"

namespace orv {

class TAvOwnInput {
public:
    explicit TAvOwnInput(const TOwnInputFormat& Format);
    ~TAvOwnInput();
    TAvOwnInput(const TAvOwnInput&) = delete;
    TAvOwnInput& operator=(const TAvOwnInput&) = delete;

    // Context carries the byte reader (pb) and the file name (url). The demuxer's result.
    int Open(AVFormatContext* Context);
    // 0 with the next packet, or a negative code once everything was delivered.
    int ReadPacket(AVFormatContext* Context, AVPacket* Packet);
    int Seek(AVFormatContext* Context, int StreamIndex, std::int64_t Timestamp, int Flags);
    void Close(AVFormatContext* Context);

    const TOwnInputFormat& Format() const { return Format_; }
    TOwnDemuxer* Demuxer() const { return Demuxer_.get(); }
    // The demuxer's account of a failed Open (kept after Close); empty when it gave none.
    const std::string& ErrorText() const { return ErrorText_; }

private:
    struct TStreamParser {
        std::unique_ptr<TAvParser> Parser;
        TAvCodecContextPtr Context;
    };
    void MakeParsers(AVFormatContext* Context);
    int Parse(AVFormatContext* Context, int StreamIndex, const AVPacket* Packet);

    const TOwnInputFormat& Format_;
    std::unique_ptr<TOwnDemuxer> Demuxer_;
    std::vector<TStreamParser> Parsers_;
    std::deque<TAvPacketPtr> Ready_;
    bool Ended_ = false;
    int EndCode_ = AVERROR_EOF;
    std::string ErrorText_;
};

}  // namespace orv
