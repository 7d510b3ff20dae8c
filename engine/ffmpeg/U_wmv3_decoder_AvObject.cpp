// A decoder object over one of the library's own decoders: the input type configures
// the decoder, and decoded frames come out in the output type (top-down BGR24
// pictures or interleaved 16-bit samples in the default channel order).
#include <algorithm>
#include <cstring>
#include <deque>

#include "engine/ffmpeg/U_wmv3_decoder_Types.h"

namespace orv {

namespace {

// Sample frames an audio output buffer is asked to hold at least.
constexpr std::uint32_t AudioOutputFrames = 8192;

// Data takes this path: ProcessInput sends a packet and pulls at most one frame into Ready_.
// ProcessOutput then converts the front frame into Held_ and hands it out over one or more calls,
// with HeldPos_ marking the next byte. SetInputType must come before SetOutputType, and every
// other call needs both.
class TAvDecoderObject : public TWMDecoderObject {
public:
    TAvDecoderObject(AVCodecID Decoder, int Threads) : Decoder_(Decoder), Threads_(std::max(1, Threads)) {}
    ~TAvDecoderObject() override {
        if (Scaler_) AvCodec.sws_freeContext(Scaler_);
        if (Resampler_) AvCodec.swr_free(&Resampler_);
        AvUtil.av_channel_layout_uninit(&ResamplerIn_);
        AvUtil.av_channel_layout_uninit(&OutLayout_);
    }

    TWMResult SetInputType(const TWMMediaType& Type) override;
    TWMResult SetOutputType(const TWMMediaType& Type) override;
    // For audio the input size is the block alignment; for video it is 0.
    TWMResult GetInputSizeInfo(std::uint32_t& Size) override {
        if (!Context_) return TWMResult::TypeNotAccepted;
        Size = IsAudio_ ? static_cast<std::uint32_t>(std::max(0, Context_->block_align)) : 0;
        return TWMResult::Ok;
    }
    TWMResult GetOutputSizeInfo(std::uint32_t& Size) override {
        if (!OutputSet_) return TWMResult::TypeNotAccepted;
        // Audio asks for room for 8192 sample frames, so stereo gives 32768 bytes. Video asks for
        // a whole BGR24 picture.
        Size = IsAudio_ ? AudioOutputFrames * static_cast<std::uint32_t>(Channels_) * 2
                        : static_cast<std::uint32_t>(Width_) * static_cast<std::uint32_t>(Height_) * 3;
        return TWMResult::Ok;
    }
    TWMResult GetInputStatus(bool& AcceptsData) override {
        if (!OutputSet_) return TWMResult::TypeNotAccepted;
        // New input is taken only after every ready frame and every held byte has been handed out,
        // and never after the end was announced.
        AcceptsData = !Ended_ && Ready_.empty() && HeldPos_ >= Held_.size();
        return TWMResult::Ok;
    }
    TWMResult ProcessInput(std::shared_ptr<TWMMediaBuffer> Buffer, bool SyncPoint) override;
    TWMResult ProcessOutput(TWMMediaBuffer& Buffer, bool& Incomplete) override;
    // Ended is reset here, so input is accepted again after a drain.
    TWMResult Flush() override {
        if (Context_) AvCodec.avcodec_flush_buffers(Context_.get());
        Ready_.clear();
        Held_.clear();
        HeldPos_ = 0;
        Ended_ = false;
        return TWMResult::Ok;
    }
    TWMResult Discontinuity() override {
        if (!OutputSet_) return TWMResult::TypeNotAccepted;
        // The null packet puts the decoder into draining, and only once. Ended then blocks further
        // input.
        if (!Ended_) AvCodec.avcodec_send_packet(Context_.get(), nullptr);
        Ended_ = true;
        return TWMResult::Ok;
    }

private:
    // Receives one decoded frame into Ready_: Ok, False (none ready) or Fail.
    TWMResult ReceiveOne();
    // The next frame in the output's form into Held_.
    bool Convert(AVFrame* Frame);

    AVCodecID Decoder_;
    int Threads_;
    TAvCodecContextPtr Context_;
    bool IsAudio_ = false, OutputSet_ = false, Ended_ = false;
    int Width_ = 0, Height_ = 0, Channels_ = 0, Rate_ = 0;
    // Frames that were decoded but not yet converted; each is converted only when Held_ is used
    // up.
    std::deque<TAvFramePtr> Ready_;
    std::vector<std::uint8_t> Held_;
    size_t HeldPos_ = 0;
    // The scaler and resampler are kept between frames. ResamplerIn_, ResamplerFormat_ and
    // ResamplerRate_ record what Resampler_ was built for.
    SwsContext* Scaler_ = nullptr;
    SwrContext* Resampler_ = nullptr;
    AVChannelLayout ResamplerIn_{};
    AVChannelLayout OutLayout_{};
    int ResamplerFormat_ = -1, ResamplerRate_ = 0;
};

TWMResult TAvDecoderObject::SetInputType(const TWMMediaType& Type) {
    // A failed open leaves Context_ null, so SetInputType may be tried again.
    if (Context_) return TWMResult::TypeNotAccepted;  // one input type for the object's life
    const AVCodec* codec = AvCodec.avcodec_find_decoder(Decoder_);
    if (!codec) return TWMResult::TypeNotAccepted;
    TAvCodecContextPtr c(AvCodec.avcodec_alloc_context3(codec));
    if (!c) return TWMResult::OutOfMemory;
    std::vector<std::uint8_t> extra;
    if (Type.MajorType == MediaTypeAudio && Type.FormatType == FormatWaveFormatEx) {
        TWaveFormat f;
        if (!ParseWaveFormat(Type.Format, f) || Type.SubType != FourCCGuid(f.FormatTag) || f.Channels == 0 ||
            f.SamplesPerSec == 0 || f.SamplesPerSec > 0x7FFFFFFF)
            return TWMResult::TypeNotAccepted;
        IsAudio_ = true;
        c->codec_type = AVMEDIA_TYPE_AUDIO;
        c->sample_rate = static_cast<int>(f.SamplesPerSec);
        // The wave format gives only a channel count, so the order is left unspecified.
        c->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
        c->ch_layout.nb_channels = f.Channels;
        c->bit_rate = static_cast<std::int64_t>(f.AvgBytesPerSec) * 8;
        c->block_align = f.BlockAlign;
        c->bits_per_coded_sample = f.BitsPerSample;
        c->codec_tag = f.FormatTag;
        Channels_ = f.Channels;
        Rate_ = c->sample_rate;
        extra = std::move(f.Extra);
    } else if (Type.MajorType == MediaTypeVideo && Type.FormatType == FormatVideoInfo) {
        TVideoInfo v;
        // Each side must be between 1 and 16384, and the sub type must agree with the compression
        // FourCC.
        if (!ParseVideoInfo(Type.Format, v) || Type.SubType != FourCCGuid(v.Compression) || v.Width <= 0 ||
            v.Height <= 0 || v.Width > 16384 || v.Height > 16384)
            return TWMResult::TypeNotAccepted;
        IsAudio_ = false;
        c->codec_type = AVMEDIA_TYPE_VIDEO;
        c->width = v.Width;
        c->height = v.Height;
        c->codec_tag = v.Compression;
        Width_ = v.Width;
        Height_ = v.Height;
        extra = std::move(v.Extra);
    } else {
        return TWMResult::TypeNotAccepted;
    }
    if (!extra.empty()) {
        // The extradata is allocated with zeroed padding bytes after it, as the library expects.
        c->extradata = static_cast<std::uint8_t*>(AvUtil.av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!c->extradata) return TWMResult::OutOfMemory;
        std::memcpy(c->extradata, extra.data(), extra.size());
        c->extradata_size = static_cast<int>(extra.size());
    }
    c->thread_count = Threads_;
    if (AvCodec.avcodec_open2(c.get(), codec, nullptr) < 0) return TWMResult::TypeNotAccepted;
    Context_ = std::move(c);
    return TWMResult::Ok;
}

TWMResult TAvDecoderObject::SetOutputType(const TWMMediaType& Type) {
    if (!Context_) return TWMResult::TypeNotAccepted;
    if (IsAudio_) {
        TWaveFormat f;
        if (Type.MajorType != MediaTypeAudio || Type.SubType != MediaSubtypePcm || Type.FormatType != FormatWaveFormatEx ||
            !ParseWaveFormat(Type.Format, f) || f.FormatTag != WaveFormatPcm || f.BitsPerSample != 16 ||
            f.Channels != Channels_ || static_cast<int>(f.SamplesPerSec) != Rate_ || f.BlockAlign != Channels_ * 2)
            return TWMResult::TypeNotAccepted;
        // The old layout is released first, because SetOutputType may be called again.
        AvUtil.av_channel_layout_uninit(&OutLayout_);
        // The output takes the default channel layout for its channel count.
        AvUtil.av_channel_layout_default(&OutLayout_, Channels_);
    } else {
        TVideoInfo v;
        // Top-down BGR24 rows of the input's size.
        if (Type.MajorType != MediaTypeVideo || Type.SubType != MediaSubtypeRgb24 || Type.FormatType != FormatVideoInfo ||
            !ParseVideoInfo(Type.Format, v) || v.BitCount != 24 || v.Compression != 0 || v.Width != Width_ ||
            v.Height != -Height_)
            return TWMResult::TypeNotAccepted;
    }
    OutputSet_ = true;
    return TWMResult::Ok;
}

TWMResult TAvDecoderObject::ReceiveOne() {
    TAvFramePtr f = MakeAvFrame();
    const int r = AvCodec.avcodec_receive_frame(Context_.get(), f.get());
    // "Needs more input" and "fully drained" both become False, meaning no frame is ready.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return TWMResult::False;
    if (r < 0) return TWMResult::Fail;
    Ready_.push_back(std::move(f));
    return TWMResult::Ok;
}

TWMResult TAvDecoderObject::ProcessInput(std::shared_ptr<TWMMediaBuffer> Buffer, bool SyncPoint) {
    if (!OutputSet_) return TWMResult::TypeNotAccepted;
    if (!Buffer) return TWMResult::Pointer;
    bool accepts = false;
    GetInputStatus(accepts);
    if (!accepts) return TWMResult::NotAccepting;
    TAvPacketPtr pkt = MakeAvPacket();
    // A buffer that carries a packet is referenced, not copied; other buffers are copied into a
    // new packet.
    if (const AVPacket* held = Buffer->Packet()) {
        if (AvCodec.av_packet_ref(pkt.get(), held) < 0) return TWMResult::OutOfMemory;
    } else {
        std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        Buffer->GetBufferAndLength(&data, &length);
        // This bound keeps the length within the int range that av_new_packet takes.
        if (length > 0x7FFFFFF0u || AvCodec.av_new_packet(pkt.get(), static_cast<int>(length)) < 0)
            return TWMResult::OutOfMemory;
        if (length) std::memcpy(pkt->data, data, length);
    }
    if (SyncPoint) pkt->flags |= AV_PKT_FLAG_KEY;
    const int r = AvCodec.avcodec_send_packet(Context_.get(), pkt.get());
    if (r == AVERROR(EAGAIN)) return TWMResult::NotAccepting;
    if (r < 0) return TWMResult::Fail;
    // The result of trying for one frame is returned, so False means that the packet was taken but
    // no frame is ready yet.
    return ReceiveOne();
}

bool TAvDecoderObject::Convert(AVFrame* F) {
    Held_.clear();
    HeldPos_ = 0;
    if (!IsAudio_) {
        if (F->width <= 0 || F->height <= 0 || F->format < 0) return false;
        // Each frame is scaled from its own size and format to the input type's size as BGR24. The
        // cached context is rebuilt only when these change.
        Scaler_ = AvCodec.sws_getCachedContext(Scaler_, F->width, F->height, static_cast<AVPixelFormat>(F->format), Width_,
                                               Height_, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!Scaler_) return false;
        Held_.resize(static_cast<size_t>(Width_) * static_cast<size_t>(Height_) * 3);
        std::uint8_t* dst[4] = {Held_.data(), nullptr, nullptr, nullptr};
        int lines[4] = {Width_ * 3, 0, 0, 0};
        if (AvCodec.sws_scale(Scaler_, F->data, F->linesize, 0, F->height, dst, lines) <= 0) {
            Held_.clear();
            return false;
        }
        return true;
    }
    // An empty audio frame leaves Held_ empty, so the loop in ProcessOutput moves on to the next
    // frame.
    if (F->nb_samples <= 0) return true;
    AVChannelLayout in{};
    // The frame's layout is used when its channel count matches and its order is known; otherwise
    // the default layout for Channels_ is used.
    if (F->ch_layout.nb_channels == Channels_ && F->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        AvUtil.av_channel_layout_copy(&in, &F->ch_layout);
    else
        AvUtil.av_channel_layout_default(&in, Channels_);
    const int rate = F->sample_rate > 0 ? F->sample_rate : Rate_;
    // The resampler is rebuilt only when the sample format, the rate or the input layout changes.
    if (!Resampler_ || ResamplerFormat_ != F->format || ResamplerRate_ != rate ||
        AvUtil.av_channel_layout_compare(&in, &ResamplerIn_) != 0) {
        if (Resampler_) AvCodec.swr_free(&Resampler_);
        // Input and output use the same rate, so only the sample format and the channel layout
        // change.
        int r = AvCodec.swr_alloc_set_opts2(&Resampler_, &OutLayout_, AV_SAMPLE_FMT_S16, rate, &in,
                                            static_cast<AVSampleFormat>(F->format), rate, 0, nullptr);
        if (r >= 0) r = AvCodec.swr_init(Resampler_);
        if (r < 0) {
            if (Resampler_) AvCodec.swr_free(&Resampler_);
            AvUtil.av_channel_layout_uninit(&in);
            return false;
        }
        AvUtil.av_channel_layout_uninit(&ResamplerIn_);
        AvUtil.av_channel_layout_copy(&ResamplerIn_, &in);
        ResamplerFormat_ = F->format;
        ResamplerRate_ = rate;
    }
    AvUtil.av_channel_layout_uninit(&in);
    // There is room for at least as many samples as the frame has, even if the resampler reports
    // fewer.
    const int room = std::max(AvCodec.swr_get_out_samples(Resampler_, F->nb_samples), F->nb_samples);
    Held_.resize(static_cast<size_t>(room) * static_cast<size_t>(Channels_) * 2);
    std::uint8_t* out = Held_.data();
    const int got = AvCodec.swr_convert(Resampler_, &out, room, const_cast<const std::uint8_t**>(F->extended_data),
                                        F->nb_samples);
    if (got < 0) {
        Held_.clear();
        return false;
    }
    // Held_ is trimmed to the samples actually produced.
    Held_.resize(static_cast<size_t>(got) * static_cast<size_t>(Channels_) * 2);
    return true;
}

TWMResult TAvDecoderObject::ProcessOutput(TWMMediaBuffer& Buffer, bool& Incomplete) {
    Incomplete = false;
    if (!OutputSet_) return TWMResult::TypeNotAccepted;
    Buffer.SetLength(0);
    // Frames are converted until some bytes are held. Running out of frames returns False or Fail
    // from ReceiveOne.
    while (HeldPos_ >= Held_.size()) {
        if (Ready_.empty()) {
            const TWMResult r = ReceiveOne();
            if (r != TWMResult::Ok) return r;
        }
        TAvFramePtr f = std::move(Ready_.front());
        Ready_.pop_front();
        if (!Convert(f.get())) return TWMResult::Fail;
    }
    std::uint8_t* data = nullptr;
    std::uint32_t max = 0;
    Buffer.GetBufferAndLength(&data, nullptr);
    Buffer.GetMaxLength(&max);
    const size_t left = Held_.size() - HeldPos_;
    size_t n;
    if (IsAudio_) {
        // Whole sample frames, as many as fit; the rest waits for the next call.
        const size_t frame = static_cast<size_t>(Channels_) * 2;
        // For example, a 32768-byte buffer with stereo 4-byte frames takes up to 32768 bytes.
        n = std::min<size_t>(left, max / frame * frame);
    } else {
        n = left <= max ? left : 0;  // a picture goes whole or not at all
    }
    // A buffer that is too small leaves the held bytes in place, so a larger buffer can collect
    // them later.
    if (n == 0 || !data) return TWMResult::InvalidArg;
    std::memcpy(data, Held_.data() + HeldPos_, n);
    Buffer.SetLength(static_cast<std::uint32_t>(n));
    HeldPos_ += n;
    // Output is incomplete when bytes are still held, a frame is ready, or pulling one more frame
    // succeeds. That pull moves the frame into Ready_.
    Incomplete = HeldPos_ < Held_.size() || !Ready_.empty() || ReceiveOne() == TWMResult::Ok;
    return TWMResult::Ok;
}

}  // namespace

std::unique_ptr<TWMDecoderObject> CreateAvDecoderObject(AVCodecID Decoder, int Threads) {
    return std::make_unique<TAvDecoderObject>(Decoder, Threads);
}

}  // namespace orv
