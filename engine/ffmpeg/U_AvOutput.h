// An output of either layer: an own output format (the DVD multiplexer) or one of the
// library's, behind one set of header, packet and trailer calls.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ffmpeg/U_AvRegistry.h"

namespace orv {

class TAvOutput {
public:
    // An output context for the named format, own formats first; nullptr when neither
    // layer knows the name. The caller adds the streams and sets Context()->pb.
    static std::unique_ptr<TAvOutput> Create(std::string_view FormatName);
    ~TAvOutput();
    TAvOutput(const TAvOutput&) = delete;
    TAvOutput& operator=(const TAvOutput&) = delete;

    AVFormatContext* Context() const { return Context_; }
    bool IsOwn() const { return Own_ != nullptr; }
    TOwnMuxer* OwnMuxer() const { return Own_.get(); }

    // Options are handed to the library's muxer (an own muxer ignores them).
    int WriteHeader(AVDictionary** Options = nullptr);
    // Packets reach the muxer one by one in the order given.
    int WritePacket(AVPacket* Packet);
    int WriteTrailer();

private:
    TAvOutput() = default;
    AVFormatContext* Context_ = nullptr;
    std::unique_ptr<TOwnMuxer> Own_;
    bool HeaderWritten_ = false;
};

}  // namespace orv
