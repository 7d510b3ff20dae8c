/*
 * Allocates empty library packets and frames into owning pointers, turning a failed allocation
 * into std::bad_alloc.
 */
#include "engine/ffmpeg/U_AvPointers.h"

#include <new>

namespace orv {

TAvPacketPtr MakeAvPacket() {
    TAvPacketPtr p(AvCodec.av_packet_alloc());
    if (!p) throw std::bad_alloc();
    return p;
}

TAvFramePtr MakeAvFrame() {
    TAvFramePtr f(AvUtil.av_frame_alloc());
    if (!f) throw std::bad_alloc();
    return f;
}

}  // namespace orv
