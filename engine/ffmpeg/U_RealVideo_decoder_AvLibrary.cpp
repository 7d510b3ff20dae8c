// The RealVideo entry points over the library's own decoders: the init record and
// the header's reference sizes configure the decoder, a packet is put back together
// from the transform's slice table and data, and each picture is written as planar
// YUV 4:2:0 of the size the caller asks for.
#include <algorithm>
#include <cstring>

#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_RealVideo_decoder.h"

namespace orv {

namespace {

// Runs the five entry points over a decoder found by id: Init opens it, Transform sends one packet
// and writes at most one frame into the caller's buffer, and Free releases the context and the
// scaler.
class TAvRVLibrary : public TRVLibrary {
public:
    TAvRVLibrary(AVCodecID Decoder, std::vector<std::uint8_t> Extra, int Threads)
        : Decoder_(Decoder), Extra_(std::move(Extra)), Threads_(Threads) {}
    // Free leaves both members null, so after an earlier Free this call releases nothing more.
    ~TAvRVLibrary() override { Free(); }

    std::uint32_t Init(const TRVInitRecord& R) override {
        const AVCodec* codec = AvCodec.avcodec_find_decoder(Decoder_);
        // RVError is nonzero, which RVDecoderInit reports as an open failure.
        if (!codec) return RVError;
        TAvCodecContextPtr c(AvCodec.avcodec_alloc_context3(codec));
        if (!c) return RVError;
        c->width = R.Width;
        c->height = R.Height;
        // The decoders read the flags and version of the init record from their extra
        // data, followed by the reference picture sizes.
        std::vector<std::uint8_t> extra = Extra_;
        // A shorter copy is padded to 8 bytes so both words below fit.
        if (extra.size() < 8) extra.resize(8);
        // Bytes 0 to 7 become the record's flags and version, big-endian, replacing what the
        // header's data held there; the sizes after them are kept.
        for (int i = 0; i < 4; ++i) {
            extra[static_cast<size_t>(i)] = static_cast<std::uint8_t>(R.SubFormatFlags >> (24 - 8 * i));
            extra[static_cast<size_t>(4 + i)] = static_cast<std::uint8_t>(R.Version >> (24 - 8 * i));
        }
        // Zeroed with the padding past the extra data that the library expects.
        c->extradata = static_cast<std::uint8_t*>(AvUtil.av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!c->extradata) return RVError;
        std::memcpy(c->extradata, extra.data(), extra.size());
        c->extradata_size = static_cast<int>(extra.size());
        c->thread_count = std::max(1, Threads_);
        const int r = AvCodec.avcodec_open2(c.get(), codec, nullptr);
        // A negative code cast to unsigned is nonzero, so the caller sees failure; Context_ is set
        // only on success.
        if (r < 0) return static_cast<std::uint32_t>(r);
        Context_ = std::move(c);
        return RVOk;
    }

    std::uint32_t Transform(const std::uint8_t* Data, std::uint8_t* Output, std::size_t Capacity,
                            const TRVTransformIn& In, TRVTransformOut& Out) override {
        if (!Context_) return RVError;
        const int w = static_cast<int>(Out.Width), h = static_cast<int>(Out.Height);
        // The same byte count as FillPicture: 5 x 3 needs 15 + 2 * 6 = 27 bytes.
        const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h) +
                            2 * static_cast<size_t>((w + 1) / 2) * static_cast<size_t>((h + 1) / 2);
        if (w <= 0 || h <= 0 || !Output || need > Capacity) return RVBufferTooSmall;
        // The null packet is sent once; further end-of-stream calls only receive frames until the
        // decoder reports its end.
        if (In.DataLength == 0 && !Data) {
            if (!Ended_) AvCodec.avcodec_send_packet(Context_.get(), nullptr);
            Ended_ = true;
        } else {
            if (Ended_) {
                // After the null packet the decoder takes no more input until flushed, so data
                // after an end restarts it here.
                AvCodec.avcodec_flush_buffers(Context_.get());
                Ended_ = false;
            }
            // The packet as the decoders take it: slice count, slice table, data.
            const size_t table = 8 * (static_cast<size_t>(In.SliceCount) + 1);
            // The count is written into one byte, so at most 255 is accepted.
            if (!In.Slices || !Data || In.SliceCount > 255) return RVError;
            TAvPacketPtr p = MakeAvPacket();
            // Count byte, 8 bytes per slice, then the data: a count of 2 gives 1 + 24 + DataLength
            // bytes.
            if (AvCodec.av_new_packet(p.get(), static_cast<int>(1 + table + In.DataLength)) < 0) return RVError;
            p->data[0] = static_cast<std::uint8_t>(In.SliceCount);
            std::memcpy(p->data + 1, In.Slices, table);
            std::memcpy(p->data + 1 + table, Data, In.DataLength);
            const int r = AvCodec.avcodec_send_packet(Context_.get(), p.get());
            // EAGAIN is accepted; a frame is still received below.
            if (r < 0 && r != AVERROR(EAGAIN)) return RVError;
        }
        TAvFramePtr f = MakeAvFrame();
        const int r = AvCodec.avcodec_receive_frame(Context_.get(), f.get());
        // At most one frame per call; any others stay in the decoder for later calls.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return RVNoPicture;
        if (r < 0) return RVError;
        Out.Flags = 0;
        return Write(f.get(), Output, w, h) ? RVOk : RVError;
    }

    std::uint32_t CustomMessage(const TRVSizeMessage& Message) override {
        // The decoders take the reference sizes from the header's data instead.
        LastMessage_ = Message;
        return RVOk;
    }
    std::uint32_t HiveMessage(std::uint32_t) override { return RVOk; }
    void Free() override {
        Context_.reset();
        if (Scaler_) AvCodec.sws_freeContext(Scaler_);
        Scaler_ = nullptr;
    }

private:
    // A YUV 4:2:0 frame of exactly W x H is copied as is; anything else is scaled to it, into the
    // same tight plane layout FillPicture describes.
    bool Write(const AVFrame* F, std::uint8_t* Output, int W, int H) {
        const int cw = (W + 1) / 2, ch = (H + 1) / 2;
        std::uint8_t* dst[4] = {Output, Output + static_cast<size_t>(W) * static_cast<size_t>(H),
                                Output + static_cast<size_t>(W) * static_cast<size_t>(H) +
                                    static_cast<size_t>(cw) * static_cast<size_t>(ch),
                                nullptr};
        int lines[4] = {W, cw, cw, 0};
        if (F->format == AV_PIX_FMT_YUV420P && F->width == W && F->height == H) {
            AvUtil.av_image_copy(dst, lines, const_cast<const std::uint8_t**>(F->data), F->linesize, AV_PIX_FMT_YUV420P, W, H);
            return true;
        }
        // The cached context is reused while source and target stay the same and rebuilt when they
        // change.
        Scaler_ = AvCodec.sws_getCachedContext(Scaler_, F->width, F->height, static_cast<AVPixelFormat>(F->format), W, H,
                                               AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        // sws_scale returns the rows written, so zero counts as failure.
        return Scaler_ && AvCodec.sws_scale(Scaler_, F->data, F->linesize, 0, F->height, dst, lines) > 0;
    }

    AVCodecID Decoder_;
    std::vector<std::uint8_t> Extra_;
    int Threads_;
    TAvCodecContextPtr Context_;
    SwsContext* Scaler_ = nullptr;
    // Set by the end-of-stream call and cleared by the flush that the next data triggers.
    bool Ended_ = false;
    TRVSizeMessage LastMessage_;
};

}  // namespace

TRVLibraryLoader AvRVLibraryLoader() {
    return [](const TRVKind& Kind, const TRVHeader& Header, int Threads) -> std::unique_ptr<TRVLibrary> {
        // Returns null when the decoder is missing, which RVDecoderInit reports as the library not
        // found.
        if (!AvCodec.avcodec_find_decoder(Kind.LibraryDecoder)) return nullptr;
        // Each library gets its own copy of the header's library data.
        return std::make_unique<TAvRVLibrary>(Kind.LibraryDecoder, Header.LibraryData, Threads);
    };
}

}  // namespace orv
