// Owning pointers for the library's packets, frames and codec contexts.
#pragma once

#include <memory>

#include "engine/ffmpeg/U_AVCODEC_50.h"

namespace orv {

struct TAvPacketDeleter {
    void operator()(AVPacket* P) const { AvCodec.av_packet_free(&P); }
};
struct TAvFrameDeleter {
    void operator()(AVFrame* F) const { AvUtil.av_frame_free(&F); }
};
struct TAvCodecContextDeleter {
    void operator()(AVCodecContext* C) const { AvCodec.avcodec_free_context(&C); }
};

using TAvPacketPtr = std::unique_ptr<AVPacket, TAvPacketDeleter>;
using TAvFramePtr = std::unique_ptr<AVFrame, TAvFrameDeleter>;
using TAvCodecContextPtr = std::unique_ptr<AVCodecContext, TAvCodecContextDeleter>;

// New empty objects; throw std::bad_alloc when the library cannot allocate.
TAvPacketPtr MakeAvPacket();
TAvFramePtr MakeAvFrame();

}  // namespace orv
