/*
 * Wraps one stream's decoder, either a program-owned TOwnDecoder or the library's codec as chosen
 * by FindDecoder, behind the library's send and receive calls. SendPacket retries a refused packet
 * after DrainReady has moved every ready frame into Pending_. ReceiveFrame hands out Pending_
 * before asking the decoder, so frames keep their decode order. DecodeVideo and DecodeAudio
 * combine one send with one drain and convert the result. Conversion goes through ConvertPicture
 * (YUV 4:2:0 via a cached scaler) or ConvertSamples (interleaved 16-bit via a cached resampler).
 * Open must come before any decoding, and Close rebuilds the context so that Open can run again.
 */
#include "engine/ffmpeg/U_AvDecoder.h"

#include <algorithm>
#include <stdexcept>

namespace orv {

namespace {

// A null packet, or one with neither size nor data, is the end-of-stream signal; a zero-size
// packet that still has a data pointer is sent as an ordinary packet.
bool IsDrain(const AVPacket* Packet) { return !Packet || (Packet->size == 0 && !Packet->data); }

}  // namespace

// Parameters may be null, leaving the freshly allocated context's defaults, including its codec
// id, for Find to look up.
TAvDecoder::TAvDecoder(const AVCodecParameters* Parameters) {
    Context_.reset(AvCodec.avcodec_alloc_context3(nullptr));
    if (!Context_) throw std::runtime_error("Cannot allocate a codec context");
    if (Parameters && AvCodec.avcodec_parameters_to_context(Context_.get(), Parameters) < 0)
        throw std::runtime_error("Cannot copy the stream's codec parameters");
}

// Close releases an own decoder and any pending frames; the scaler, resampler and cached layout
// exist only once a conversion has made them, and are freed here.
TAvDecoder::~TAvDecoder() {
    Close();
    if (Scaler_) AvCodec.sws_freeContext(Scaler_);
    if (Resampler_) AvCodec.swr_free(&Resampler_);
    AvUtil.av_channel_layout_uninit(&ResamplerLayout_);
}

TDecoderRef TAvDecoder::Find() const { return FindDecoder(Context_->codec_id); }

// On an open decoder this does nothing and returns 0. Threads below 1 become 1. When FindDecoder
// yields an own decoder it is created and opened on the shared context. If its Open fails it is
// dropped again, so Own_ is set only while open. OwnCodec_ is recorded only after success, for
// CodecName.
int TAvDecoder::Open(int Threads) {
    if (Open_) return 0;
    TDecoderRef d = Find();
    if (!d) return AVERROR_DECODER_NOT_FOUND;
    Context_->thread_count = std::max(1, Threads);
    int r;
    if (d.Own) {
        Own_ = d.Own->CreateDecoder();
        if (!Own_) return AVERROR(ENOMEM);
        r = Own_->Open(Context_.get());
        if (r < 0) {
            Own_.reset();
            return r;
        }
        OwnCodec_ = d.Own;
    } else {
        // The library decoder is opened on the context itself, with no options dictionary.
        r = AvCodec.avcodec_open2(Context_.get(), d.Av, nullptr);
        if (r < 0) return r;
    }
    Open_ = true;
    Draining_ = false;
    return r;
}

// Pending_ and Draining_ are reset even when closed, so Close doubles as a reset. An open library
// context is replaced by a new one built from its parameters plus the hand-copied fields below.
void TAvDecoder::Close() {
    Pending_.clear();
    Draining_ = false;
    if (!Open_) return;
    Open_ = false;
    if (Own_) {
        Own_->Close(Context_.get());
        Own_.reset();
        OwnCodec_ = nullptr;
    }
    // A library context cannot be opened twice: carry its settings over to a fresh one.
    AVCodecParameters* par = AvCodec.avcodec_parameters_alloc();
    // When the parameters cannot be made, the old context is kept as it is.
    if (!par || AvCodec.avcodec_parameters_from_context(par, Context_.get()) < 0) {
        AvCodec.avcodec_parameters_free(&par);
        return;
    }
    // These settings are copied by hand next to the parameters so that the reopened decoder keeps
    // them.
    const AVRational timeBase = Context_->time_base, frameRate = Context_->framerate,
                     packetTimeBase = Context_->pkt_timebase;
    const int threads = Context_->thread_count, workaround = Context_->workaround_bugs;
    TAvCodecContextPtr fresh(AvCodec.avcodec_alloc_context3(nullptr));
    if (fresh && AvCodec.avcodec_parameters_to_context(fresh.get(), par) >= 0) {
        fresh->time_base = timeBase;
        fresh->framerate = frameRate;
        fresh->pkt_timebase = packetTimeBase;
        fresh->thread_count = threads;
        fresh->workaround_bugs = workaround;
        // The new context replaces the old one only once it is fully set up; otherwise the old one
        // stays.
        Context_ = std::move(fresh);
    }
    AvCodec.avcodec_parameters_free(&par);
}

// Preference order: the own codec's name, then the open library codec's name, then the name of the
// codec id, then "unknown" when the library has none.
std::string TAvDecoder::CodecName() const {
    if (OwnCodec_) return OwnCodec_->Name();
    if (Open_ && Context_->codec && Context_->codec->name) return Context_->codec->name;
    const char* n = AvCodec.avcodec_get_name(Context_->codec_id);
    return n ? n : "unknown";
}

// Negative values clamp to 0, which ConvertPicture reads per axis as the source size. For example,
// 0 x 480 keeps the decoded width and scales to 480 rows.
void TAvDecoder::SetPictureSize(int Width, int Height) {
    PictureWidth_ = std::max(0, Width);
    PictureHeight_ = std::max(0, Height);
}

// The first drain request reaches the decoder as a null packet; repeats while draining return
// AVERROR_EOF without reaching it.
int TAvDecoder::Send(const AVPacket* Packet) {
    if (!Open_) return AVERROR(EINVAL);
    if (IsDrain(Packet)) {
        if (Draining_) return AVERROR_EOF;
        Draining_ = true;
        Packet = nullptr;
    }
    return Own_ ? Own_->SendPacket(Context_.get(), Packet) : AvCodec.avcodec_send_packet(Context_.get(), Packet);
}

int TAvDecoder::Receive(AVFrame* Frame) {
    if (!Open_) return AVERROR(EINVAL);
    return Own_ ? Own_->ReceiveFrame(Context_.get(), Frame) : AvCodec.avcodec_receive_frame(Context_.get(), Frame);
}

// EAGAIN (input needed) and EOF (finished) both end the loop with 0. Any other error is returned,
// with frames already received kept in Pending_. Each receive gets its own frame because every
// frame is queued.
int TAvDecoder::DrainReady() {
    for (;;) {
        TAvFramePtr f = MakeAvFrame();
        int r = Receive(f.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
        if (r < 0) return r;
        Pending_.push_back(std::move(f));
    }
}

// A second EAGAIN after the drain is returned to the caller as is.
int TAvDecoder::SendPacket(const AVPacket* Packet) {
    int r = Send(Packet);
    if (r == AVERROR(EAGAIN)) {
        // Output is waiting: keep it, then hand the packet over again.
        int d = DrainReady();
        if (d < 0) return d;
        r = Send(Packet);
    }
    return r;
}

// Frame's previous contents are released before it takes the queued frame's reference.
int TAvDecoder::ReceiveFrame(AVFrame* Frame) {
    if (!Pending_.empty()) {
        AvUtil.av_frame_unref(Frame);
        AvUtil.av_frame_move_ref(Frame, Pending_.front().get());
        Pending_.pop_front();
        return 0;
    }
    return Receive(Frame);
}

// The frame is received into a temporary, so Picture is left alone when no frame is ready.
int TAvDecoder::ReceivePicture(AVFrame* Picture) {
    TAvFramePtr f = MakeAvFrame();
    int r = ReceiveFrame(f.get());
    if (r < 0) return r;
    return ConvertPicture(f.get(), Picture, PictureWidth_, PictureHeight_);
}

int TAvDecoder::ReceiveSamples(std::vector<std::uint8_t>& Samples) {
    TAvFramePtr f = MakeAvFrame();
    int r = ReceiveFrame(f.get());
    if (r < 0) return r;
    return ConvertSamples(f.get(), Samples);
}

// Exactly one pending frame is converted per call, and the rest wait for later calls or
// ReceiveFrame. ConversionFailed_ is reset on each call.
int TAvDecoder::DecodeVideo(const AVPacket* Packet, AVFrame* Picture, bool& GotPicture) {
    GotPicture = false;
    ConversionFailed_ = false;
    const bool drain = IsDrain(Packet);
    int r = 0;
    // Once draining has begun, further drain calls skip the send and only collect frames.
    if (!(drain && Draining_)) {
        r = SendPacket(Packet);
        // AVERROR_EOF from the send means the decoder is already drained; the collection below
        // still runs.
        if (r < 0 && r != AVERROR_EOF) return r;
    }
    // From here r is the drain's result, and it is reported only when no frame was pending.
    r = DrainReady();
    if (!Pending_.empty()) {
        TAvFramePtr f = std::move(Pending_.front());
        Pending_.pop_front();
        // A failed conversion leaves GotPicture false but still returns the packet size, not an
        // error.
        if (ConvertPicture(f.get(), Picture, PictureWidth_, PictureHeight_) < 0)
            ConversionFailed_ = true;
        else
            GotPicture = true;
    } else if (r < 0) {
        return r;
    }
    // For example, a 4096-byte packet returns 4096 whether or not a picture came out; a drain
    // returns 0.
    return drain ? 0 : Packet->size;
}

// Unlike DecodeVideo, every pending frame is converted in this call.
int TAvDecoder::DecodeAudio(const AVPacket* Packet, std::vector<std::uint8_t>& Samples) {
    const bool drain = IsDrain(Packet);
    int r = 0;
    if (!(drain && Draining_)) {
        r = SendPacket(Packet);
        if (r < 0 && r != AVERROR_EOF) return r;
    }
    r = DrainReady();
    const size_t before = Samples.size();
    while (!Pending_.empty()) {
        TAvFramePtr f = std::move(Pending_.front());
        Pending_.pop_front();
        int c = ConvertSamples(f.get(), Samples);
        // Samples from earlier frames stay appended, and the frames not yet converted remain in
        // Pending_.
        if (c < 0) return c;
    }
    // A drain error is reported only when nothing was appended. For example, two stereo frames of
    // 1024 samples followed by an error return 8192.
    if (r < 0 && Samples.size() == before) return r;
    return static_cast<int>(Samples.size() - before);
}

int TAvDecoder::DecodeSubtitle(const AVPacket* Packet, AVSubtitle* Subtitle, bool& GotSubtitle) {
    GotSubtitle = false;
    // Subtitles use the library's one-call decode, so own decoders and closed decoders get ENOSYS.
    if (!Open_ || Own_) return AVERROR(ENOSYS);
    int got = 0;
    int r = AvCodec.avcodec_decode_subtitle2(Context_.get(), Subtitle, &got, const_cast<AVPacket*>(Packet));
    GotSubtitle = got != 0;
    return r;
}

// The queue and drain state are cleared even when the decoder is closed, so the next packet starts
// fresh.
void TAvDecoder::Flush() {
    Pending_.clear();
    Draining_ = false;
    if (!Open_) return;
    if (Own_)
        Own_->Flush(Context_.get());
    else
        AvCodec.avcodec_flush_buffers(Context_.get());
}

int TAvDecoder::ConvertPicture(AVFrame* Source, AVFrame* Target, int Width, int Height) {
    // Frames without a size or pixel format are rejected before the target is touched.
    if (Source->width <= 0 || Source->height <= 0 || Source->format < 0) return AVERROR(EINVAL);
    const int w = Width > 0 ? Width : Source->width;
    const int h = Height > 0 ? Height : Source->height;
    // Target is released on both paths below, so it never keeps buffers from an earlier picture.
    AvUtil.av_frame_unref(Target);
    if (Source->format == AV_PIX_FMT_YUV420P && Source->width == w && Source->height == h) {
        // The frame is moved, not copied, so Source is left empty.
        AvUtil.av_frame_move_ref(Target, Source);
        return 0;
    }
    // sws_getCachedContext reuses Scaler_ while sizes and formats match and rebuilds it otherwise.
    Scaler_ = AvCodec.sws_getCachedContext(Scaler_, Source->width, Source->height,
                                           static_cast<AVPixelFormat>(Source->format), w, h, AV_PIX_FMT_YUV420P,
                                           SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!Scaler_) return AVERROR(EINVAL);
    Target->format = AV_PIX_FMT_YUV420P;
    Target->width = w;
    Target->height = h;
    int r = AvUtil.av_frame_get_buffer(Target, 0);
    if (r < 0) return r;
    r = AvCodec.sws_scale(Scaler_, Source->data, Source->linesize, 0, Source->height, Target->data,
                          Target->linesize);
    // sws_scale returns the number of rows written, so zero or less means no output and Target is
    // released.
    if (r <= 0) {
        AvUtil.av_frame_unref(Target);
        return AVERROR(EINVAL);
    }
    // Timestamps and other properties are copied only once the pixels are in place.
    AvUtil.av_frame_copy_props(Target, Source);
    return 0;
}

int TAvDecoder::ConvertSamples(const AVFrame* Source, std::vector<std::uint8_t>& Samples) {
    const int n = Source->nb_samples;
    // Frames without samples append nothing and return 0.
    if (n <= 0) return 0;
    int channels = Source->ch_layout.nb_channels > 0 ? Source->ch_layout.nb_channels : Context_->ch_layout.nb_channels;
    if (channels <= 0) return AVERROR(EINVAL);
    const size_t before = Samples.size();
    // Sixteen-bit interleaved output takes two bytes per channel sample, so 1024 samples in stereo
    // make 4096 bytes.
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(channels) * 2;
    if (Source->format == AV_SAMPLE_FMT_S16) {
        // Packed 16-bit input is copied straight from the first plane.
        Samples.insert(Samples.end(), Source->data[0], Source->data[0] + bytes);
        return static_cast<int>(bytes);
    }
    int rate = Source->sample_rate > 0 ? Source->sample_rate : Context_->sample_rate;
    // Input and output rates are equal, so this fallback rate only configures the resampler and
    // changes no timing.
    if (rate <= 0) rate = 48000;
    AVChannelLayout layout{};
    // An empty layout or one of unspecified order is replaced by the default layout for the
    // channel count.
    if (Source->ch_layout.nb_channels > 0 && Source->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        AvUtil.av_channel_layout_copy(&layout, &Source->ch_layout);
    else
        AvUtil.av_channel_layout_default(&layout, channels);
    // The resampler converts only the sample format; it is rebuilt when the format, rate or layout
    // changes. The cached layout is updated only after swr_init succeeds.
    if (!Resampler_ || ResamplerFormat_ != Source->format || ResamplerRate_ != rate ||
        AvUtil.av_channel_layout_compare(&layout, &ResamplerLayout_) != 0) {
        if (Resampler_) AvCodec.swr_free(&Resampler_);
        int r = AvCodec.swr_alloc_set_opts2(&Resampler_, &layout, AV_SAMPLE_FMT_S16, rate, &layout,
                                            static_cast<AVSampleFormat>(Source->format), rate, 0, nullptr);
        if (r >= 0) r = AvCodec.swr_init(Resampler_);
        if (r < 0) {
            if (Resampler_) AvCodec.swr_free(&Resampler_);
            AvUtil.av_channel_layout_uninit(&layout);
            return r;
        }
        AvUtil.av_channel_layout_uninit(&ResamplerLayout_);
        AvUtil.av_channel_layout_copy(&ResamplerLayout_, &layout);
        ResamplerFormat_ = Source->format;
        ResamplerRate_ = rate;
    }
    AvUtil.av_channel_layout_uninit(&layout);
    // The room covers samples the resampler may still hold, and is at least the frame's own count.
    int room = AvCodec.swr_get_out_samples(Resampler_, n);
    if (room < n) room = n;
    // Samples is grown to the upper bound, then trimmed below to the count actually converted.
    Samples.resize(before + static_cast<size_t>(room) * static_cast<size_t>(channels) * 2);
    // out is taken after the resize because resizing may move the buffer.
    std::uint8_t* out = Samples.data() + before;
    int got = AvCodec.swr_convert(Resampler_, &out, room, const_cast<const std::uint8_t**>(Source->extended_data), n);
    if (got < 0) {
        // On failure Samples is restored to its previous length.
        Samples.resize(before);
        return got;
    }
    Samples.resize(before + static_cast<size_t>(got) * static_cast<size_t>(channels) * 2);
    return static_cast<int>(Samples.size() - before);
}

}  // namespace orv
