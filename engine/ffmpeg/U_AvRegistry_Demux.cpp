#include "engine/ffmpeg/U_AvRegistry_Demux.h"

namespace orv {

std::int64_t TOwnDemuxer::ReadTimestamp(AVFormatContext* /*Context*/, int /*StreamIndex*/, std::int64_t* /*Pos*/,
                                        std::int64_t /*PosLimit*/) {
    return AV_NOPTS_VALUE;
}

int TOwnDemuxer::Seek(AVFormatContext* Context, int StreamIndex, std::int64_t Timestamp, int /*Flags*/) {
    if (!Context || !Context->pb || Context->nb_streams == 0) return AVERROR(EINVAL);
    if (StreamIndex < 0) {
        StreamIndex = 0;
        Timestamp = AvUtil.av_rescale_q(Timestamp, AVRational{1, AV_TIME_BASE}, Context->streams[0]->time_base);
    }
    if (static_cast<unsigned>(StreamIndex) >= Context->nb_streams) return AVERROR(EINVAL);
    const std::int64_t size = AvFormat.avio_size(Context->pb);
    if (size <= 0) return AVERROR(ENOSYS);

    // The first packet of the stream: where a time before every packet lands.
    std::int64_t best = 0;
    if (ReadTimestamp(Context, StreamIndex, &best, size) == AV_NOPTS_VALUE) return AVERROR(EPERM);
    // Bisection over byte positions: the last position found whose next time stamp is not
    // later than the wanted one.
    std::int64_t lo = best, hi = size;
    while (hi - lo > 2048) {
        std::int64_t mid = lo + (hi - lo) / 2;
        std::int64_t pos = mid;
        std::int64_t ts = ReadTimestamp(Context, StreamIndex, &pos, hi);
        if (ts == AV_NOPTS_VALUE || ts > Timestamp) {
            hi = mid;
        } else {
            best = pos;
            lo = mid + 1;
        }
    }
    if (AvFormat.avio_seek(Context->pb, best, SEEK_SET) < 0) return AVERROR(EIO);
    Resync(Context);
    return 0;
}

}  // namespace orv
