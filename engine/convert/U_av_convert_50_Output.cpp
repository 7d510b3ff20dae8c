// Output setup: the "dvd_mux" output context of a title set, one output stream per
// title-set stream with its DVD encoder settings, and the byte writer into the VOB parts.
#include <cstring>

#include "engine/base/U_Round.h"
#include "engine/convert/U_av_convert_50.h"
#include "engine/convert/U_av_convert_50_EncoderOptions.h"
#include "engine/dvd/U_DVDMux_50_Format.h"

namespace orv {

namespace {

// The result is an empty string when there is no stream, no metadata, no "language" entry or no
// value in it.
std::string LanguageOf(const AVStream* S) {
    if (!S || !S->metadata) return "";
    const AVDictionaryEntry* E = AvUtil.av_dict_get(S->metadata, "language", nullptr, 0);
    return E && E->value ? E->value : "";
}

// An empty language leaves the output stream's metadata untouched.
void SetLanguage(AVStream* Out, const std::string& Language) {
    if (!Language.empty()) AvUtil.av_dict_set(&Out->metadata, "language", Language.c_str(), 0);
}

// The first DTS frame of a stream, read through a second opening of its input so the
// title set's own reading is left untouched; its size in bytes, 0 when unknown.
int ProbeDtsFrameBytes(TAv_input_file& Input, int StreamIndex) {
    try {
        TAv_input_file Probe;
        Probe.SetFiles(Input.Files);
        if (!Probe.Open()) return 0;
        TAvPacketPtr P = MakeAvPacket();
        // At most 4000 packets are read, and the stream's first packet decides the size. If none
        // is found within that limit, or if opening or reading throws, the result is 0.
        for (int i = 0; i < 4000 && Probe.ReadPacket(P.get()); ++i)
            if (P->stream_index == StreamIndex) return DtsFrameBytes(P->data, P->size);
    } catch (const std::exception&) {
    }
    return 0;
}

}  // namespace

// This always returns true: a refused setting is only logged through Opt's callback and never
// stops the setup.
bool AvConverter::SetupVideoEncoder(AVCodecContext* C) {
    // Settings given by name are checked one by one; the library's refusals are logged.
    TEncoderOptions Opt([this](const std::string& Name, const std::string& Reason) {
        LogFmt(EVT_WARNING, "Video encoder option \"%s\" was not set: %s", Name, Reason);
    });
    // These wrappers drop the setters' results; Opt's callback already reports each refusal.
    const auto SetOpt = [&Opt](AVCodecContext* Ctx, const char* Name, std::int64_t Value) {
        Opt.SetInt(Ctx, Name, Value);
    };
    const auto SetOptText = [&Opt](AVCodecContext* Ctx, const char* Name, const char* Value) {
        Opt.SetText(Ctx, Name, Value);
    };
    const auto SetOptFloat = [&Opt](AVCodecContext* Ctx, const char* Name, double Value) {
        Opt.SetFloat(Ctx, Name, Value);
    };
    // The encoder's rate comes from ChooseEncoderFrameRate applied to the configured rate, so it
    // can differ from Options_.FrameRate/FrameRateBase.
    const TRational32 Rate = ChooseEncoderFrameRate({Options_.FrameRate, Options_.FrameRateBase});
    const double R = static_cast<double>(Rate.Num) / Rate.Den;
    C->codec_type = AVMEDIA_TYPE_VIDEO;
    C->codec_id = AV_CODEC_ID_MPEG2VIDEO;
    C->bit_rate = Options_.VideoBitRate;
    C->bit_rate_tolerance = static_cast<int>(Options_.VideoBitRateTolerance);
    // The time base is the inverse of the frame rate; a rate of 25/1, for example, gives ticks of
    // 1/25 s.
    C->time_base = {Rate.Den, Rate.Num};
    C->framerate = {Rate.Num, Rate.Den};
    C->width = Options_.FrameWidth;
    C->height = Options_.FrameHeight;
    const TRational32 Sar = SampleAspectFor(Options_.FrameAspect, C->width, C->height);
    C->sample_aspect_ratio = {Sar.Num, Sar.Den};
    C->pix_fmt = AV_PIX_FMT_YUV420P;
    C->gop_size = GopSizeFor(R);
    // With keyint_min equal to gop_size and strict_gop set below, every group of pictures has the
    // same fixed length.
    C->keyint_min = C->gop_size;
    SetOptText(C, "mpv_flags", "+strict_gop");
    SetOpt(C, "sc_threshold", Options_.SceneChangeThreshold);
    SetOpt(C, "mepre", Options_.PreMotionEstimation);
    if (Options_.BFrames > 0) {
        C->max_b_frames = Options_.BFrames;
        // A b_strategy of 0 keeps the number of B frames fixed at max_b_frames instead of letting
        // the encoder choose.
        SetOpt(C, "b_strategy", std::int64_t{0});
    }
    C->qmin = Options_.QMin;
    C->qmax = Options_.QMax;
    // The library's defaults for these differ from ours (its lmin is qmin 2): set them all.
    SetOpt(C, "lmin", Options_.LMin);
    SetOpt(C, "lmax", Options_.LMax);
    C->mb_lmin = Options_.MbLMin;
    C->mb_lmax = Options_.MbLMax;
    SetOptFloat(C, "qsquish", Options_.QSquish);
    C->max_qdiff = Options_.MaxQDiff;
    C->qblur = Options_.QBlur;
    C->qcompress = Options_.QCompress;
    SetOptText(C, "rc_eq", Options_.RcEq.c_str());
    C->workaround_bugs = Options_.Workaround;
    C->thread_count = Options_.Threads;
    C->thread_type = FF_THREAD_SLICE;  // rows of macroblocks in parallel; pictures stay in order
    C->rc_override_count = 0;
    C->rc_max_rate = Options_.RcMaxRate;
    C->rc_min_rate = Options_.RcMinRate;
    C->rc_buffer_size = Options_.RcBufferSize;
    // The buffer starts three quarters full; a buffer of 1,000,000 bits, for example, starts at
    // 750,000.
    C->rc_initial_buffer_occupancy = Options_.RcBufferSize * 3 / 4;
    SetOptFloat(C, "rc_buf_aggressivity", Options_.RcBufferAggressivity);
    SetOptFloat(C, "rc_init_cplx", Options_.RcInitialComplexity);
    C->i_quant_factor = Options_.IQuantFactor;
    C->i_quant_offset = Options_.IQuantOffset;
    C->b_quant_factor = Options_.BQuantFactor;
    C->b_quant_offset = Options_.BQuantOffset;
    // Both of these names are on the removed list, so the two calls return true without touching
    // the context.
    SetOpt(C, "ibias", Options_.IntraQuantBias);
    SetOpt(C, "pbias", Options_.InterQuantBias);
    // For example, a precision of 10 bits is stored as 2.
    C->intra_dc_precision = Options_.IntraDcPrecision - 8;  // 8 bits is 0 to the library
    C->strict_std_compliance = Options_.Strictness;
    SetOpt(C, "error_rate", Options_.ErrorRate);
    C->me_range = Options_.MotionRange;
    SetOpt(C, "mepc", Options_.MotionPenaltyCompensation);
    SetOpt(C, "skip_threshold", Options_.FrameSkipThreshold);
    SetOpt(C, "skip_factor", Options_.FrameSkipFactor);
    SetOpt(C, "skip_exp", Options_.FrameSkipExponent);
    // Method 5 of the old numbering is EPZS, the library's second method now.
    SetOptText(C, "motion_est", Options_.MotionMethod == 5 ? "epzs" : (Options_.MotionMethod <= 1 ? "zero" : "xone"));
    return true;
}

// One output stream is added for each title-set stream, in the same order, with a 90 kHz time
// base. The input's media kind picks encoding, copying or discarding. False is returned only when
// the stream or the video encoder cannot be allocated.
bool AvConverter::AddOutputStream(TAV_Input_Stream& S) {
    AVFormatContext* Ctx = Output_->Context();
    AVStream* Out = AvFormat.avformat_new_stream(Ctx, nullptr);
    if (!Out) {
        LogFmt(EVT_ERROR, "Output stream can't be allocated");
        return false;
    }
    Out->time_base = {1, 90000};
    auto O = std::make_unique<TAVOutputStream>();
    O->Index = Out->index;
    O->MuxIndex = Out->index;
    O->Stream = Out;
    O->InputStream = &S;
    AVStream* In = S.Stream;
    // Without an input stream or its parameters the kind is unknown, and the stream takes the
    // discard branch below.
    const AVCodecParameters* Par = In ? In->codecpar : nullptr;
    const AVMediaType Kind = Par ? Par->codec_type : AVMEDIA_TYPE_UNKNOWN;

    switch (Kind) {
        case AVMEDIA_TYPE_VIDEO: {
            S.Discard = false;
            if (In) In->discard = AVDISCARD_DEFAULT;
            const AVCodec* Codec = AvCodec.avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
            if (!Codec) {
                LogFmt(EVT_ERROR, "Output video stream can't be encoded");
                return false;
            }
            O->Encoder.reset(AvCodec.avcodec_alloc_context3(Codec));
            if (!O->Encoder) {
                LogFmt(EVT_ERROR, "Output video stream can't be encoded");
                return false;
            }
            SetupVideoEncoder(O->Encoder.get());
            Out->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            Out->codecpar->codec_id = AV_CODEC_ID_MPEG2VIDEO;
            break;
        }
        case AVMEDIA_TYPE_AUDIO: {
            SetLanguage(Out, LanguageOf(In));
            // Par is non-null here because the kind can only be audio when parameters exist.
            const int Channels = Par->ch_layout.nb_channels;
            bool Copy = false;
            // Only AC-3 and DTS can be copied, and only when they pass the legality checks; every
            // other audio codec is re-encoded as AC-3.
            if (Par->codec_id == AV_CODEC_ID_AC3) {
                Copy = Ac3CopyLegal(Par->sample_rate, Par->bit_rate, Channels);
                if (!Copy)
                    LogFmt(EVT_INFO, "Audio stream #%d (AC-3, %d Hz, %d kbit/s, %d channels) is not DVD compliant and will be re-encoded",
                           O->Index, Par->sample_rate, static_cast<std::int64_t>(Par->bit_rate / 1000), Channels);
            } else if (Par->codec_id == AV_CODEC_ID_DTS) {
                // Without an input file the frame size stays 0, which is what DtsCopyLegal
                // receives.
                const int Bytes =
                    S.InputFile ? ProbeDtsFrameBytes(*S.InputFile, In->index) : 0;
                Copy = DtsCopyLegal(Par->sample_rate, Channels, Bytes);
                if (!Copy)
                    LogFmt(EVT_INFO, "Audio stream #%d (DTS, %d Hz, %d channels, %d bytes a frame) is not DVD compliant and will be re-encoded",
                           O->Index, Par->sample_rate, Channels, Bytes);
            }
            Out->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
            // A copied stream takes the input's codec id and bit rate and gets no encoder.
            if (Copy) {
                O->Copy = true;
                Out->codecpar->codec_id = Par->codec_id;
                Out->codecpar->bit_rate = Par->bit_rate;
                break;
            }
            const AVCodec* Codec = AvCodec.avcodec_find_encoder(AV_CODEC_ID_AC3);
            O->Encoder.reset(Codec ? AvCodec.avcodec_alloc_context3(Codec) : nullptr);
            Out->codecpar->codec_id = AV_CODEC_ID_AC3;
            // A missing AC-3 encoder still adds the stream and returns true here; it is left for
            // the opening of the encoders.
            if (!O->Encoder) break;  // reported when the encoders are opened
            AVCodecContext* C = O->Encoder.get();
            // The channel count to encode can differ from the input's; above MaxDvdAudioChannels
            // the input is down-mixed, as the message below says.
            const int OutChannels = EncodedAudioChannels(Channels, Par->codec_id);
            if (Channels > MaxDvdAudioChannels)
                LogFmt(EVT_INFO, "Audio stream #%d has %d channels and is down-mixed to 5.1", O->Index, Channels);
            C->codec_type = AVMEDIA_TYPE_AUDIO;
            C->codec_id = AV_CODEC_ID_AC3;
            C->bit_rate = Ac3BitRateFor(OutChannels);
            AvUtil.av_channel_layout_default(&C->ch_layout, OutChannels);
            C->sample_rate = Options_.AudioSampleRate;
            C->sample_fmt = AV_SAMPLE_FMT_FLTP;
            // The time base counts samples; at 48000 Hz, for example, it is 1/48000.
            C->time_base = {1, C->sample_rate};
            C->thread_count = Options_.Threads;
            C->strict_std_compliance = Options_.Strictness;
            break;
        }
        case AVMEDIA_TYPE_SUBTITLE: {
            SetLanguage(Out, LanguageOf(In));
            Out->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
            Out->codecpar->codec_id = AV_CODEC_ID_DVD_SUBTITLE;
            // DVD subtitles pass through unchanged and need no decoding; any other subtitle format
            // is encoded as DVD subtitles at the output frame size.
            if (Par->codec_id == AV_CODEC_ID_DVD_SUBTITLE) {
                O->Copy = true;
                S.DecodingNeeded = false;
                break;
            }
            const AVCodec* Codec = AvCodec.avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
            O->Encoder.reset(Codec ? AvCodec.avcodec_alloc_context3(Codec) : nullptr);
            if (O->Encoder) {
                O->Encoder->codec_type = AVMEDIA_TYPE_SUBTITLE;
                O->Encoder->time_base = {1, 90000};
                O->Encoder->width = Options_.FrameWidth;
                O->Encoder->height = Options_.FrameHeight;
            }
            break;
        }
        default:
            S.Discard = true;
            if (In) In->discard = AVDISCARD_ALL;
            // An unknown kind is declared as data so the muxer still has a type; the stream is
            // discarded on both sides.
            Out->codecpar->codec_type = Kind == AVMEDIA_TYPE_UNKNOWN ? AVMEDIA_TYPE_DATA : Kind;
            Out->discard = AVDISCARD_ALL;
            LogFmt(EVT_WARNING, "Unknown input Stream #%d - Will be discarded", O->Index);
            break;
    }
    // Streams are appended in creation order, so their position matches the index the library gave
    // the stream.
    OutputStreams.push_back(std::move(O));
    return true;
}

void AvConverter::ReportSubtitleFilesLoaded(Tav_titleset& Ts) {
    for (int i = 0; i < Ts.SubtitleFiles.Count(); ++i) {
        const TAbstractSubtitleFile* F = Ts.SubtitleFiles.GetItem(i);
        if (!F) continue;
        int Entries = 0;
        // The entries of a file are summed over all of its MaxSubtitleFileStreams streams; null
        // items are skipped.
        for (int s = 0; s < MaxSubtitleFileStreams; ++s) Entries += F->GetFrameCount(s);
        LogFmt(EVT_INFO, "Ext. Subtitle file %s loaded - %d entries found", F->FirstFileName(), Entries);
    }
    // The total is logged only when at least one subtitle file exists.
    if (Ts.SubtitleFiles.Count() > 0)
        LogFmt(EVT_INFO, "External Subtitles: Total %d entries built", Ts.SubtitleFrames.Count());
}

// The order of steps matters here: any earlier output is closed, the context is created, subtitles
// are prepared, then streams are added, and the byte writer is attached before the mux parameters
// are set.
bool AvConverter::OpenOutput() {
    CloseOutput();
    Tav_titleset* Ts = CurrentTitleset;
    if (!Ts) return false;
    if (Options_.OutputFormat.empty()) {
        LogFmt(EVT_ERROR, "Output format unknown");
        return false;
    }
    Output_ = TAvOutput::Create(Options_.OutputFormat);
    if (!Output_) {
        LogFmt(EVT_ERROR, "Encoder engine can't be allocated");
        return false;
    }

    // Reading, laying out and drawing subtitles stop when the run is aborted; a text frame
    // that the next one replaces before a picture is not drawn at all.
    Ts->SubtitleFrames.SetAbortCheck([this] { return Aborting(); });
    // The picture period is set before preparation so it can use it.
    Ts->SubtitleFrames.SetPicturePeriod(VideoPeriodTicks());
    const bool SubtitlesReady = Ts->PrepareSubtitleStreams(IsPal);
    // An abort while the subtitles were prepared ends the run here, without a false report.
    if (Aborting()) return false;
    if (!SubtitlesReady) {
        LogFmt(EVT_ERROR, "Subtitle preparation failed, Some files may be missing/corrupted.");
        return false;
    }
    ReportSubtitleFilesLoaded(*Ts);

    // Streams left from a previous title set are removed before new ones are added.
    OutputStreams.clear();
    for (int i = 0; i < Ts->Streams.Count(); ++i)
        if (!AddOutputStream(Ts->Streams[i])) return false;

    AVFormatContext* Ctx = Output_->Context();
    Ctx->packet_size = static_cast<unsigned>(Options_.PacketSize);
    // MuxMaxDelay is in seconds and max_delay in microseconds; 0.7 s, for example, becomes 700000.
    Ctx->max_delay = static_cast<int>(RoundHalfEven(1000000.0 * Options_.MuxMaxDelay));
    Ctx->duration = 0;  // the encode loop gives the expected duration

    // The byte writer over the title set's VOB parts.
    try {
        // Any exception from opening the VOB parts or building the writer is logged, and the
        // output is left unopened.
        OutputStream_ = OutputFiles.OpenRWStream();
        OutputWriter_ = std::make_unique<TAvStreamIO>(*OutputStream_, true, AvOutputBufferSize);
    } catch (const std::exception& E) {
        LogFmt(EVT_ERROR, "%s", E.what());
        return false;
    }
    Ctx->pb = OutputWriter_->Context();
    Ctx->pb->max_packet_size = AvOutputBufferSize;
    // The context's name is the first VOB part, cut to 1024 characters, or empty when there are no
    // parts.
    const std::string First = OutputFiles.Count() > 0 ? OutputFiles.GetItem(0).FileName : std::string();
    // Any earlier name is freed before the new copy replaces it.
    AvUtil.av_freep(&Ctx->url);
    Ctx->url = AvUtil.av_strdup(First.substr(0, 1024).c_str());

    TDvdMuxParameters P;
    P.TvStandard = StandardName_;
    P.Collection = Ts->VobuCollection.get();
    P.OnLog = OnLog;
    P.Folder = OutputFiles.Folder();
    // A refusal is both logged and thrown, unlike the earlier failures, which return false.
    if (DvdMuxSetParameters(*Output_, P) < 0) {
        LogFmt(EVT_ERROR, "%s: Invalid encoding parameters", First);
        throw std::runtime_error(Format("%s: Invalid encoding parameters", {First}));
    }
    return true;
}

void AvConverter::CloseOutput() {
    // The context is detached from the writer first, and the writer is destroyed before the stream
    // it was built on, so nothing is left pointing at freed objects.
    if (Output_ && Output_->Context()) Output_->Context()->pb = nullptr;
    OutputWriter_.reset();
    OutputStream_.reset();
    Output_.reset();
}

}  // namespace orv
