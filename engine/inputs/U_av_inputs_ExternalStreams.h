// The streams of a title set that no demuxer delivers (one per used stream of an
// external subtitle file). They live in a format context of their own: an input's
// demuxer keeps per-stream state for the streams it made and breaks on any other.
#pragma once

#include "engine/ffmpeg/U_AVFORMAT_50.h"

namespace orv {

class TExternalStreams {
public:
    TExternalStreams() = default;
    ~TExternalStreams();
    TExternalStreams(const TExternalStreams&) = delete;
    TExternalStreams& operator=(const TExternalStreams&) = delete;

    // A new empty stream owned by this set; nullptr when it cannot be allocated.
    AVStream* Add();
    int Count() const;
    // Frees every stream; nothing may refer to them any more.
    void Clear();

private:
    AVFormatContext* Holder_ = nullptr;
};

}  // namespace orv
