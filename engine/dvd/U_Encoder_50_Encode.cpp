// The encode loop: the stream with the smallest running time goes next; a video
// turn writes the sub-picture units of the picture and then the picture, an audio
// turn one audio frame. Every packet goes with its placement record straight to the
// multiplexer; the run ends with the encoder drained and a sequence end code.
#include <algorithm>
#include <cstring>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_Encoder_50.h"

namespace orv {

namespace {

// The MPEG-2 sequence end start code, sent as a packet of its own after the last coded picture.
constexpr std::uint8_t SequenceEndCode[4] = {0x00, 0x00, 0x01, 0xB7};
// The multiplexer's 90 kHz clock; every packet timestamp written in this file is rescaled into it.
constexpr AVRational Ticks90k{1, 90000};
// Progress messages for the first 11 pictures (0 to 10) show only counts; from picture 11 on they
// add speed and time shares.
constexpr int FirstPicturesPlainProgress = 11;

// The picture type the encoder reports with the packet (1 is an I picture).
int PictureTypeOf(const AVPacket* P) {
    std::size_t Size = 0;
    const std::uint8_t* D = AvCodec.av_packet_get_side_data(P, AV_PKT_DATA_QUALITY_STATS, &Size);
    if (D && Size >= 5) return D[4];
    return (P->flags & AV_PKT_FLAG_KEY) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
}

double Seconds(std::chrono::steady_clock::duration D) { return std::chrono::duration<double>(D).count(); }

// Calls Close on leaving a scope, however it is left.
template <class F>
struct TScopeExit {
    F Close;
    ~TScopeExit() { Close(); }
};
template <class F>
TScopeExit(F) -> TScopeExit<F>;

}  // namespace

bool TFFMpeg_encoder::MuxPacket(AVPacket* Packet, const TMuxPacketInfo& Info) {
    // The placement record travels to the multiplexer in the packet's opaque pointer; it points at
    // the caller's Info, so it is valid only during the write and is cleared right after it.
    Packet->opaque = const_cast<TMuxPacketInfo*>(&Info);
    const int R = Output_->WritePacket(Packet);
    Packet->opaque = nullptr;
    return R >= 0;
}

bool TFFMpeg_encoder::Encode(std::uint16_t VobId) {
    std::string Msg;
    // The codec libraries are loaded on the first run only; a load failure ends the run before any
    // output is opened.
    if (!AvLibrariesLoaded() && !LoadAvLibraries(Msg)) {
        Log(EVT_ERROR, Msg);
        return false;
    }
    // PAL collections get rate 25 and NTSC 30, the two values SetVideoAttributes tells apart by
    // testing for 25.
    Collection_->SetFrameRate(Pal() ? 25 : 30);
    Stopped_ = Failed_ = false;
    // CloseOutput runs on every return below, including the early failures before the header is
    // written.
    TScopeExit Cleanup{[this] { CloseOutput(); }};
    if (!OpenOutput()) return false;

    VobId_ = NextVobId_ = VobId;
    CellId_ = NextCellId_ = 1;
    PictureCounter_ = 0;
    CodedPictures_ = 0;
    GopStart_ = 0;
    if (!PrepareStreams()) return false;
    if (Output_->WriteHeader() < 0) return false;  // the multiplexer logged why

    // The canvas is cleared to opaque black once per run, so each picture starts from whatever the
    // previous drawing left on it.
    Canvas_.SetSize(CanvasWidth(), CanvasHeight());
    Canvas_.Clear(0xFF000000u);
    if (OnStart) {
        const AVRational A = AvD2Q(Aspect_, 100);
        const AVRational R = FrameRate();
        OnStart(this, Width(), Height(), R.num, R.den, A.num, A.den);
    }

    RunStart_ = std::chrono::steady_clock::now();
    VideoTime_ = AudioTime_ = {};
    // Pictures and audio frames interleave by running time; the loop ends when FrameCount pictures
    // were sent, on a stop request or on the first failure.
    while (!Stopped_ && !Failed_ && PictureCounter_ < FrameCount_) {
        ReportProgress();
        TOutStream& S = *Streams_[static_cast<std::size_t>(ChooseStream())];
        // A video turn hands over the picture's sub-picture units before the picture itself; if
        // they fail, the picture is not encoded.
        const bool Ok = S.Kind == TKind::Audio ? WriteAudioFrame(S) : WriteSubpictures() && WriteVideoPicture(S);
        if (!Ok) Failed_ = true;
    }

    // Drain the encoders; the video ends with the sequence end code.
    if (!Failed_) {
        // Draining also runs after a stop request, so the pictures already sent still reach the
        // file; any drain failure ends the loop at once.
        for (auto& S : Streams_) {
            if (S->Kind == TKind::Audio && !EncodeAudio(*S, nullptr)) Failed_ = true;
            // Without a picture there is no sequence to end.
            if (S->Kind == TKind::Video &&
                !(EncodeVideo(*S, nullptr) && (CodedPictures_ == 0 || WriteSequenceEnd(*S))))
                Failed_ = true;
            if (Failed_) break;
        }
    }
    // The trailer is written even after a stop or failure, and a failing trailer fails the run
    // too.
    if (Output_->WriteTrailer() < 0) Failed_ = true;
    // A stopped run reports false even though its output was completed.
    return !Stopped_ && !Failed_;
}

bool TFFMpeg_encoder::PrepareStreams() {
    for (std::size_t i = 0; i < Streams_.size(); ++i) {
        TOutStream& S = *Streams_[i];
        // Sub-picture streams carry prebuilt units and have no codec to open.
        if (S.Kind == TKind::Subpicture) continue;
        const AVCodecID Id = S.Kind == TKind::Video ? AV_CODEC_ID_MPEG2VIDEO : AudioCodec_;
        const AVCodec* Codec = AvCodec.avcodec_find_encoder(Id);
        if (!Codec || !S.Codec) {
            LogFmt(EVT_ERROR, "No encoder for output stream #%d (%s)", static_cast<int>(i),
                   std::string(AvCodec.avcodec_get_name(Id)));
            return false;
        }
        // The codec is opened before its parameters are copied to the stream, so the stream
        // receives values the open sets, such as the audio frame size.
        const int R = AvCodec.avcodec_open2(S.Codec.get(), Codec, nullptr);
        if (R < 0) {
            LogFmt(EVT_ERROR, "The encoder of output stream #%d (%s) cannot be opened: %s", static_cast<int>(i),
                   std::string(Codec->name), AvErrorText(R));
            return false;
        }
        if (AvCodec.avcodec_parameters_from_context(S.Stream->codecpar, S.Codec.get()) < 0) {
            LogFmt(EVT_ERROR, "Output stream #%d can't be allocated", static_cast<int>(i));
            return false;
        }
        if (!(S.Kind == TKind::Video ? PrepareVideo(S) : PrepareAudio(S))) return false;
    }
    return true;
}

bool TFFMpeg_encoder::PrepareVideo(TOutStream& S) {
    const AVCodecContext* C = S.Codec.get();
    // One frame is allocated per run and reused for every picture; ConvertCanvas makes it writable
    // before each reuse.
    Picture_ = MakeAvFrame();
    Picture_->format = AV_PIX_FMT_YUV420P;
    Picture_->width = C->width;
    Picture_->height = C->height;
    if (AvUtil.av_frame_get_buffer(Picture_.get(), 0) < 0) {
        LogFmt(EVT_ERROR, "Cannot allocate YUV420P picture of size (%dx%d)", C->width, C->height);
        return false;
    }
    S.Time = 0;
    return true;
}

bool TFFMpeg_encoder::PrepareAudio(TOutStream& S) {
    AVCodecContext* C = S.Codec.get();
    // Audio is generated in chunks of exactly frame_size samples, so an encoder without a fixed
    // frame size cannot be fed.
    if (C->frame_size <= 0) {
        LogFmt(EVT_ERROR, "Audio stream #%d: the encoder has no fixed frame size", S.Number + 1);
        return false;
    }
    S.Time = 0;
    S.SentTimes.clear();
    // A codec taking 16-bit interleaved samples gets them copied directly; otherwise a converter
    // changes only the sample format, keeping rate and layout.
    if (C->sample_fmt == AV_SAMPLE_FMT_S16) return true;
    int R = AvCodec.swr_alloc_set_opts2(&S.Converter, &C->ch_layout, C->sample_fmt, C->sample_rate, &C->ch_layout,
                                        AV_SAMPLE_FMT_S16, C->sample_rate, 0, nullptr);
    if (R >= 0) R = AvCodec.swr_init(S.Converter);
    if (R < 0) {
        LogFmt(EVT_ERROR, "Audio stream #%d: 16-bit samples cannot be converted for the encoder (%s)", S.Number + 1,
               AvErrorText(R));
        return false;
    }
    return true;
}

int TFFMpeg_encoder::ChooseStream() const {
    int Best = -1;
    for (std::size_t i = 0; i < Streams_.size(); ++i) {
        const TOutStream& S = *Streams_[i];
        if (S.Kind == TKind::Subpicture) continue;
        if (Best < 0) {
            Best = static_cast<int>(i);
            continue;
        }
        const TOutStream& B = *Streams_[static_cast<std::size_t>(Best)];
        // The stream with the smallest running time wins, compared across time bases; ties keep
        // the earlier stream. For example, with a 1/25 video and a 1/48000 audio time base, video
        // at 2 (80 ms) loses to audio at 3456 (72 ms).
        if (AvUtil.av_compare_ts(S.Time, S.Codec->time_base, B.Time, B.Codec->time_base) < 0)
            Best = static_cast<int>(i);
    }
    return Best;
}

void TFFMpeg_encoder::ReportProgress() {
    if (!OnProgress) return;
    // Scaled to 0-65536 in 64-bit arithmetic: picture 50 of 200 gives 16384.
    const int Progress =
        FrameCount_ > 0 ? static_cast<int>(static_cast<std::int64_t>(PictureCounter_) * 65536 / FrameCount_) : 0;
    std::string Msg;
    if (PictureCounter_ < FirstPicturesPlainProgress) {
        // The picture number is shown 1-based: the first message reads "encoding frame 1 / N".
        Msg = Format("encoding frame %d / %d", {PictureCounter_ + 1, FrameCount_});
    } else {
        const double Elapsed = Seconds(std::chrono::steady_clock::now() - RunStart_);
        const double Fps = Elapsed > 0 ? PictureCounter_ / Elapsed : 0.0;
        // The video and audio shares count only the time spent inside the drawing and audio
        // events, as percentages of wall time since the loop began.
        const double Video = Elapsed > 0 ? Seconds(VideoTime_) * 100.0 / Elapsed : 0.0;
        const double Audio = Elapsed > 0 ? Seconds(AudioTime_) * 100.0 / Elapsed : 0.0;
        Msg = Format("encoding frame %d / %d - Fps %.2f - build time video %2.2f%%, audio %2.2f%%",
                     {PictureCounter_ + 1, FrameCount_, Fps, Video, Audio});
    }
    OnProgress(this, Progress, Msg);
}

// ---- video ----

bool TFFMpeg_encoder::ConvertCanvas(TOutStream& S) {
    AVFrame* F = Picture_.get();
    // The encoder may still hold the previous picture: never write into its buffer.
    if (AvUtil.av_frame_make_writable(F) < 0) {
        Log(EVT_ERROR, "Cannot allocate YUV420P picture");
        return false;
    }
    const AVCodecContext* C = S.Codec.get();
    // An empty canvas yields limited-range black: luma 16 and both chroma planes 128, the chroma
    // planes at half width and height.
    if (Canvas_.Empty()) {
        // Nothing drawn: black.
        for (int p = 0; p < 3; ++p) {
            const int H = p == 0 ? C->height : C->height / 2;
            const int W = p == 0 ? C->width : C->width / 2;
            for (int y = 0; y < H; ++y)
                std::memset(F->data[p] + static_cast<std::ptrdiff_t>(y) * F->linesize[p], p == 0 ? 16 : 128,
                            static_cast<std::size_t>(W));
        }
        return true;
    }
    // 0xAARRGGBB words in native order are the library's RGB32 (BGRA bytes on
    // little-endian machines); the alpha byte is not used.
    Scaler_ = AvCodec.sws_getCachedContext(Scaler_, Canvas_.Width(), Canvas_.Height(), AV_PIX_FMT_RGB32, C->width,
                                           C->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!Scaler_) {
        LogFmt(EVT_ERROR, "The %dx%d picture cannot be converted to %dx%d YUV 4:2:0", Canvas_.Width(), Canvas_.Height(),
               C->width, C->height);
        return false;
    }
    // One packed plane, 4 bytes per pixel with no row gap, matching the bitmap's layout.
    const std::uint8_t* Src[4] = {reinterpret_cast<const std::uint8_t*>(Canvas_.Bits()), nullptr, nullptr, nullptr};
    const int SrcStride[4] = {Canvas_.Width() * 4, 0, 0, 0};
    // The scaler returns the height of the output slice; zero or less means nothing was converted.
    if (AvCodec.sws_scale(Scaler_, Src, SrcStride, 0, Canvas_.Height(), F->data, F->linesize) <= 0) {
        LogFmt(EVT_ERROR, "The %dx%d picture cannot be converted to %dx%d YUV 4:2:0", Canvas_.Width(), Canvas_.Height(),
               C->width, C->height);
        return false;
    }
    return true;
}

bool TFFMpeg_encoder::WriteVideoPicture(TOutStream& S) {
    const AVRational Tb = S.Codec->time_base;
    if (OnDrawFrame) {
        const auto T0 = std::chrono::steady_clock::now();
        bool Stop = false;
        // The picture's start in microseconds: with a 1/25 time base, picture 25 is at 1,000,000.
        const std::int64_t TimeUs = AvUtil.av_rescale_q(PictureCounter_, Tb, AVRational{1, 1000000});
        OnDrawFrame(this, PictureCounter_, NextVobId_, NextCellId_, Canvas_, TimeUs, CanvasWidth(), CanvasHeight(),
                    Stop);
        // The picture that asked to stop is still converted and encoded; the loop ends after it.
        if (Stop) Stopped_ = true;
        VideoTime_ += std::chrono::steady_clock::now() - T0;
    }
    if (!ConvertCanvas(S)) return false;
    if (OnFrameReady) OnFrameReady(this, Picture_.get(), PictureCounter_);
    // pts counts pictures in the codec's time base; pict_type NONE leaves the choice of picture
    // type to the encoder.
    Picture_->pts = PictureCounter_;
    Picture_->pict_type = AV_PICTURE_TYPE_NONE;
    const bool Ok = EncodeVideo(S, Picture_.get());
    // The counter and the stream's running time advance even when encoding failed.
    ++PictureCounter_;
    S.Time = PictureCounter_;
    return Ok;
}

bool TFFMpeg_encoder::EncodeVideo(TOutStream& S, AVFrame* Frame) {
    AVCodecContext* C = S.Codec.get();
    const int Sent = AvCodec.avcodec_send_frame(C, Frame);
    // A null frame starts draining; AVERROR_EOF on that flush means the encoder was already
    // drained and is accepted.
    if (Sent < 0 && !(Frame == nullptr && Sent == AVERROR_EOF)) {
        LogFmt(EVT_ERROR, "The MPEG-2 encoder refused picture %d (%s)", PictureCounter_, AvErrorText(Sent));
        return false;
    }
    TAvPacketPtr P = MakeAvPacket();
    for (;;) {
        const int R = AvCodec.avcodec_receive_packet(C, P.get());
        // EAGAIN means the encoder needs more input and EOF that it is fully drained; both end
        // this call successfully.
        if (R == AVERROR(EAGAIN) || R == AVERROR_EOF) return true;
        if (R < 0) {
            LogFmt(EVT_ERROR, "The MPEG-2 encoder failed (%s)", AvErrorText(R));
            return false;
        }
        const bool Ok = WriteVideoPacket(S, P.get());
        // The packet is emptied after each write so the same packet can receive the next one.
        AvCodec.av_packet_unref(P.get());
        if (!Ok) return false;
    }
}

TMuxPacketInfo TFFMpeg_encoder::VideoInfo() const {
    TMuxPacketInfo I;
    I.Kind = MPK_VIDEO;
    // Video always goes as stream id 0xE0 with no user-operation restrictions.
    I.StreamId = 0xE0;
    I.VobId = VobId_;
    I.CellId = CellId_;
    I.UopCtl = 0;
    return I;
}

bool TFFMpeg_encoder::WriteVideoPacket(TOutStream& S, AVPacket* P) {
    const AVRational Tb = S.Codec->time_base;
    const int Type = PictureTypeOf(P);
    const bool Key = Type == AV_PICTURE_TYPE_I;
    const std::int64_t Coded = CodedPictures_;
    // DTS follows the count of pictures out of the encoder, one picture each: in PAL, coded
    // picture 12 has DTS 43200.
    const std::int64_t Dts = AvUtil.av_rescale_q(Coded, Tb, Ticks90k);
    const std::int64_t Duration = AvUtil.av_rescale_q(1, Tb, Ticks90k);
    // For an I picture: the time since the previous one.
    const std::int64_t GopTime = AvUtil.av_rescale_q(Coded - GopStart_, Tb, Ticks90k);
    if (Key) {
        GopStart_ = Coded;
        VobId_ = NextVobId_;
        CellId_ = NextCellId_;
    }
    const std::int64_t Display = P->pts != AV_NOPTS_VALUE ? P->pts : Coded;
    const std::int64_t TemporalRef = Display - GopStart_;
    // The picture is shown as far after its decoding as the encoder's own reordering
    // delays it.
    std::int64_t Pts;
    if (P->pts != AV_NOPTS_VALUE && P->dts != AV_NOPTS_VALUE && P->pts >= P->dts)
        Pts = Dts + AvUtil.av_rescale_q(P->pts - P->dts, Tb, Ticks90k);
    else
        Pts = Dts + AvUtil.av_rescale_q(TemporalRef + 1, Tb, Ticks90k);

    TMuxPacketInfo Info = VideoInfo();
    Info.PictureType = static_cast<std::uint8_t>(Type);
    // Only the low 8 bits of the temporal reference are passed on.
    Info.TemporalRef = static_cast<std::uint8_t>(TemporalRef & 0xFF);
    Info.GopTime = GopTime;

    // The codec's own timestamps are replaced by the computed 90 kHz ones.
    P->pts = Pts;
    P->dts = Dts;
    P->duration = Duration;
    P->stream_index = S.Stream->index;
    if (Key)
        P->flags |= AV_PKT_FLAG_KEY;
    else
        P->flags &= ~AV_PKT_FLAG_KEY;
    // The coded count rises before the multiplexer call, so a failed write still counts the
    // picture.
    ++CodedPictures_;
    return MuxPacket(P, Info);
}

bool TFFMpeg_encoder::WriteSequenceEnd(TOutStream& S) {
    TAvPacketPtr P = MakeAvPacket();
    // The constant bytes are lent to the packet without a buffer and detached after the write, so
    // the packet no longer refers to them when it is freed.
    P->data = const_cast<std::uint8_t*>(SequenceEndCode);
    P->size = sizeof SequenceEndCode;
    // The end code is timed right after the last picture: 250 PAL pictures give 900000.
    const std::int64_t T = AvUtil.av_rescale_q(CodedPictures_, S.Codec->time_base, Ticks90k);
    P->pts = T;
    P->dts = T;
    P->duration = 0;
    P->stream_index = S.Stream->index;
    TMuxPacketInfo Info = VideoInfo();
    // Picture type 0 marks this packet as carrying no picture.
    Info.PictureType = 0;
    const bool Ok = MuxPacket(P.get(), Info);
    P->data = nullptr;
    P->size = 0;
    return Ok;
}

// ---- sub-pictures ----

bool TFFMpeg_encoder::WriteSubpictures() {
    if (!OnGetSubpicture) return true;
    // The picture's start uses the standard's time base: NTSC picture 10 is at 30030.
    const std::int64_t Picture = AvUtil.av_rescale_q(PictureCounter_, TimeBase(), Ticks90k);
    for (auto& Sp : Streams_) {
        TOutStream& S = *Sp;
        if (S.Kind != TKind::Subpicture) continue;
        std::unique_ptr<TSPUH> Unit;
        TMenuPage* Page = nullptr;
        OnGetSubpicture(this, S.Number, PictureCounter_, Unit, Page);
        // An absent or empty unit means no packet for this stream at this picture.
        if (!Unit || Unit->Size() == 0 || !Unit->Bytes()) continue;
        TMuxPacketInfo Info;
        Info.Kind = MPK_SUBPICTURE;
        // Sub-picture stream n goes out with id 0x20 + n.
        Info.StreamId = static_cast<std::uint8_t>(0x20 + S.Number);
        Info.VobId = VobId_;
        Info.CellId = CellId_;
        Info.Page = Page;
        TAvPacketPtr P = MakeAvPacket();
        P->data = const_cast<std::uint8_t*>(Unit->Bytes());
        P->size = static_cast<int>(Unit->Size());
        // Units are shown one picture after the picture's start, the same offset audio packets
        // get.
        P->pts = Picture + FrameTicks();
        P->dts = P->pts;
        // The unit lasts to the end of the run: a unit at picture 100 of 250 in PAL lasts 150 ×
        // 3600 = 540000 ticks.
        P->duration = static_cast<std::int64_t>(FrameCount_ - PictureCounter_) * FrameTicks();
        P->stream_index = S.Stream->index;
        P->flags |= AV_PKT_FLAG_KEY;
        const bool Ok = MuxPacket(P.get(), Info);
        // The unit owns these bytes; the packet lets go of them before the unit is destroyed at
        // the end of this iteration.
        P->data = nullptr;
        P->size = 0;
        if (!Ok) return false;
    }
    return true;
}

// ---- audio ----

bool TFFMpeg_encoder::WriteAudioFrame(TOutStream& S) {
    AVCodecContext* C = S.Codec.get();
    const int Samples = C->frame_size;
    const int Channels = C->ch_layout.nb_channels;
    // The buffer starts zeroed, so samples the event leaves alone, or all of them without an
    // event, are silence; 1152 stereo samples give 4608 bytes.
    std::vector<std::int16_t> Buffer(static_cast<std::size_t>(Samples) * static_cast<std::size_t>(Channels), 0);
    if (OnAudioFrame) {
        const auto T0 = std::chrono::steady_clock::now();
        OnAudioFrame(this, S.Number, Buffer.data(), static_cast<int>(Buffer.size() * sizeof(std::int16_t)),
                     AvUtil.av_rescale_q(S.Time, C->time_base, AVRational{1, 1000000}));
        AudioTime_ += std::chrono::steady_clock::now() - T0;
    }
    TAvFramePtr F = MakeAvFrame();
    F->nb_samples = Samples;
    F->format = C->sample_fmt;
    F->sample_rate = C->sample_rate;
    if (AvUtil.av_channel_layout_copy(&F->ch_layout, &C->ch_layout) < 0 || AvUtil.av_frame_get_buffer(F.get(), 0) < 0) {
        LogFmt(EVT_ERROR, "Audio stream #%d: no memory for an audio frame", S.Number + 1);
        return false;
    }
    if (S.Converter) {
        const std::uint8_t* In[1] = {reinterpret_cast<const std::uint8_t*>(Buffer.data())};
        // The input is one interleaved 16-bit plane; the converter writes the frame's planes in
        // the codec's format.
        if (AvCodec.swr_convert(S.Converter, F->data, Samples, In, Samples) < 0) {
            LogFmt(EVT_ERROR, "Audio stream #%d: the samples cannot be converted", S.Number + 1);
            return false;
        }
    } else {
        // The codec takes 16-bit interleaved samples, so the buffer goes unchanged into plane 0.
        std::memcpy(F->data[0], Buffer.data(), Buffer.size() * sizeof(std::int16_t));
    }
    F->pts = S.Time;
    // Each frame's start time is queued in send order, so packets leaving the encoder later can be
    // matched to their frames first in, first out; S.Time then moves on by one frame, e.g. 1152
    // samples.
    S.SentTimes.push_back(S.Time);
    S.Time += Samples;
    return EncodeAudio(S, F.get());
}

bool TFFMpeg_encoder::EncodeAudio(TOutStream& S, AVFrame* Frame) {
    AVCodecContext* C = S.Codec.get();
    const int Sent = AvCodec.avcodec_send_frame(C, Frame);
    if (Sent < 0 && !(Frame == nullptr && Sent == AVERROR_EOF)) {
        LogFmt(EVT_ERROR, "Audio stream #%d: the encoder refused a frame (%s)", S.Number + 1, AvErrorText(Sent));
        return false;
    }
    TAvPacketPtr P = MakeAvPacket();
    for (;;) {
        const int R = AvCodec.avcodec_receive_packet(C, P.get());
        if (R == AVERROR(EAGAIN) || R == AVERROR_EOF) return true;
        if (R < 0) {
            LogFmt(EVT_ERROR, "Audio stream #%d: the encoder failed (%s)", S.Number + 1, AvErrorText(R));
            return false;
        }
        // The packet carries the time of the frame it came from.
        std::int64_t Time = P->pts != AV_NOPTS_VALUE ? P->pts : S.Time;
        // A queued time takes precedence over the codec's pts; the codec's pts, or else S.Time, is
        // used only when the queue is empty.
        if (!S.SentTimes.empty()) {
            Time = S.SentTimes.front();
            S.SentTimes.pop_front();
        }
        TMuxPacketInfo Info;
        Info.Kind = MPK_AUDIO;
        // Audio stream n goes out with id 0x80 + n.
        Info.StreamId = static_cast<std::uint8_t>(0x80 + S.Number);
        Info.VobId = VobId_;
        Info.CellId = CellId_;
        // PTS is the frame start plus one picture: a frame at sample 1152 at 48 kHz in PAL gets
        // 2160 + 3600 = 5760.
        P->pts = AvUtil.av_rescale_q(Time, C->time_base, Ticks90k) + FrameTicks();
        P->dts = P->pts;
        // The duration is one frame in 90 kHz ticks: 1152 samples at 48000 Hz give 2160.
        P->duration = AvUtil.av_rescale(C->frame_size, 90000, C->sample_rate);
        P->stream_index = S.Stream->index;
        const bool Ok = MuxPacket(P.get(), Info);
        AvCodec.av_packet_unref(P.get());
        if (!Ok) return false;
    }
}

}  // namespace orv
