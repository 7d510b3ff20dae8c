/*
 * Open creates the demuxer, reads the header and builds a parser for each stream the demuxer marks
 * as needing one. ReadPacket serves Ready_ first, then reads more. A parsed stream's packets pass
 * through Parse, which queues whole frames and copies what the parser learnt into the stream's
 * parameters. At end of input every parser is flushed once; the end code comes back only after the
 * queue empties. Format_ is held by reference and must outlive this object.
 */
#include "engine/ffmpeg/U_AvOwnInput.h"

namespace orv {

TAvOwnInput::TAvOwnInput(const TOwnInputFormat& Format) : Format_(Format) {}

TAvOwnInput::~TAvOwnInput() = default;

// ErrorText_ holds only the text of a failing Open; the demuxer is kept after a failed header
// until Close.
int TAvOwnInput::Open(AVFormatContext* Context) {
    Demuxer_ = Format_.CreateDemuxer();
    if (!Demuxer_) return AVERROR(ENOMEM);
    ErrorText_.clear();
    int r = Demuxer_->ReadHeader(Context);
    if (r < 0) {
        ErrorText_ = Demuxer_->ErrorText();
        return r;
    }
    MakeParsers(Context);
    return r;
}

// Parsers_ has one slot per stream. A slot stays empty when the stream needs no parsing or its
// parser or context cannot be made, and that stream's packets pass through whole.
void TAvOwnInput::MakeParsers(AVFormatContext* Context) {
    Parsers_.clear();
    Parsers_.resize(Context->nb_streams);
    for (unsigned i = 0; i < Context->nb_streams; ++i) {
        if (!Demuxer_->NeedsParsing(static_cast<int>(i))) continue;
        const AVCodecParameters* par = Context->streams[i]->codecpar;
        auto parser = TAvParser::Create(par->codec_id);
        TAvCodecContextPtr ctx(AvCodec.avcodec_alloc_context3(nullptr));
        if (!parser || !ctx || AvCodec.avcodec_parameters_to_context(ctx.get(), par) < 0) continue;
        Parsers_[i].Parser = std::move(parser);
        Parsers_[i].Context = std::move(ctx);
    }
}

// The slot must hold a parser, and a null Packet flushes it. The parameters are updated even when
// Split fails.
int TAvOwnInput::Parse(AVFormatContext* Context, int StreamIndex, const AVPacket* Packet) {
    TStreamParser& sp = Parsers_[static_cast<size_t>(StreamIndex)];
    std::vector<TAvPacketPtr> out;
    int r = sp.Parser->Split(sp.Context.get(), Packet, out);
    for (auto& p : out) {
        p->stream_index = StreamIndex;
        Ready_.push_back(std::move(p));
    }
    // What the parser learnt about the stream describes it from now on.
    AVCodecParameters* par = Context->streams[StreamIndex]->codecpar;
    const AVCodecContext* c = sp.Context.get();
    // Only positive values and a differing, non-empty layout overwrite the stream's parameters.
    if (c->sample_rate > 0) par->sample_rate = c->sample_rate;
    if (c->ch_layout.nb_channels > 0 && AvUtil.av_channel_layout_compare(&c->ch_layout, &par->ch_layout) != 0)
        AvUtil.av_channel_layout_copy(&par->ch_layout, &c->ch_layout);
    if (c->bit_rate > 0) par->bit_rate = c->bit_rate;
    if (c->frame_size > 0) par->frame_size = c->frame_size;
    if (c->width > 0 && c->height > 0) {
        par->width = c->width;
        par->height = c->height;
    }
    return r;
}

int TAvOwnInput::ReadPacket(AVFormatContext* Context, AVPacket* Packet) {
    if (!Demuxer_) return AVERROR(EINVAL);
    for (;;) {
        if (!Ready_.empty()) {
            AvCodec.av_packet_unref(Packet);
            AvCodec.av_packet_move_ref(Packet, Ready_.front().get());
            Ready_.pop_front();
            return 0;
        }
        // Once ended, every call returns the same end code.
        if (Ended_) return EndCode_;
        TAvPacketPtr p = MakeAvPacket();
        int r = Demuxer_->ReadPacket(Context, p.get());
        // A read failure ends the input; each parser is flushed with a null packet so frames it
        // holds are queued and served by the loop.
        if (r < 0) {
            Ended_ = true;
            EndCode_ = r;
            for (size_t i = 0; i < Parsers_.size(); ++i)
                if (Parsers_[i].Parser) Parse(Context, static_cast<int>(i), nullptr);
            continue;
        }
        const int si = p->stream_index;
        // Packets for unknown or fully discarded streams are dropped, and the next one is read.
        if (si < 0 || static_cast<unsigned>(si) >= Context->nb_streams) continue;
        if (Context->streams[si]->discard >= AVDISCARD_ALL) continue;
        if (static_cast<size_t>(si) < Parsers_.size() && Parsers_[static_cast<size_t>(si)].Parser) {
            int pr = Parse(Context, si, p.get());
            // A parse error is returned at once; packets already queued stay for the next calls.
            if (pr < 0) return pr;
            continue;
        }
        Ready_.push_back(std::move(p));
    }
}

// Only after a successful demuxer seek are the queue and end state reset and the parsers rebuilt,
// so no bytes from before the seek are carried over.
int TAvOwnInput::Seek(AVFormatContext* Context, int StreamIndex, std::int64_t Timestamp, int Flags) {
    if (!Demuxer_) return AVERROR(EINVAL);
    int r = Demuxer_->Seek(Context, StreamIndex, Timestamp, Flags);
    if (r < 0) return r;
    Ready_.clear();
    Ended_ = false;
    EndCode_ = AVERROR_EOF;
    MakeParsers(Context);
    return r;
}

// ErrorText_ survives Close.
void TAvOwnInput::Close(AVFormatContext* Context) {
    Ready_.clear();
    Parsers_.clear();
    if (Demuxer_) {
        Demuxer_->Close(Context);
        Demuxer_.reset();
    }
}

}  // namespace orv
