/*
 * Create prefers an own parser for the codec id and falls back to the library's, returning nullptr
 * when neither exists. Split feeds a packet's bytes to the parser repeatedly and copies every
 * whole frame it reports into a new packet. The library parser supplies timestamps itself. For an
 * own parser, Fed_ records where each fed packet began in the byte stream, and EmitOwn gives a
 * frame the timestamps of the packet holding its first byte. A null packet flushes until no frame
 * comes out.
 */
#include "engine/ffmpeg/U_AvParser.h"

#include <cstring>

namespace orv {

std::unique_ptr<TAvParser> TAvParser::Create(AVCodecID Id) {
    std::unique_ptr<TAvParser> p(new TAvParser());
    // Type_ is set on both paths; Split uses it to mark audio frames as key frames.
    p->Type_ = AvCodec.avcodec_get_type(Id);
    if (const TOwnParser* own = FindOwnParser(Id)) {
        p->Own_ = own->Create();
        // When the own parser cannot be created, the library's is tried instead.
        if (p->Own_) return p;
    }
    p->Av_ = AvCodec.av_parser_init(Id);
    if (!p->Av_) return nullptr;
    return p;
}

TAvParser::~TAvParser() {
    if (Av_) AvCodec.av_parser_close(Av_);
}

int TAvParser::Emit(const std::uint8_t* Data, int Size, bool Key, std::int64_t Pts, std::int64_t Dts,
                    std::int64_t Pos, std::vector<TAvPacketPtr>& Out) {
    TAvPacketPtr p = MakeAvPacket();
    // The frame is copied into a new buffer so that the packet never points into the parser's
    // memory.
    int r = AvCodec.av_new_packet(p.get(), Size);
    if (r < 0) return r;
    std::memcpy(p->data, Data, static_cast<size_t>(Size));
    p->stream_index = StreamIndex_;
    p->pts = Pts;
    p->dts = Dts;
    p->pos = Pos;
    if (Key) p->flags |= AV_PKT_FLAG_KEY;
    Out.push_back(std::move(p));
    return 0;
}

int TAvParser::Split(AVCodecContext* Context, const AVPacket* Packet, std::vector<TAvPacketPtr>& Out) {
    const std::uint8_t* data = Packet ? Packet->data : nullptr;
    // A packet with a null data pointer counts as 0 bytes.
    int size = Packet && Packet->data ? Packet->size : 0;
    const bool flushing = !Packet;
    std::int64_t pts = Packet ? Packet->pts : AV_NOPTS_VALUE;
    std::int64_t dts = Packet ? Packet->dts : AV_NOPTS_VALUE;
    std::int64_t pos = Packet ? Packet->pos : -1;
    if (Packet) StreamIndex_ = Packet->stream_index;
    // FedBytes_ is the total count of bytes given to the own parser, so this entry's Start is this
    // packet's first byte.
    if (Own_ && size > 0) Fed_.push_back(TFedPacket{FedBytes_, pts, dts, pos, false});
    // A flush ends when no frame comes out; the bound keeps a faulty parser from looping.
    for (int round = 0; round < 65536; ++round) {
        const std::uint8_t* frame = nullptr;
        int frameSize = 0;
        int used;
        if (Own_) {
            used = Own_->Parse(Context, &frame, &frameSize, data, size);
        } else {
            used = AvCodec.av_parser_parse2(Av_, Context, const_cast<std::uint8_t**>(&frame), &frameSize, data, size,
                                            pts, dts, pos);
            // Only the first call of a packet carries its time stamps.
            pts = dts = AV_NOPTS_VALUE;
            pos = -1;
        }
        if (used < 0) return used;
        // The clamp keeps the pointer and size arithmetic below inside this call's input.
        if (used > size) used = size;
        const std::int64_t dataStart = FedBytes_;
        if (Own_) FedBytes_ += used;
        if (frameSize > 0 && frame) {
            int r;
            if (Own_) {
                // Where the frame begins in the byte stream: in place in the input, or just
                // before the bytes the parser holds beyond it.
                const bool inPlace = data && frame >= data && frame < data + size;
                const std::int64_t start =
                    inPlace ? dataStart + (frame - data) : FedBytes_ - Own_->BytesAfterFrame() - frameSize;
                r = EmitOwn(frame, frameSize, start, Out);
            } else {
                bool key = Av_->key_frame == 1 || (Av_->key_frame == -1 && Av_->pict_type == AV_PICTURE_TYPE_I) ||
                           Type_ == AVMEDIA_TYPE_AUDIO;
                r = Emit(frame, frameSize, key, Av_->pts, Av_->dts, Av_->pos, Out);
            }
            if (r < 0) return r;
        }
        data = data ? data + used : data;
        size -= used;
        // A flush goes on while frames come out. Otherwise feeding stops once the input is used
        // up, or when a round neither consumed nor produced anything.
        if (flushing) {
            if (frameSize <= 0) break;
        } else if (size <= 0 || (used == 0 && frameSize <= 0)) {
            break;
        }
    }
    return 0;
}

int TAvParser::EmitOwn(const std::uint8_t* Data, int Size, std::int64_t Start, std::vector<TAvPacketPtr>& Out) {
    // The packet the frame's first byte came in: the last one that began at or before it.
    while (Fed_.size() > 1 && Fed_[1].Start <= Start) Fed_.pop_front();
    std::int64_t pts = AV_NOPTS_VALUE, dts = AV_NOPTS_VALUE, pos = -1;
    // Taken gives the timestamps to only the first frame starting in that packet; later ones get
    // none, and own frames are always marked key.
    if (!Fed_.empty() && Fed_.front().Start <= Start && !Fed_.front().Taken) {
        pts = Fed_.front().Pts;
        dts = Fed_.front().Dts;
        pos = Fed_.front().Pos;
        Fed_.front().Taken = true;
    }
    return Emit(Data, Size, true, pts, dts, pos, Out);
}

}  // namespace orv
