// Output setup of the encoder: the "dvd_mux" output over the file set, its video,
// audio and sub-picture streams, and the MPEG-2 settings as the codec library names
// them now.
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_DVDMux_50_Format.h"
#include "engine/dvd/U_Encoder_50.h"

namespace orv {

namespace {

// Bytes per packet, stored in the mux context's packet_size by OpenOutput.
constexpr int MuxPacketSize = 2048;
// In microseconds, since it goes into AVFormatContext::max_delay: 500000 is half a second.
constexpr int MuxMaxDelayUs = 500000;

// Six decimals through Format, so 1.0 becomes "1.000000", the text form SetOption passes for a
// floating-point option.
std::string FloatText(double V) { return Format("%.6f", {V}); }

// True the first time in this process that the codec library's lack of option Name is told:
// a fact about the loaded library, the same for every encoder and every run.
bool FirstToldMissing(const char* Name) {
    // Function-local statics are built once and shared by every caller in every thread; the mutex
    // guards the set.
    static std::mutex M;
    static std::set<std::string> Told;
    std::lock_guard<std::mutex> L(M);
    // std::set::insert reports second == false when the name is already there, so only the first
    // call for each name returns true.
    return Told.insert(Name).second;
}

}  // namespace

// Sets one option by its text value, searching the codec context and its child objects, where the
// encoder's private options live. An unknown option is logged once per process at debug level and
// keeps the library default. Any other negative result is logged as a warning on every call.
// Nothing is returned, so setup goes on either way.
void TFFMpeg_encoder::SetOption(AVCodecContext* C, const char* Name, const std::string& Value) {
    const int R = AvUtil.av_opt_set(C, Name, Value.c_str(), AV_OPT_SEARCH_CHILDREN);
    if (R == AVERROR_OPTION_NOT_FOUND) {
        if (FirstToldMissing(Name))
            LogFmt(EVT_DEBUG, "MPEG-2 encoder: the codec library has no option \"%s\"; its own default stays",
                   std::string(Name));
    } else if (R < 0) {
        LogFmt(EVT_WARNING, "MPEG-2 encoder: option \"%s\" = %s refused (%s)", std::string(Name), Value, AvErrorText(R));
    }
}

// Fills a freshly allocated MPEG-2 codec context. Public fields are set first, then the private
// options through SetOption. It is called only from AddVideoStream, and only when a context was
// allocated.
void TFFMpeg_encoder::SetupVideoCodec(AVCodecContext* C) {
    // The total rate limit minus every audio stream's rate; it bounds both the peak rate and the
    // tolerance below.
    const std::int64_t Max = MaxBitRate();
    C->codec_type = AVMEDIA_TYPE_VIDEO;
    C->codec_id = AV_CODEC_ID_MPEG2VIDEO;
    C->width = Width();
    C->height = Height();
    C->time_base = TimeBase();
    C->framerate = FrameRate();
    C->pix_fmt = AV_PIX_FMT_YUV420P;
    // Sample aspect = display aspect × height / width. For an aspect of 4/3 at 720x576 that is 576
    // × 1.3333 / 720 ≈ 1.0667, which AvD2Q turns into a fraction with terms at most 255 (16/15).
    C->sample_aspect_ratio = AvD2Q(static_cast<double>(Height()) * Aspect_ / Width(), 255);
    C->gop_size = GopSize();
    // Intra-only output gets no B-frames; otherwise up to two between reference pictures.
    C->max_b_frames = IntraOnly ? 0 : 2;
    // The requested rate, clipped to MaxBitRate.
    C->bit_rate = EffectiveBitRate();
    C->bit_rate_tolerance = static_cast<int>(Max);
    C->rc_max_rate = Max;
    C->rc_min_rate = 0;
    C->rc_buffer_size = RcBufferSize;
    // The buffer starts three-quarters full, by integer division: a 1,000,000-bit buffer starts at
    // 750,000.
    C->rc_initial_buffer_occupancy = RcBufferSize * 3 / 4;
    C->qmin = 1;
    C->qmax = 31;
    C->max_qdiff = 3;
    // FF_QP2LAMBDA moves a quantizer onto the lambda scale, so macroblock lambdas keep to the same
    // 1..31 range as qmin and qmax.
    C->mb_lmin = 1 * FF_QP2LAMBDA;
    C->mb_lmax = 31 * FF_QP2LAMBDA;
    C->qcompress = 0.5f;
    C->qblur = 0.5f;
    C->i_quant_factor = -0.8f;
    C->i_quant_offset = 0.0f;
    C->b_quant_factor = 1.25f;
    C->b_quant_offset = 1.25f;
    C->strict_std_compliance = FF_COMPLIANCE_NORMAL;
    C->thread_count = 1;  // one thread: the same pictures every run
    if (ClosedGop) C->flags |= AV_CODEC_FLAG_CLOSED_GOP;

    // Settings that are private options of the MPEG-2 encoder now.
    if (!IntraOnly) SetOption(C, "b_strategy", "0");
    SetOption(C, "mpv_flags", "+strict_gop");
    // 999999 is the library's marker for its own default bias.
    SetOption(C, "ibias", "999999");
    SetOption(C, "pbias", "999999");
    // The same lambda bounds as mb_lmin and mb_lmax, given again as decimal text to the private
    // options.
    SetOption(C, "lmin", std::to_string(1 * FF_QP2LAMBDA));
    SetOption(C, "lmax", std::to_string(31 * FF_QP2LAMBDA));
    SetOption(C, "rc_eq", "tex^qComp");
    SetOption(C, "rc_buf_aggressivity", FloatText(1.0));
    // Method 5 of the old numbering, EPZS.
    SetOption(C, "motion_est", "epzs");
    // The library refuses scene-change detection with closed GOPs.
    if (ClosedGop) SetOption(C, "sc_threshold", "1000000000");
}

// Adds the video stream to the output context and, when an MPEG-2 encoder is found, a codec
// context for it. A missing encoder is not treated as failure: the stream is still added, without
// a codec context, and SetupVideoCodec is skipped. Only a missing stream, or a found encoder whose
// context could not be allocated, returns false.
bool TFFMpeg_encoder::AddVideoStream() {
    AVFormatContext* Ctx = Output_->Context();
    AVStream* St = AvFormat.avformat_new_stream(Ctx, nullptr);
    const AVCodec* Codec = AvCodec.avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    auto S = std::make_unique<TOutStream>();
    S->Kind = TKind::Video;
    S->Stream = St;
    if (St && Codec) S->Codec.reset(AvCodec.avcodec_alloc_context3(Codec));
    if (!St || (Codec && !S->Codec)) {
        Log(EVT_ERROR, "Could not alloc video stream");
        return false;
    }
    // 90 kHz ticks.
    St->time_base = {1, 90000};
    St->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    St->codecpar->codec_id = AV_CODEC_ID_MPEG2VIDEO;
    St->codecpar->width = Width();
    St->codecpar->height = Height();
    if (S->Codec) SetupVideoCodec(S->Codec.get());
    // Video_ is a non-owning pointer into Streams_; CloseOutput clears both together.
    Video_ = S.get();
    Streams_.push_back(std::move(S));
    return true;
}

// Same pattern as the video stream, for the 0-based audio stream Number; the error message counts
// from 1.
bool TFFMpeg_encoder::AddAudioStream(int Number) {
    AVFormatContext* Ctx = Output_->Context();
    AVStream* St = AvFormat.avformat_new_stream(Ctx, nullptr);
    const AVCodec* Codec = AvCodec.avcodec_find_encoder(AudioCodec_);
    auto S = std::make_unique<TOutStream>();
    S->Kind = TKind::Audio;
    S->Number = Number;
    S->Stream = St;
    if (St && Codec) S->Codec.reset(AvCodec.avcodec_alloc_context3(Codec));
    if (!St || (Codec && !S->Codec)) {
        LogFmt(EVT_ERROR, "Could not create audio stream #%d", Number + 1);
        return false;
    }
    St->time_base = {1, 90000};
    St->id = Number;  // the DVD audio stream number
    St->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    St->codecpar->codec_id = AudioCodec_;
    St->codecpar->bit_rate = AudioBitRate_;
    St->codecpar->sample_rate = AudioSampleRate_;
    // The default channel layout for AudioChannels_ channels, set alike on the stream and on the
    // codec context.
    AvUtil.av_channel_layout_default(&St->codecpar->ch_layout, AudioChannels_);
    if (AVCodecContext* C = S->Codec.get()) {
        C->codec_type = AVMEDIA_TYPE_AUDIO;
        C->codec_id = AudioCodec_;
        C->bit_rate = AudioBitRate_;
        C->sample_rate = AudioSampleRate_;
        AvUtil.av_channel_layout_default(&C->ch_layout, AudioChannels_);
        // One tick per audio sample.
        C->time_base = {1, AudioSampleRate_};
        C->thread_count = 1;
        C->strict_std_compliance = FF_COMPLIANCE_NORMAL;
        // 16-bit interleaved when the encoder takes it, else its first format.
        C->sample_fmt = AV_SAMPLE_FMT_S16;
        // An encoder may list no formats; then S16 stays.
        if (Codec->sample_fmts) {
            bool S16 = false;
            // The list ends at AV_SAMPLE_FMT_NONE.
            for (const AVSampleFormat* F = Codec->sample_fmts; *F != AV_SAMPLE_FMT_NONE; ++F) S16 |= *F == AV_SAMPLE_FMT_S16;
            if (!S16) C->sample_fmt = Codec->sample_fmts[0];
        }
    }
    Streams_.push_back(std::move(S));
    return true;
}

// Sub-picture streams get no encoder or codec context: codec id NONE, plus an optional language
// tag. Number is 0-based and is printed as is.
bool TFFMpeg_encoder::AddSubpictureStream(int Number) {
    AVFormatContext* Ctx = Output_->Context();
    AVStream* St = AvFormat.avformat_new_stream(Ctx, nullptr);
    if (!St) {
        LogFmt(EVT_ERROR, "Could not allocate stt stream #%d", Number);
        return false;
    }
    auto S = std::make_unique<TOutStream>();
    S->Kind = TKind::Subpicture;
    S->Number = Number;
    S->Stream = St;
    St->time_base = {1, 90000};
    St->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    St->codecpar->codec_id = AV_CODEC_ID_NONE;
    const std::string& Language = SubpictureLanguage(Number);
    // An empty language, which SubpictureLanguage also returns for out-of-range numbers, leaves
    // the metadata unset.
    if (!Language.empty()) AvUtil.av_dict_set(&St->metadata, "language", Language.c_str(), 0);
    Streams_.push_back(std::move(S));
    return true;
}

// The order is: drop earlier state, check the file set, create the "dvd_mux" output, add streams
// (video, then audio, then sub-pictures), set context fields, open the byte writer, and hand the
// mux its parameters. A false return can leave a partly built output; the next OpenOutput, or the
// destructor, clears it through CloseOutput.
bool TFFMpeg_encoder::OpenOutput() {
    // Re-opening starts from nothing, without streams left from an earlier run.
    CloseOutput();
    if (Files_.Count() == 0 || Files_.GetItem(0).FileName.empty()) {
        Log(EVT_ERROR, "Output file is not set");
        return false;
    }
    const std::string First = Files_.GetItem(0).FileName;
    Output_ = TAvOutput::Create("dvd_mux");
    if (!Output_) {
        Log(EVT_ERROR, "Output format \"dvd_mux\" is not available");
        return false;
    }

    if (!AddVideoStream()) return false;
    if (!AudioDisabled)
        for (int i = 0; i < AudioStreams_; ++i)
            if (!AddAudioStream(i)) return false;
    for (int i = 0; i < SubpictureStreams_; ++i)
        if (!AddSubpictureStream(i)) return false;
    if (Streams_.empty()) {
        Log(EVT_ERROR, "No audio or video streams available");
        return false;
    }

    AVFormatContext* Ctx = Output_->Context();
    Ctx->packet_size = MuxPacketSize;
    Ctx->max_delay = MuxMaxDelayUs;
    // Frame count times the time base, in microseconds.
    Ctx->duration = DurationUs();
    // Frees any url the context already holds before storing a copy of the first file name.
    AvUtil.av_freep(&Ctx->url);
    Ctx->url = AvUtil.av_strdup(First.c_str());
    // Opening the file stream or building the writer may throw; either case becomes a logged
    // false.
    try {
        OutputStream_ = Files_.OpenRWStream();
        Writer_ = std::make_unique<TAvStreamIO>(*OutputStream_, true, AvOutputBufferSize);
    } catch (const std::exception& E) {
        Log(EVT_ERROR, E.what());
        return false;
    }
    // The context writes through our writer; it does not own it (see CloseOutput).
    Ctx->pb = Writer_->Context();
    Ctx->pb->max_packet_size = AvOutputBufferSize;

    TDvdMuxParameters P;
    P.TvStandard = Standard_;
    P.Collection = Collection_;
    P.PageHighlight = OnPageHighlight;
    P.OnLog = OnLog;
    P.Folder = Files_.Folder();
    // A negative result means the mux rejected the parameters.
    if (DvdMuxSetParameters(*Output_, P) < 0) {
        LogFmt(EVT_ERROR, "%s: Invalid encoding parameters", First);
        return false;
    }
    return true;
}

// Tears down in dependency order: the scaler, the picture, then the streams, whose destructors
// free their converters. Next it detaches pb and destroys the output, then the writer, and last
// the file stream the writer wraps. Each step checks or resets its member, so repeated calls do
// nothing more.
void TFFMpeg_encoder::CloseOutput() {
    if (Scaler_) {
        AvCodec.sws_freeContext(Scaler_);
        Scaler_ = nullptr;
    }
    Picture_.reset();
    Video_ = nullptr;
    Streams_.clear();
    // The byte writer belongs to us, never to the output context.
    if (Output_ && Output_->Context()) Output_->Context()->pb = nullptr;
    // Output_ goes before Writer_, and Writer_ before the OutputStream_ it refers to.
    Output_.reset();
    Writer_.reset();
    OutputStream_.reset();
}

}  // namespace orv
