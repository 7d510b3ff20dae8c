// The Windows Media records in the reader layer: the module's two records, their
// registration, and the decoder that puts the codec operations behind the layer's
// send and receive contract.
#include <algorithm>
#include <cstring>
#include <deque>

#include "engine/ffmpeg/U_AvRegistry.h"
#include "engine/ffmpeg/U_wmv3_decoder.h"

namespace orv {

namespace {

class TWMOwnDecoder : public TOwnDecoder {
public:
    explicit TWMOwnDecoder(const TWMDecoderCodec& Codec) : Codec_(Codec) {}
    ~TWMOwnDecoder() override { WMDecoderClose(Ctx_); }

    int Open(AVCodecContext* C) override {
        if (WMDecoderInit(Ctx_, Codec_, C) < 0) return AVERROR_EXTERNAL;
        // The scratch buffer is in bytes and always holds at least one 16-bit sample for every
        // channel. For example, with OutputSize 0 and 6 channels it is 12 bytes; otherwise it is
        // OutputSize bytes.
        if (Ctx_.IsAudio) Samples_.assign(std::max<size_t>(Ctx_.OutputSize, static_cast<size_t>(Ctx_.Channels) * 2), 0);
        return 0;
    }

    int SendPacket(AVCodecContext* C, const AVPacket* P) override {
        // A null packet starts draining. WMDecoderDrain is called until it reports nothing more,
        // and each output is queued. Because this happens only once, later null packets just
        // return 0.
        if (!P) {
            if (!Draining_) {
                Draining_ = true;
                for (;;) {
                    TWMOutput out = Output();
                    if (!WMDecoderDrain(Ctx_, C, out)) break;
                    if (int r = Keep(C, out); r < 0) return r;
                }
            }
            return 0;
        }
        // Once draining has started, packets are refused with EOF until Flush clears Draining_.
        if (Draining_) return AVERROR_EOF;
        // Empty packets are accepted and ignored.
        if (P->size <= 0) return 0;
        // A packet is offered until the object takes it, collecting output meanwhile.
        for (int idle = 0;;) {
            TWMOutput out = Output();
            const int used = WMDecoderDecode(Ctx_, C, out, *P);
            if (out.Size > 0) {
                if (int r = Keep(C, out); r < 0) return r;
                idle = 0;
            } else if (used == 0 && ++idle > 2) {
                return AVERROR_EXTERNAL;  // neither input taken nor output given
            }
            if (used > 0) return 0;
        }
    }

    int ReceiveFrame(AVCodecContext*, AVFrame* F) override {
        // SendPacket(null) drains synchronously, so an empty queue while draining means nothing is
        // left. Otherwise EAGAIN asks for more input.
        if (Frames_.empty()) return Draining_ ? AVERROR_EOF : AVERROR(EAGAIN);
        // Like the library's decoders: whatever the frame held is released first.
        AvUtil.av_frame_unref(F);
        // The queued frame's references move into F. The emptied frame is then popped.
        AvUtil.av_frame_move_ref(F, Frames_.front().get());
        Frames_.pop_front();
        return 0;
    }

    void Flush(AVCodecContext*) override {
        // Clears the codec state and any queued frames. Resetting Draining_ lets packets be
        // accepted again.
        WMDecoderFlush(Ctx_);
        Frames_.clear();
        Draining_ = false;
    }

    void Close(AVCodecContext*) override { WMDecoderClose(Ctx_); }

private:
    // Each call hands out the same Samples_ or Picture_ storage. Keep must therefore copy an
    // output before the next decode call overwrites it.
    TWMOutput Output() {
        TWMOutput out;
        if (Ctx_.IsAudio) {
            out.Samples = Samples_.data();
            out.Capacity = static_cast<int>(Samples_.size());
        } else {
            out.Picture = &Picture_;
        }
        return out;
    }

    // A copy of one output as a frame of the layer.
    int Keep(AVCodecContext* C, const TWMOutput& Out) {
        // The output is copied, because Picture_ and Samples_ are reused by the next call.
        TAvFramePtr f = MakeAvFrame();
        if (!Ctx_.IsAudio) {
            // Video always comes out as BGR24 at the context's size. av_image_copy honours both
            // line sizes, so differing row paddings are handled.
            f->format = AV_PIX_FMT_BGR24;
            f->width = Ctx_.Width;
            f->height = Ctx_.Height;
            if (int r = AvUtil.av_frame_get_buffer(f.get(), 0); r < 0) return r;
            const std::uint8_t* src[4] = {Picture_.Data[0], Picture_.Data[1], Picture_.Data[2], Picture_.Data[3]};
            AvUtil.av_image_copy(f->data, f->linesize, src, Picture_.LineSize, AV_PIX_FMT_BGR24, Ctx_.Width, Ctx_.Height);
        } else {
            // frame is the byte size of one interleaved S16 sample set. For example, 2 channels
            // give 4 bytes, and Out.Size 4096 gives 1024 samples; a trailing partial set is
            // dropped.
            const int frame = Ctx_.Channels * 2;
            f->format = AV_SAMPLE_FMT_S16;
            f->sample_rate = C->sample_rate;
            f->nb_samples = Out.Size / frame;
            // The layer's frames carry their layout, and its resampler takes only the
            // library's channel order: six channels go back to it.
            AvUtil.av_channel_layout_default(&f->ch_layout, Ctx_.Channels);
            if (int r = AvUtil.av_frame_get_buffer(f.get(), 0); r < 0) return r;
            if (Ctx_.Channels == 6)
                RestoreSixChannels(Out.Samples, f->data[0], static_cast<size_t>(f->nb_samples));
            else
                std::memcpy(f->data[0], Out.Samples, static_cast<size_t>(f->nb_samples) * static_cast<size_t>(frame));
        }
        // The frame waits here until ReceiveFrame moves it out.
        Frames_.push_back(std::move(f));
        return 0;
    }

    // Only a reference is held, so the codec record must outlive the decoder. The records from
    // WMDecoderCodecs are function statics.
    const TWMDecoderCodec& Codec_;
    TWMDecoderContext Ctx_;
    TWMPicture Picture_;
    std::vector<std::uint8_t> Samples_;
    std::deque<TAvFramePtr> Frames_;
    // This is true from the first null packet until Flush.
    bool Draining_ = false;
};

}  // namespace

// Every call gives a fresh decoder bound to this codec record.
std::unique_ptr<TOwnDecoder> TWMDecoderCodec::CreateDecoder() const { return std::make_unique<TWMOwnDecoder>(*this); }

// Both hooks resolve a kind through its LibraryDecoder id. Presence asks avcodec_find_decoder, and
// creation builds a library-backed decoder object with the given thread count.
TWMObjectSource AvObjectSource() {
    TWMObjectSource s;
    s.LibraryPresent = [](const TWMKind& Kind) { return AvCodec.avcodec_find_decoder(Kind.LibraryDecoder) != nullptr; };
    s.CreateObject = [](const TWMKind& Kind, int Threads) { return CreateAvDecoderObject(Kind.LibraryDecoder, Threads); };
    return s;
}

// The array is built once, on the first call, and the same one is returned afterwards. Entry 0 is
// the video kind and entry 1 the audio kind.
const std::array<TWMDecoderCodec, 2>& WMDecoderCodecs() {
    static const std::array<TWMDecoderCodec, 2> Codecs = {
        TWMDecoderCodec(TWMKind{"wvp2", "Windows Media Video 9 Image v2", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_VC1IMAGE,
                                MakeFourCC('W', 'V', 'P', '2'), AV_CODEC_CAP_DELAY, AV_PIX_FMT_BGR24, AV_CODEC_ID_VC1IMAGE},
                        AvObjectSource()),
        TWMDecoderCodec(TWMKind{"wma3", "Windows Media Audio 9 Professional", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_WMAPRO,
                                0x0162, 0, AV_PIX_FMT_NONE, AV_CODEC_ID_WMAPRO},
                        AvObjectSource()),
    };
    return Codecs;
}

void RegisterWMDecoders() {
    // The audio record is registered before the video record.
    RegisterDecoder(WMDecoderCodecs()[1]);
    RegisterDecoder(WMDecoderCodecs()[0]);
}

}  // namespace orv
