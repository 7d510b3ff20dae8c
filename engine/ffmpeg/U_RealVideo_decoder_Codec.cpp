// The RealVideo records in the reader layer: the module's three records, their
// registration, and the decoder that puts the codec operations behind the layer's
// send and receive contract.
#include <deque>

#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvRegistry.h"
#include "engine/ffmpeg/U_RealVideo_decoder.h"

namespace orv {

namespace {

// Puts the RealVideo operations behind send and receive: each picture is copied into a queued
// frame when its packet is sent, and ReceiveFrame hands the frames out in order.
class TRVOwnDecoder : public TOwnDecoder {
public:
    explicit TRVOwnDecoder(const TRVDecoderCodec& Codec) : Codec_(Codec) {}
    ~TRVOwnDecoder() override { RVDecoderClose(Ctx_); }

    // Any failure of RVDecoderInit becomes AVERROR_EXTERNAL.
    int Open(AVCodecContext* C) override { return RVDecoderInit(Ctx_, Codec_, C) < 0 ? AVERROR_EXTERNAL : 0; }

    int SendPacket(AVCodecContext* C, const AVPacket* P) override {
        TRVPicture pic;
        int got = 0;
        // The first null packet starts draining and moves every held picture into the queue at
        // once; later null packets just return 0.
        if (!P) {
            if (!Draining_) {
                Draining_ = true;
                while (RVDecoderDrain(Ctx_, C, pic, got))
                    if (int r = Keep(C, pic); r < 0) return r;
            }
            return 0;
        }
        // Once draining has started, packets are refused until Flush.
        if (Draining_) return AVERROR_EOF;
        // The consumed count is not used; the packet is handed over whole.
        RVDecoderDecode(Ctx_, C, pic, got, *P);
        return got > 0 ? Keep(C, pic) : 0;
    }

    int ReceiveFrame(AVCodecContext*, AVFrame* F) override {
        // An empty queue means the end while draining, otherwise a request for more input.
        if (Frames_.empty()) return Draining_ ? AVERROR_EOF : AVERROR(EAGAIN);
        // Like the library's decoders: whatever the frame held is released first.
        AvUtil.av_frame_unref(F);
        AvUtil.av_frame_move_ref(F, Frames_.front().get());
        Frames_.pop_front();
        return 0;
    }

    // The library keeps its pictures; the layer forgets what it held.
    void Flush(AVCodecContext*) override {
        // Only queued frames are dropped; the library restarts itself only when data follows an
        // end of stream.
        Frames_.clear();
        Draining_ = false;
    }

    void Close(AVCodecContext*) override { RVDecoderClose(Ctx_); }

private:
    // The next transform overwrites the output buffer, so each picture is copied into its own
    // frame of the context's size, the size Transform checked.
    int Keep(AVCodecContext* C, const TRVPicture& P) {
        TAvFramePtr f = MakeAvFrame();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = C->width;
        f->height = C->height;
        if (int r = AvUtil.av_frame_get_buffer(f.get(), 0); r < 0) return r;
        const std::uint8_t* src[4] = {P.Data[0], P.Data[1], P.Data[2], P.Data[3]};
        AvUtil.av_image_copy(f->data, f->linesize, src, P.LineSize, AV_PIX_FMT_YUV420P, C->width, C->height);
        Frames_.push_back(std::move(f));
        return 0;
    }

    // Refers to the record that created this decoder, which must outlive it.
    const TRVDecoderCodec& Codec_;
    TRVDecoderContext Ctx_;
    std::deque<TAvFramePtr> Frames_;
    bool Draining_ = false;
};

}  // namespace

std::unique_ptr<TOwnDecoder> TRVDecoderCodec::CreateDecoder() const { return std::make_unique<TRVOwnDecoder>(*this); }

const std::array<TRVDecoderCodec, 3>& RealVideoCodecs() {
    // Built on the first call and shared afterwards; each record gets its own loader.
    static const std::array<TRVDecoderCodec, 3> Codecs = {
        TRVDecoderCodec(TRVKind{"Real Video 8", AV_CODEC_ID_RV20, "rv20", AV_CODEC_ID_RV20}, AvRVLibraryLoader()),
        TRVDecoderCodec(TRVKind{"Real Video 9", AV_CODEC_ID_RV30, "rv30", AV_CODEC_ID_RV30}, AvRVLibraryLoader()),
        TRVDecoderCodec(TRVKind{"Real Video 10", AV_CODEC_ID_RV40, "rv40", AV_CODEC_ID_RV40}, AvRVLibraryLoader()),
    };
    return Codecs;
}

void RegisterRealVideoDecoders() {
    for (const TRVDecoderCodec& c : RealVideoCodecs()) RegisterDecoder(c);
}

}  // namespace orv
