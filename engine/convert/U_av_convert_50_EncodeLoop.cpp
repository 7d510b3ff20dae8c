// The encode loop: pairs the title set's streams with their output streams, opens
// decoders and encoders, then reads the title set's packets in time order, removes
// large time gaps, decodes, keeps audio in sync with silence, encodes or copies, and
// hands every packet with its placement record to the multiplexer.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/convert/U_av_convert_50.h"
#include "engine/inputs/U_av_inputs_Rules.h"

namespace orv {

namespace {

// Reports a stream's media type from its codec parameters; a stream with no stream record or no
// parameters counts as unknown, and the callers treat unknown as data or an error.
AVMediaType KindOf(const TAV_Input_Stream& S) {
    return S.Stream && S.Stream->codecpar ? S.Stream->codecpar->codec_type : AVMEDIA_TYPE_UNKNOWN;
}

// The source's channel layout, a default one when the source names none.
void SourceLayout(const AVChannelLayout& In, int Channels, AVChannelLayout& Out) {
    // A layout is copied only when it names its channels. Otherwise the library's default for the
    // given count is built, and for two channels when the count is also zero or less, so the
    // resampler always gets a usable input layout.
    if (In.nb_channels > 0 && In.order != AV_CHANNEL_ORDER_UNSPEC)
        AvUtil.av_channel_layout_copy(&Out, &In);
    else
        AvUtil.av_channel_layout_default(&Out, Channels > 0 ? Channels : 2);
}

// The data pointers of Frame's samples from sample Skip on (planar or interleaved).
void SkipSamplesIn(const AVFrame* Frame, int Skip, std::array<std::uint8_t*, AV_NUM_DATA_POINTERS>& From) {
    // Step is the byte offset of sample Skip. Interleaved stereo 16-bit with Skip 10 gives 10*2*2
    // = 40 bytes in the single buffer. Planar float with Skip 10 gives 10*4 = 40 bytes into each
    // channel's own plane.
    const auto Format = static_cast<AVSampleFormat>(Frame->format);
    const int Bytes = AvUtil.av_get_bytes_per_sample(Format);
    const bool Planar = AvUtil.av_sample_fmt_is_planar(Format) != 0;
    const int Channels = Frame->ch_layout.nb_channels;
    const int Planes = Planar ? std::min(Channels, AV_NUM_DATA_POINTERS) : 1;
    const std::size_t Step = static_cast<std::size_t>(Skip) * static_cast<std::size_t>(Bytes) *
                             static_cast<std::size_t>(Planar ? 1 : Channels);
    for (int p = 0; p < Planes; ++p) From[static_cast<std::size_t>(p)] = Frame->extended_data[p] + Step;
}

// Queues Got converted samples of Out, less the ones still to be left out at the start.
bool QueueConverted(AVAudioFifo* Fifo, const AVFrame* Out, int Got, std::int64_t& SkipSamples) {
    // SkipSamples carries over between calls. With 100 still to skip and Got 1024, 100 are
    // dropped, 924 are queued and SkipSamples becomes 0. With Got 50, all 50 are dropped, 50
    // remain to skip, and the call still succeeds without writing.
    const int Skip = static_cast<int>(std::min<std::int64_t>(SkipSamples, Got));
    SkipSamples -= Skip;
    if (Got <= Skip) return true;
    std::array<std::uint8_t*, AV_NUM_DATA_POINTERS> From{};
    SkipSamplesIn(Out, Skip, From);
    return AvUtil.av_audio_fifo_write(Fifo, reinterpret_cast<void**>(From.data()), Got - Skip) >= Got - Skip;
}

// Converts InCount samples at In (none: what the resampler still holds back) into at most
// Room samples of the encoder's format and queues them as QueueConverted does.
bool ResampleToFifo(const AVCodecContext* C, SwrContext* Resampler, int Room, const std::uint8_t** In, int InCount,
                    AVAudioFifo* Fifo, std::int64_t& SkipSamples) {
    // Out is sized to Room so that swr_convert never produces more than the buffer holds. Passing
    // In null with InCount 0 makes the resampler hand out the samples it still buffers, which is
    // how FinishAudio flushes it.
    TAvFramePtr Out = MakeAvFrame();
    Out->format = C->sample_fmt;
    Out->nb_samples = Room;
    AvUtil.av_channel_layout_copy(&Out->ch_layout, &C->ch_layout);
    if (AvUtil.av_frame_get_buffer(Out.get(), 0) < 0) return false;
    const int Got = AvCodec.swr_convert(Resampler, Out->extended_data, Room, In, InCount);
    return Got >= 0 && QueueConverted(Fifo, Out.get(), Got, SkipSamples);
}

}  // namespace

// swr_free takes the pointer's address and clears the local copy. This deleter is what lets
// AudioResampler.reset() free the previous resampler when EncodeAudio builds a new one.
void TSwrDeleter::operator()(SwrContext* C) const { AvCodec.swr_free(&C); }
void TAudioFifoDeleter::operator()(AVAudioFifo* F) const { AvUtil.av_audio_fifo_free(F); }

// ResamplerInLayout is filled by av_channel_layout_copy, which may allocate for a custom channel
// order, so the layout is released with the stream.
TAVOutputStream::~TAVOutputStream() { AvUtil.av_channel_layout_uninit(&ResamplerInLayout); }

// The counters are per title set: EncodeTitleset calls this first, and ConvertTitlesets reads the
// duplicated and dropped frame counts after each title set.
void AvConverter::ResetCounters() {
    FramesDuplicated_ = FramesDropped_ = 0;
    VideoBytesWritten_ = 0;
    TotalVideoDuration_ = 0;
    PeakBitRate_ = 0;
    DiscontinuityNumber_ = 0;
    ReferenceGap_ = 0;
    LastSubpictureEnd_ = 0;
    MuxFailed_ = false;
    TitlesetStart_ = std::chrono::steady_clock::now();
}

// Builds the placement record the multiplexer reads for each packet: stream id, VOB id and the
// cell of the input's current chapter. A stream without an input file, or a chapter numbered 0
// once cast to a byte, falls back to cell 1.
TMuxPacketInfo AvConverter::InfoFor(const TAV_Input_Stream& S, E_MuxPacketKind Kind) const {
    TMuxPacketInfo I;
    I.Kind = Kind;
    I.StreamId = S.DvdStreamId;
    if (S.InputFile) {
        I.VobId = S.InputFile->VobId;
        const TUserChapter* C = S.InputFile->Chapters.Current();
        I.CellId = static_cast<std::uint8_t>(C ? C->Number : 1);
    }
    if (I.CellId == 0) I.CellId = 1;
    I.UopCtl = 0;
    return I;
}

// MuxFailed_ is sticky. Once one write fails, every later Mux returns false, the main loop in
// EncodeTitleset stops and DrainAudioFifo stops feeding the encoder.
bool AvConverter::Mux(AVPacket* Packet, const TMuxPacketInfo& Info) {
    if (MuxFailed_ || !Output_) return false;
    // The record travels in the packet's opaque pointer only for the length of WritePacket. It is
    // cleared afterwards because Info belongs to the caller and must not be reached through the
    // packet later.
    Packet->opaque = const_cast<TMuxPacketInfo*>(&Info);
    const int R = Output_->WritePacket(Packet);
    Packet->opaque = nullptr;
    if (R < 0) {
        // The multiplexer logged why; a lost packet is a failed title set, never a silent gap.
        MuxFailed_ = true;
        return false;
    }
    return true;
}

// ---- preparation ----

int AvConverter::PrepareAudio(TAVOutputStream& O, TAV_Input_Stream& S) {
    AVCodecContext* C = O.Encoder.get();
    const AVCodecParameters* Par = S.Stream->codecpar;
    // 65536 samples is only the first allocation. The queue holds samples in the encoder's format
    // and channel count, which is what makes each read in DrainAudioFifo a ready encoder frame.
    O.AudioFifo.reset(C ? AvUtil.av_audio_fifo_alloc(C->sample_fmt, C->ch_layout.nb_channels, 65536) : nullptr);
    if (!O.AudioFifo) {
        LogFmt(EVT_ERROR, "audio fifo can't be initialized");
        return ENC_NO_FIFO;
    }
    // Records whether the rates differ; a resampler is made below in either case, because format
    // and layout may still need conversion.
    O.AudioResample = Par->sample_rate != C->sample_rate;
    // The resampler is made again from the decoded frames' own format; this first one
    // tells whether the conversion is possible at all.
    AVChannelLayout In{};
    SourceLayout(Par->ch_layout, Par->ch_layout.nb_channels, In);
    SwrContext* Swr = nullptr;
    // A source without a sample rate is refused outright with EINVAL. A source format of -1 is
    // assumed to be signed 16-bit for this check.
    int R = Par->sample_rate > 0
                ? AvCodec.swr_alloc_set_opts2(&Swr, &C->ch_layout, C->sample_fmt, C->sample_rate, &In,
                                              Par->format >= 0 ? static_cast<AVSampleFormat>(Par->format)
                                                               : AV_SAMPLE_FMT_S16,
                                              Par->sample_rate, 0, nullptr)
                : AVERROR(EINVAL);
    if (R >= 0) R = AvCodec.swr_init(Swr);
    AvUtil.av_channel_layout_uninit(&In);
    if (R < 0) {
        if (Swr) AvCodec.swr_free(&Swr);
        LogFmt(EVT_ERROR,
               "Cannot resample input audio %d channels, %d kb/s to output audio %d channels, %d kb/s, discarding stream",
               Par->ch_layout.nb_channels, Par->sample_rate, C->ch_layout.nb_channels, C->sample_rate);
        // An audio stream that cannot be converted is dropped from both sides and the title set
        // still goes on, since ENC_OK is returned.
        S.Discard = true;
        O.Stream->discard = AVDISCARD_ALL;
        return ENC_OK;
    }
    // The check resampler is kept along with the rate, format and layout it was built for;
    // EncodeAudio compares each decoded frame against these three and only rebuilds when one
    // differs.
    O.AudioResampler.reset(Swr);
    O.ResamplerInRate = Par->sample_rate;
    O.ResamplerInFormat = Par->format;
    AvUtil.av_channel_layout_uninit(&O.ResamplerInLayout);
    SourceLayout(Par->ch_layout, Par->ch_layout.nb_channels, O.ResamplerInLayout);
    S.DecodingNeeded = true;
    O.EncodingNeeded = true;
    return ENC_OK;
}

int AvConverter::PrepareVideo(TAVOutputStream& O, TAV_Input_Stream& S) {
    TAv_input_file& In = *S.InputFile;
    AVCodecContext* C = O.Encoder.get();
    // Chapters are renumbered before the bands are computed, and InfoFor later takes cell ids from
    // this numbering.
    In.Chapters.Renumber();
    ComputeBands(C, In);
    C->bit_rate = Options_.VideoBitRate;
    C->bit_rate_tolerance = static_cast<int>(Options_.VideoBitRateTolerance);
    O.PictureWidth = C->width;
    O.PictureHeight = C->height;
    O.PictureFormat = C->pix_fmt;
    // The geometry of the picture as it is shown: upright.
    O.Rotation = In.Rotation;
    // A picture turned by 90 or 270 degrees swaps its sides: a 1920x1080 source with Rotation 90
    // reaches PrepareGeometry as 1080 wide and 1920 high.
    const bool Turned = In.Rotation % 180 != 0;
    if (!PrepareGeometry(O, Turned ? In.Height : In.Width, Turned ? In.Width : In.Height)) return ENC_NO_PICTURE;
    // Only bands are worth a line: a picture that is merely scaled has none.
    if ((O.Pad || O.Resample) && (O.PadLeft || O.PadTop || O.PadRight || O.PadBottom))
        LogFmt(EVT_INFO, "Padded source image : Left %d, Top %d, Right %d, Bottom %d", O.PadLeft, O.PadTop, O.PadRight,
               O.PadBottom);
    O.EncodingNeeded = true;
    S.DecodingNeeded = true;
    const TRational32 Rate = ChooseEncoderFrameRate({Options_.FrameRate, Options_.FrameRateBase});
    // The encoder's time base is the frame period. For 30000/1001 it is 1001/30000, and
    // FramePeriod_ becomes 1000000 / 29.97, about 33366.7 microseconds.
    C->time_base = {Rate.Den, Rate.Num};
    C->framerate = {Rate.Num, Rate.Den};
    const double R = static_cast<double>(Rate.Num) / Rate.Den;
    FramePeriod_ = 1000000.0 / R;
    // Pulldown flags when the coded rate is below the display rate.
    const double T = DisplayRate(IsPal);
    O.Pulldown.reset();
    O.SlotTolerance = SlotToleranceUs;
    // With pulldown the encoder codes fewer pictures than are shown, and the title set's VOBU
    // collection is flagged so the multiplexer can know. The output slot tolerance is then widened
    // from the frame period.
    if (StreamUsesPulldown(NoPulldown, IsPal, R)) {
        CurrentTitleset->VobuCollection->Pulldown = true;
        O.Pulldown = std::make_unique<TPulldown>(T, R);
        O.SlotTolerance = PulldownOutputSlotTolerance(FramePeriod_);
        LogFmt(EVT_INFO, "Video Stream #%d Pulldown : %.3f -> %.2f Fps", O.Index, R, T);
    } else {
        CurrentTitleset->VobuCollection->Pulldown = false;
        LogFmt(EVT_INFO, "Video Stream #%d framerate : %.2f Fps (source %.2f Fps), no pulldown", O.Index, T,
               static_cast<double>(Options_.FrameRate) / Options_.FrameRateBase);
    }
    // FrameTicks is one encoder frame in the output stream's time base; with a 1/90000 stream base
    // and a 1001/30000 frame it is 3003.
    O.FrameTicks = AvUtil.av_rescale_q(1, C->time_base, O.Stream->time_base);
    return ENC_OK;
}

int AvConverter::PrepareStreams(Tav_titleset& Ts) {
    for (auto& Op : OutputStreams) {
        TAVOutputStream& O = *Op;
        TAV_Input_Stream& S = *O.InputStream;
        const AVMediaType Kind = KindOf(S);
        const AVCodecParameters* Par = S.Stream ? S.Stream->codecpar : nullptr;
        // Only the stream the input file chose as its video stream is kept; any other video stream
        // of the same file is discarded.
        if (Kind == AVMEDIA_TYPE_VIDEO && S.InputFile && S.Stream->index != S.InputFile->VideoStream) {
            LogFmt(EVT_WARNING, "Discarding video stream #%d - I already have one video stream with bigger resolution",
                   O.Index);
            S.Discard = true;
        }
        if (Kind == AVMEDIA_TYPE_SUBTITLE && Par && Par->codec_id == AV_CODEC_ID_NONE) {
            LogFmt(EVT_WARNING, "Discarding subtitle stream #%d - I don't have a decoder for that format", O.Index);
            S.Discard = true;
        }
        // A discarded stream keeps its output stream with a media type, using data when unknown.
        // The output context has to keep one stream per OutputStreams entry, which EncodeTitleset
        // checks before anything is written.
        if (S.Discard || (S.Stream && S.Stream->discard == AVDISCARD_ALL)) {
            S.Discard = true;
            O.Stream->codecpar->codec_type = Kind == AVMEDIA_TYPE_UNKNOWN ? AVMEDIA_TYPE_DATA : Kind;
            O.Stream->discard = AVDISCARD_ALL;
            O.EncodingNeeded = false;
            continue;
        }
        if (O.Copy) {
            S.DecodingNeeded = false;
            O.EncodingNeeded = false;
            AVCodecParameters* P = O.Stream->codecpar;
            if (AvCodec.avcodec_parameters_copy(P, Par) < 0) {
                LogFmt(EVT_ERROR, "Output stream can't be allocated");
                return ENC_NO_BUFFER;
            }
            // The tag is zeroed so the output format chooses its own and the source container's
            // tag is not carried over.
            P->codec_tag = 0;
            continue;
        }
        int R = ENC_OK;
        switch (Kind) {
            case AVMEDIA_TYPE_AUDIO:
                if (!O.Encoder) {
                    LogFmt(EVT_ERROR, "Unsupported encoder for output stream #%d", O.Index);
                    return ENC_NO_ENCODER;
                }
                R = PrepareAudio(O, S);
                // After a queue failure the output streams are emptied here. EncodeTitleset
                // therefore skips CloseStreams for ENC_NO_FIFO and only closes the output.
                if (R == ENC_NO_FIFO) OutputStreams.clear();
                break;
            case AVMEDIA_TYPE_VIDEO:
                R = PrepareVideo(O, S);
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                // A subtitle stream is decoded and encoded only when its codec is known and is not
                // already DVD sub-pictures. Otherwise it is neither decoded nor encoded here, and
                // only the copy path in OutputPacket can carry its packets.
                S.DecodingNeeded = Par->codec_id != AV_CODEC_ID_NONE && Par->codec_id != AV_CODEC_ID_DVD_SUBTITLE;
                O.EncodingNeeded = S.DecodingNeeded;
                break;
            default:
                LogFmt(EVT_ERROR, "unknown output stream #%d with type %d", O.Index, static_cast<int>(Kind));
                return ENC_UNKNOWN_STREAM;
        }
        if (R != ENC_OK) return R;
    }
    (void)Ts;
    return ENC_OK;
}

int AvConverter::OpenDecoders(Tav_titleset& Ts) {
    bool VideoOpen = false;
    for (int i = 0; i < Ts.Streams.Count(); ++i) {
        TAV_Input_Stream& S = Ts.Streams[i];
        if (S.Discard || !S.DecodingNeeded || !S.InputFile || !S.Stream) continue;
        // The decoder belongs to the input file and is looked up by the stream's index there.
        TAvDecoder* D = S.InputFile->Decoder(S.Stream->index);
        if (!D || !D->Find()) {
            LogFmt(EVT_WARNING, "Unsupported decoder (id=%d) for input stream #%d.%d, discarding stream",
                   static_cast<int>(S.Stream->codecpar->codec_id), S.InputIndex, S.Index);
            S.Discard = true;
            // S.Index is used as the position in OutputStreams, the same pairing OutputPacket
            // relies on; the range check guards a stream with no output.
            if (S.Index < static_cast<int>(OutputStreams.size())) {
                OutputStreams[static_cast<size_t>(S.Index)]->Stream->discard = AVDISCARD_ALL;
                OutputStreams[static_cast<size_t>(S.Index)]->EncodingNeeded = false;
            }
            continue;
        }
        // A decoder that exists but fails to open ends the whole title set, unlike a missing
        // decoder, which only drops its stream.
        if (D->Open(Ts.ThreadCount) < 0) {
            LogFmt(EVT_ERROR, "Error while opening decoder for stream #%d.%d", S.InputIndex, S.Index);
            return ENC_DECODER_OPEN;
        }
        S.DecoderOpen = true;
        if (KindOf(S) == AVMEDIA_TYPE_VIDEO) VideoOpen = true;
    }
    // At least one video decoder must be open: audio or subtitles alone never make a title set.
    if (!VideoOpen) {
        LogFmt(EVT_ERROR, "No decodable video stream found. Can't convert.");
        return ENC_DECODER_OPEN;
    }
    return ENC_OK;
}

int AvConverter::OpenEncoder(TAVOutputStream& O) {
    AVCodecContext* C = O.Encoder.get();
    // The encoder is looked up from the codec id already set in the context; a missing context or
    // an unknown codec yields ENC_NO_ENCODER.
    const AVCodec* Codec = C ? AvCodec.avcodec_find_encoder(C->codec_id) : nullptr;
    if (!Codec) {
        LogFmt(EVT_ERROR, "Unsupported encoder for output stream #%d", O.Index);
        return ENC_NO_ENCODER;
    }
    if (AvCodec.avcodec_open2(C, Codec, nullptr) < 0) {
        LogFmt(EVT_ERROR,
               "Error while opening encoder for stream #%d - maybe incorrect parameters such as bit_rate, frame_rate, frame_rate_base, width or height",
               O.Index);
        return ENC_ENCODER_OPEN;
    }
    O.EncoderOpen = true;
    O.EncoderDrained = false;
    if (C->codec_type == AVMEDIA_TYPE_VIDEO) AttachSliceThreads(O);
    // Parameters are copied after opening so that the output stream carries what the opened
    // encoder settled on, such as its frame size and extra data.
    AvCodec.avcodec_parameters_from_context(O.Stream->codecpar, C);
    return ENC_OK;
}

int AvConverter::OpenEncoders() {
    for (auto& Op : OutputStreams) {
        TAVOutputStream& O = *Op;
        TAV_Input_Stream& S = *O.InputStream;
        if (S.Discard) continue;
        if (O.EncodingNeeded) {
            const int R = OpenEncoder(O);
            if (R != ENC_OK) return R;
            // avcodec_string writes a one-line description of the opened encoder, truncated to the
            // 256-byte buffer.
            char Text[256] = {0};
            AvCodec.avcodec_string(Text, sizeof Text, O.Encoder.get(), 1);
            LogFmt(EVT_INFO, "Output Stream#%d - %s", O.Index, std::string(Text));
        } else if (KindOf(S) == AVMEDIA_TYPE_SUBTITLE) {
            // Subtitle streams that are not encoded are logged with their language tag, an empty
            // one when the metadata has none.
            const AVDictionaryEntry* E =
                O.Stream->metadata ? AvUtil.av_dict_get(O.Stream->metadata, "language", nullptr, 0) : nullptr;
            LogFmt(EVT_INFO, "Output Stream#%d - subtitle (%s)", O.Index, std::string(E && E->value ? E->value : ""));
        } else if (O.Copy) {
            const AVCodecDescriptor* D = AvCodec.avcodec_descriptor_get(O.Stream->codecpar->codec_id);
            LogFmt(EVT_INFO, "Output Stream#%d - %s (Copy)", O.Index,
                   std::string(D ? (D->long_name ? D->long_name : D->name) : "unknown"));
        }
    }
    return ENC_OK;
}

void AvConverter::JoinContinuationStreams() {
    // A VOB carries one video stream, and a DVD stream keeps its number over all VOBs
    // of the title set: the streams of continuation parts write into the stream of the
    // part they continue, when both carry the same codec.
    const TAVOutputStream* FirstVideo = nullptr;
    for (auto& Op : OutputStreams) {
        TAVOutputStream& O = *Op;
        const TAV_Input_Stream& S = *O.InputStream;
        // Each stream first writes into its own index. Later video streams go into the first video
        // stream, and other streams go into the stream their predecessor writes to.
        O.MuxIndex = O.Index;
        if (S.Discard) continue;
        const AVMediaType Kind = KindOf(S);
        if (Kind == AVMEDIA_TYPE_VIDEO) {
            if (FirstVideo) O.MuxIndex = FirstVideo->Index;
            else FirstVideo = &O;
            continue;
        }
        const TAV_Input_Stream* P = S.Predecessor;
        // Continuations whose predecessor is discarded, or is out of range of OutputStreams, keep
        // their own index.
        if (!P || P->Discard || P->Index < 0 || P->Index >= static_cast<int>(OutputStreams.size())) continue;
        const TAVOutputStream& Head = *OutputStreams[static_cast<size_t>(P->Index)];
        // Head.MuxIndex is the value this loop gave it when it came earlier in OutputStreams, so a
        // chain of continuations ends up in the first stream's index.
        if (Head.Stream->codecpar->codec_id == O.Stream->codecpar->codec_id)
            O.MuxIndex = Head.MuxIndex;
        else
            LogFmt(EVT_WARNING, "Stream #%d continues stream #%d in another format; it is written as a stream of its own",
                   O.Index, Head.Index);
    }
}

// The title's first video stream begins on a whole output picture: what its start
// delay holds beyond that is taken off every stream's delay.
std::int64_t AvConverter::StartShift() const {
    for (const auto& Op : OutputStreams) {
        const TAV_Input_Stream& S = *Op->InputStream;
        // Continuation parts and other kinds are skipped: only the first video stream that opens
        // the title decides the shift, and a title without one has a shift of 0.
        if (S.Discard || S.Predecessor || KindOf(S) != AVMEDIA_TYPE_VIDEO) continue;
        return PictureAlignedStartShift(S.Delay, FramePeriod_);
    }
    return 0;
}

// ---- the loop ----

int AvConverter::EncodeTitleset(int TitlesetNumber) {
    (void)TitlesetNumber;
    // The title set in work is the driver's CurrentTitleset, set by the caller before this call;
    // the number serves only the log line.
    Tav_titleset& Ts = *CurrentTitleset;
    ResetCounters();
    try {
        // The buffer receives each encoded sub-picture in WriteSubtitlePacket, so 65536 bytes
        // bound one encoded unit.
        SubtitleBuffer_.resize(65536);
    } catch (const std::bad_alloc&) {
        LogFmt(EVT_ERROR, "can't allocate audio buffer");
        return ENC_NO_BUFFER;
    }
    Subpictures_ = &Ts.SubtitleFrames;
    // Packets carry O.MuxIndex as their stream index, so every OutputStreams entry must match a
    // stream of the output context.
    if (!Output_ || OutputStreams.size() != Output_->Context()->nb_streams) {
        LogFmt(EVT_ERROR, "Output stream can't be allocated");
        return ENC_NO_BUFFER;
    }

    // The order matters: PrepareStreams decides which streams need decoding and encoding,
    // OpenDecoders may discard more of them, and OpenEncoders opens what is left.
    int R = PrepareStreams(Ts);
    if (R == ENC_OK) R = OpenDecoders(Ts);
    if (R == ENC_OK) R = OpenEncoders();
    if (R != ENC_OK) {
        if (R != ENC_NO_BUFFER && R != ENC_NO_FIFO) CloseStreams();
        CloseOutput();
        return R;
    }

    // The delays are checked and the DVD stream ids assigned before the continuations are joined
    // and the shift taken, as both of these read the streams' final state.
    Ts.CheckStreamDelays();
    Ts.NumberDvdStreams();
    JoinContinuationStreams();
    const std::int64_t Shift = StartShift();
    for (auto& Op : OutputStreams) {
        TAVOutputStream& O = *Op;
        TAV_Input_Stream& S = *O.InputStream;
        O.Stream->id = S.DvdStreamId;
        if (S.Discard) continue;
        // A negative delay: the stream began before the video's first whole picture and
        // loses that much of its start. Sub-pictures are shown from a picture on: moved by
        // less than a picture, one on a picture's time could slip to the picture before.
        const std::int64_t Delay = KindOf(S) == AVMEDIA_TYPE_SUBTITLE ? S.Delay : S.Delay - Shift;
        // SyncDelay accumulates, since DecodeAudio adds sync holes to it later. Its sign is read
        // by WriteSilence: with Shift 10000 microseconds, an audio delay of 5000 becomes -5000,
        // and that much sound is skipped at the start.
        O.SyncDelay += Delay;
        // The start time is the delay in 90 kHz ticks, and never negative: 1000000 microseconds
        // give 90000 ticks.
        if (KindOf(S) == AVMEDIA_TYPE_SUBTITLE) O.Stream->start_time = std::max<std::int64_t>(Delay, 0) * 9 / 100;
        // A few microseconds either side of zero read as zero, never as "-0.00".
        const double DelayMs = std::llabs(Delay) < 5 ? 0.0 : static_cast<double>(Delay) / 1000.0;
        LogFmt(EVT_INFO, "Stream #%d Sync. delay : %3.2f ms", O.Index, DelayMs);
    }

    // The context's duration is the title set's total duration, set before the header is written.
    Output_->Context()->duration = Ts.TotalDuration();
    if (Output_->WriteHeader() < 0) {
        LogFmt(EVT_ERROR, "Could not write header for output file (incorrect codec paramters?)");
        CloseStreams();
        CloseOutput();
        return ENC_HEADER;
    }

    // One packet is reused for every read and unreferenced after each use, on both the
    // end-of-input path and the normal path.
    TAvPacketPtr Packet = MakeAvPacket();
    StartEncodingThread();
    // The encoding thread ends with the loop, however the loop ends.
    struct TEncodingScope {
        AvConverter& Owner;
        ~TEncodingScope() { Owner.EndEncodingThread(); }
    } Encoding{*this};
    // The loop ends on a failed write, an abort, or when ReadNextPacket has no stream left. A
    // pause waits inside PausePoint before each read.
    while (!MuxFailed_) {
        PausePoint();
        if (Aborting()) break;
        std::int64_t Delta = 0;
        bool EndOfInput = false;
        TAV_Input_Stream* S = Ts.ReadNextPacket(Packet.get(), Delta, EndOfInput);
        if (!S) break;
        // An end-of-input report concerns one stream, and the loop goes on reading the others.
        if (EndOfInput) {
            this->EndOfInput(Ts, *S);
            AvCodec.av_packet_unref(Packet.get());
            continue;
        }
        // A jump of more than 30 seconds (30000000 microseconds) between packets of a stream is
        // treated as a discontinuity and taken out of its times; sub-pictures keep their times.
        if (KindOf(*S) != AVMEDIA_TYPE_SUBTITLE && Delta > 30000000) RemoveGap(Ts, *S, Delta);
        if (!OutputPacket(*S, Packet.get()))
            LogFmt(EVT_WARNING, "Error while decoding stream #%d.%d", S->InputIndex, S->Index);
        AvCodec.av_packet_unref(Packet.get());
    }
    // The explicit call ends the encoding thread before the trailer is written; the scope's
    // destructor then runs it again on the way out.
    EndEncodingThread();

    // Nothing more is written after a failed write, nor for an aborted run, whose files
    // are thrown away: the VOBUs still held are not written out.
    const bool TrailerOk = MuxFailed_ || Aborting() || Output_->WriteTrailer() >= 0;
    // Streams are closed on every outcome, including a failed write, and the result counts only
    // packets of encoded streams.
    const bool Produced = CloseStreams();
    CloseOutput();
    if (MuxFailed_ || !TrailerOk) {
        LogFmt(EVT_ERROR, "The VOB files of title set %d could not be written completely", TitlesetNumber);
        return ENC_WRITE;
    }
    if (!Produced) {
        // An abort before the first packet is no fault of the input.
        if (!Aborting())
            LogFmt(EVT_ERROR,
                   "The input file contains no image and no sound. Maybe the file is corrupted or unsupported.");
        return ENC_NOTHING;
    }
    return ENC_OK;
}

void AvConverter::RemoveGap(Tav_titleset& Ts, TAV_Input_Stream& S, std::int64_t& Delta) {
    (void)Ts;
    ++S.GapCount;
    // The first stream to meet its nth gap sets the reference gap for discontinuity n. Every other
    // stream meeting its own nth gap takes that same amount, so all streams keep their offsets to
    // one another. Example: video jumps 40 s first and sets the reference to 40 s; audio then
    // jumps 40.02 s and is shifted by 40 s.
    if (DiscontinuityNumber_ < S.GapCount) {
        ++DiscontinuityNumber_;
        ReferenceGap_ = Delta;
        LogFmt(EVT_WARNING, "Discontinuity #%d in stream#%d: %S of gap. This is frequent from TV source (ADVs time)",
               DiscontinuityNumber_, S.Index, FormatDurationText(Delta));
    } else {
        LogFmt(EVT_WARNING, "Discontinuity #%d in stream#%d: %S of gap, %.1f ms of gap delta", DiscontinuityNumber_,
               S.Index, FormatDurationText(Delta), static_cast<double>(Delta - ReferenceGap_) / 1000.0);
        Delta = ReferenceGap_;
    }
    // The removed time goes into Offset and comes off every time the stream keeps, so later
    // packets continue without the gap.
    S.Offset += Delta;
    S.CurrentTime -= Delta;
    S.NextTime -= Delta;
    // The latest time moves with the gap, or no later packet would count as advancing.
    if (S.LastTime != AvTimeMissing) S.LastTime -= Delta;
}

bool AvConverter::OutputPacket(TAV_Input_Stream& S, AVPacket* Packet) {
    // An empty packet is reported as a decoding error by the caller.
    if (!Packet || !Packet->data || Packet->size <= 0) return false;
    // A stream without an output counterpart is ignored without error.
    if (S.Index < 0 || S.Index >= static_cast<int>(OutputStreams.size())) return true;
    TAVOutputStream& O = *OutputStreams[static_cast<size_t>(S.Index)];
    const AVMediaType Kind = KindOf(S);
    // Decoding errors thrown by the decoders become a warning for this packet, and the loop keeps
    // going.
    if (S.DecodingNeeded && S.DecoderOpen) {
        try {
            switch (Kind) {
                case AVMEDIA_TYPE_AUDIO:
                    return DecodeAudio(S, O, Packet);
                case AVMEDIA_TYPE_VIDEO:
                    return DecodeVideo(S, O, Packet);
                case AVMEDIA_TYPE_SUBTITLE:
                    return DecodeSubtitle(S, O, Packet);
                default:
                    return true;
            }
        } catch (const std::exception& E) {
            LogFmt(EVT_WARNING, "Stream #%d: %s", S.Index, E.what());
            return false;
        }
    }
    // Copied video is not handled here; only audio and sub-pictures have copy paths.
    if (O.Copy) {
        if (Kind == AVMEDIA_TYPE_AUDIO)
            CopyAudio(S, O, Packet);
        else if (Kind == AVMEDIA_TYPE_SUBTITLE)
            CopySubpicture(S, O, Packet);
    }
    return true;
}

bool AvConverter::DecodeAudio(TAV_Input_Stream& S, TAVOutputStream& O, const AVPacket* Packet) {
    TAvDecoder* D = S.InputFile->Decoder(S.Stream->index);
    if (!D) return false;
    // SoundEnd is the end of the sound decoded before this packet, taken before decoding so the
    // sync step can tell where this packet's sound starts.
    const std::int64_t SoundEnd = S.AudioDecodedTime.Time();
    const int Sent = D->SendPacket(Packet);
    std::vector<TAvFramePtr> Frames;
    // All frames the packet yields are taken first: the sync decision below needs to know whether
    // the packet gave any sound.
    for (;;) {
        TAvFramePtr F = MakeAvFrame();
        const int R = D->ReceiveFrame(F.get());
        if (R < 0) break;
        if (F->nb_samples <= 0) continue;
        const int Rate = F->sample_rate > 0 ? F->sample_rate : D->Context()->sample_rate;
        // A rate that changes mid-stream to one sound cannot have would make each sample
        // seconds long: such sound is left out, its time filled as a hole.
        if (!AudioSampleRateUsable(Rate)) {
            if (!S.UnusableRateMet)
                LogFmt(EVT_WARNING, "Stream #%d: decoded sound at %d Hz left out, sound has %d to %d Hz", S.Index,
                       Rate, MinAudioSampleRate, MaxAudioSampleRate);
            S.UnusableRateMet = true;
            continue;
        }
        // Only frames at a usable rate advance the decoded time, so sound left out for its rate
        // shows up later as a gap for Sync to fill.
        S.AudioDecodedTime.Add(F->nb_samples, Rate);
        Frames.push_back(std::move(F));
    }
    // A packet that does not decode is skipped.
    if (Sent < 0 && Sent != AVERROR_EOF && Frames.empty()) return true;

    // Audio sync: the packet's end time is ahead of the audio decoded so far.
    std::int64_t HoleAfter = 0;
    // Sync needs a packet end time that really moved forward and a known duration; without them no
    // silence is added.
    if (Packet && S.TimeAdvanced && S.HasDuration) {
        const std::int64_t Threshold = AudioSyncThreshold(S.Stream->codecpar->codec_id);
        const std::int64_t At = S.AudioDecodedTime.Time();
        const std::int64_t Gap = S.AudioDecodedTime.Sync(S.NextTime, Threshold);
        if (Gap > 0) {
            LogFmt(EVT_INFO, "Stream #%d - Audio sync at %.2f ms: %.2f ms added", S.Index,
                   static_cast<double>(At) / 1000.0, static_cast<double>(Gap) / 1000.0);
            // The silence goes where the sound stopped: before this packet's sound when the
            // packet starts late, after it when only its duration holds the hole (MP4 stores
            // a hole as the length of the packet before it).
            if (O.EncodingNeeded && !Frames.empty() && S.CurrentTime - SoundEnd <= Threshold)
                HoleAfter = Gap;
            else
                O.SyncDelay += Gap;
        }
    }
    // Copied streams only take part in the time keeping above; from here on the path is the
    // encoding one.
    if (!O.EncodingNeeded) return true;
    bool Ok = true;
    if (Frames.empty()) return true;
    for (auto& F : Frames) {
        // Each frame is preceded by any silence still owed, so a delay set earlier, including the
        // start delay, lands before the sound it belongs to.
        WriteSilence(S, O);
        if (!EncodeAudio(S, O, F.get())) Ok = false;
    }
    if (HoleAfter > 0) {
        // A hole after the packet is queued once all its frames are in.
        O.SyncDelay += HoleAfter;
        WriteSilence(S, O);
    }
    return Ok;
}

bool AvConverter::WriteSilence(TAV_Input_Stream& S, TAVOutputStream& O) {
    (void)S;
    AVCodecContext* C = O.Encoder.get();
    // Returns true only when silence was queued and drained; the callers ignore the result.
    if (!C || !O.AudioFifo || O.SyncDelay == 0) return false;
    if (O.SyncDelay < 0) {
        // The sound before the title's start is left out instead.
        O.SkipSamples += -O.SyncDelay * C->sample_rate / 1000000;
        O.SyncDelay = 0;
        return false;
    }
    // Integer division truncates: 20000 microseconds at 48000 Hz make 960 silent samples, while 10
    // microseconds make 0 and that delay is dropped.
    const std::int64_t N = O.SyncDelay * C->sample_rate / 1000000;
    O.SyncDelay = 0;
    if (N <= 0) return false;
    return QueueSilence(O, N);
}

bool AvConverter::QueueSilence(TAVOutputStream& O, std::int64_t N) {
    AVCodecContext* C = O.Encoder.get();
    if (!C || !O.AudioFifo || N <= 0) return false;
    // Silence goes in pieces of at most 131072 bytes of 16-bit samples, as decoded audio would.
    const int Channels = C->ch_layout.nb_channels;
    // Stereo gives 131072 / (2*2) = 32768 samples per piece, and six channels give 10922.
    const std::int64_t Piece = std::max<std::int64_t>(1, 131072 / (2 * Channels));
    TAvFramePtr Zero = MakeAvFrame();
    Zero->format = C->sample_fmt;
    Zero->nb_samples = static_cast<int>(std::min(N, Piece));
    AvUtil.av_channel_layout_copy(&Zero->ch_layout, &C->ch_layout);
    if (AvUtil.av_frame_get_buffer(Zero.get(), 0) < 0) return false;
    // The buffers are zeroed byte by byte, which is silence for the signed and float formats this
    // is used with.
    for (int p = 0; p < AV_NUM_DATA_POINTERS && Zero->buf[p]; ++p) std::memset(Zero->buf[p]->data, 0, Zero->buf[p]->size);
    while (N > 0) {
        const int Take = static_cast<int>(std::min<std::int64_t>(N, Zero->nb_samples));
        if (AvUtil.av_audio_fifo_write(O.AudioFifo.get(), reinterpret_cast<void**>(Zero->extended_data), Take) < Take)
            return false;
        N -= Take;
        // Draining after each piece keeps the queue from holding the whole silence at once.
        DrainAudioFifo(O);
    }
    return true;
}

bool AvConverter::EncodeAudio(TAV_Input_Stream& S, TAVOutputStream& O, const AVFrame* Samples) {
    (void)S;
    AVCodecContext* C = O.Encoder.get();
    if (!C || !O.AudioFifo || !Samples || Samples->nb_samples <= 0) return false;
    // The resampler follows the decoded frames' format, rate and layout.
    AVChannelLayout In{};
    const int InRate = Samples->sample_rate > 0 ? Samples->sample_rate : O.ResamplerInRate;
    SourceLayout(Samples->ch_layout, Samples->ch_layout.nb_channels, In);
    // The resampler is rebuilt whenever a decoded frame's rate, format or layout differs from the
    // ones it was made for, so a change mid-stream does not mix sample formats. The old resampler
    // is released by reset together with the samples it still held.
    if (!O.AudioResampler || O.ResamplerInRate != InRate || O.ResamplerInFormat != Samples->format ||
        AvUtil.av_channel_layout_compare(&In, &O.ResamplerInLayout) != 0) {
        SwrContext* Swr = nullptr;
        int R = AvCodec.swr_alloc_set_opts2(&Swr, &C->ch_layout, C->sample_fmt, C->sample_rate, &In,
                                            static_cast<AVSampleFormat>(Samples->format), InRate, 0, nullptr);
        if (R >= 0) R = AvCodec.swr_init(Swr);
        if (R < 0) {
            if (Swr) AvCodec.swr_free(&Swr);
            AvUtil.av_channel_layout_uninit(&In);
            LogFmt(EVT_WARNING, "Stream #%d: the decoded audio cannot be converted", O.Index);
            return false;
        }
        O.AudioResampler.reset(Swr);
        O.ResamplerInRate = InRate;
        O.ResamplerInFormat = Samples->format;
        AvUtil.av_channel_layout_uninit(&O.ResamplerInLayout);
        AvUtil.av_channel_layout_copy(&O.ResamplerInLayout, &In);
    }
    AvUtil.av_channel_layout_uninit(&In);

    // Room is the resampler's bound on what it can give out for these samples plus those it still
    // holds.
    const int Room = AvCodec.swr_get_out_samples(O.AudioResampler.get(), Samples->nb_samples);
    if (Room <= 0) return true;
    if (!ResampleToFifo(C, O.AudioResampler.get(), Room, const_cast<const std::uint8_t**>(Samples->extended_data),
                        Samples->nb_samples, O.AudioFifo.get(), O.SkipSamples))
        return false;
    return DrainAudioFifo(O);
}

bool AvConverter::DrainAudioFifo(TAVOutputStream& O) {
    AVCodecContext* C = O.Encoder.get();
    const int FrameSize = C ? C->frame_size : 0;
    // Encoders that accept any frame size report 0, and such an encoder receives no frames from
    // this queue.
    if (FrameSize <= 0) return false;  // an encoder without a frame size gets nothing
    while (AvUtil.av_audio_fifo_size(O.AudioFifo.get()) >= FrameSize && !MuxFailed_) {
        TAvFramePtr F = MakeAvFrame();
        F->format = C->sample_fmt;
        F->nb_samples = FrameSize;
        F->sample_rate = C->sample_rate;
        AvUtil.av_channel_layout_copy(&F->ch_layout, &C->ch_layout);
        if (AvUtil.av_frame_get_buffer(F.get(), 0) < 0) return false;
        if (AvUtil.av_audio_fifo_read(O.AudioFifo.get(), reinterpret_cast<void**>(F->extended_data), FrameSize) <
            FrameSize)
            return false;
        // The pts counts samples sent so far in this stream: the third 1536-sample frame gets pts
        // 3072.
        F->pts = O.SamplesSent;
        O.SamplesSent += FrameSize;
        if (AvCodec.avcodec_send_frame(C, F.get()) < 0) return false;
        MuxEncodedAudio(O);
    }
    return true;
}

void AvConverter::MuxEncodedAudio(TAVOutputStream& O) {
    AVCodecContext* C = O.Encoder.get();
    TAvPacketPtr Packet = MakeAvPacket();
    while (AvCodec.avcodec_receive_packet(C, Packet.get()) >= 0) {
        ++O.PacketsWritten;
        // FrameUs is one encoded frame in microseconds: 1536 samples at 48000 Hz give 32000, and
        // the packet's duration is 32000*9/100 = 2880 ticks.
        const std::int64_t FrameUs = 1000000LL * C->frame_size / C->sample_rate;
        // Without an encoder pts the time comes from OutputTime, the microseconds of frames
        // written so far, turned into 90 kHz ticks.
        Packet->pts = Packet->pts != AV_NOPTS_VALUE ? AvUtil.av_rescale_q(Packet->pts, C->time_base, O.Stream->time_base)
                                                    : O.OutputTime * 9 / 100;
        Packet->duration = FrameUs * 9 / 100;
        Packet->flags |= AV_PKT_FLAG_KEY;
        Packet->stream_index = O.MuxIndex;
        O.OutputTime += FrameUs;
        // LastSoundStart is taken in microseconds before the offset of the next line is added, so
        // it stays on the stream's own time.
        O.LastSoundStart = std::max(O.LastSoundStart, Packet->pts * 100 / 9);
        Packet->pts += VideoPeriodTicks();
        Packet->dts = Packet->pts;
        MuxInOrder(Packet.get(), *O.InputStream, MPK_AUDIO);
        AvCodec.av_packet_unref(Packet.get());
    }
}

// Ends an encoded audio stream. It flushes the resampler, encodes whole frames, pads the rest into
// one last frame, and then drains an encoder that delays frames.
void AvConverter::FinishAudio(TAVOutputStream& O) {
    AVCodecContext* C = O.Encoder.get();
    if (!C || !O.AudioFifo || C->frame_size <= 0 || C->sample_rate <= 0) return;
    // The samples the resampler still holds back.
    const int Room = O.AudioResampler ? AvCodec.swr_get_out_samples(O.AudioResampler.get(), 0) : 0;
    if (Room > 0) ResampleToFifo(C, O.AudioResampler.get(), Room, nullptr, 0, O.AudioFifo.get(), O.SkipSamples);
    DrainAudioFifo(O);
    // The samples still queued make a last frame, filled with silence.
    const int Left = AvUtil.av_audio_fifo_size(O.AudioFifo.get());
    // After the drain fewer than one frame's samples remain. With frame_size 1536 and 500 left,
    // 1036 silent samples complete the frame, and QueueSilence's drain encodes it.
    if (Left > 0 && !MuxFailed_) QueueSilence(O, C->frame_size - Left % C->frame_size);
    // An encoder that holds frames back gives them out when drained.
    if (C->codec && (C->codec->capabilities & AV_CODEC_CAP_DELAY) && !MuxFailed_ &&
        AvCodec.avcodec_send_frame(C, nullptr) >= 0)
        MuxEncodedAudio(O);
}

void AvConverter::CopyAudio(TAV_Input_Stream& S, TAVOutputStream& O, AVPacket* Packet) {
    // A frame that ends before the title's start is left out (a copied frame cannot be cut).
    if (S.CurrentTime + O.SyncDelay + S.PacketDuration <= 0) return;
    // Times are microseconds turned into 90 kHz ticks, with the same offset that encoded audio and
    // sub-pictures get.
    Packet->pts = (S.CurrentTime + O.SyncDelay) * 9 / 100 + VideoPeriodTicks();
    Packet->dts = Packet->pts;
    Packet->duration = S.PacketDuration * 9 / 100;
    O.OutputTime += Packet->duration;
    O.LastSoundStart = std::max(O.LastSoundStart, S.CurrentTime + O.SyncDelay);
    Packet->flags |= AV_PKT_FLAG_KEY;
    Packet->stream_index = O.MuxIndex;
    MuxInOrder(Packet, S, MPK_AUDIO);
    ++O.PacketsWritten;
}

void AvConverter::CopySubpicture(TAV_Input_Stream& S, TAVOutputStream& O, AVPacket* Packet) {
    const std::int64_t Pts = (S.CurrentTime + O.SyncDelay) * 9 / 100 + VideoPeriodTicks();
    // The unit is drawn on the picture its stream declares (a VobSub track's size), else
    // on the input's video picture; a track of 576 lines over smaller video is not re-coded
    // by the video's height, which would push it out of the picture.
    const AVCodecParameters* Par = S.Stream ? S.Stream->codecpar : nullptr;
    const int PictureHeight = Par && Par->height > 0 ? Par->height : (S.InputFile ? S.InputFile->Height : 0);
    // Both heights lose 4 before being compared and handed to the recoder. Example: a 576-line
    // track over 480-line output compares 572 with 476 and is recoded; equal heights are passed
    // through unchanged.
    const int SourceHeight = PictureHeight > 0 ? PictureHeight - 4 : 0;
    const int TargetHeight = Options_.FrameHeight - 4;
    std::vector<std::uint8_t> Recoded;
    if (SourceHeight > 0 && SourceHeight != TargetHeight)
        Recoded = RecodeSpuToHeight(Packet->data, static_cast<std::size_t>(Packet->size), Pts, SourceHeight,
                                    TargetHeight);
    TAvPacketPtr Out = MakeAvPacket();
    // An empty result, either from no recoding or from a recoder that gave nothing, sends the
    // original bytes.
    if (!Recoded.empty()) {
        Out->data = Recoded.data();
        Out->size = static_cast<int>(Recoded.size());
    } else {
        Out->data = Packet->data;
        Out->size = Packet->size;
    }
    Out->pts = Pts;
    Out->dts = Pts;
    Out->duration = 0;
    Out->stream_index = O.MuxIndex;
    // The fourth argument is the unit's start here, whereas WriteSubtitlePacket passes the unit's
    // end.
    MuxInOrder(Out.get(), S, MPK_SUBPICTURE, Pts, &O);
    // The packet never owned these bytes.
    Out->data = nullptr;
    Out->size = 0;
}

bool AvConverter::DecodeSubtitle(TAV_Input_Stream& S, TAVOutputStream& O, AVPacket* Packet) {
    TAvDecoder* D = S.InputFile->Decoder(S.Stream->index);
    if (!D) return false;
    AVSubtitle Sub{};
    bool Got = false;
    // A subtitle that fails to decode reports false, and the loop logs it as a decoding error.
    const int R = D->DecodeSubtitle(Packet, &Sub, Got);
    if (R < 0) return false;
    if (Got) {
        // Time is passed in 90 kHz ticks, already including the stream's delay.
        if (O.EncodingNeeded) WriteSubtitlePacket(S, O, (S.CurrentTime + O.SyncDelay) * 9 / 100, Sub);
        AvCodec.avsubtitle_free(&Sub);
    }
    return true;
}

void AvConverter::WriteSubtitlePacket(TAV_Input_Stream& S, TAVOutputStream& O, std::int64_t Time, AVSubtitle& Sub) {
    // Only units made wholly of bitmaps are encoded; a single text or missing rectangle makes the
    // whole unit skipped.
    bool Bitmap = Sub.num_rects > 0;
    for (unsigned i = 0; i < Sub.num_rects; ++i)
        if (!Sub.rects[i] || Sub.rects[i]->type != SUBTITLE_BITMAP) Bitmap = false;
    if (!Bitmap) {
        if (Sub.num_rects > 0 && !O.TextSubtitleReported) {
            O.TextSubtitleReported = true;
            LogFmt(EVT_WARNING, "Subtitle stream #%d holds text, which is carried only from external subtitle files",
                   O.Index);
        }
        return;
    }
    // The encoder counts display times from the unit's start.
    const std::uint32_t Start = Sub.start_display_time;
    // Example: start 500 ms and end 3500 ms become start 0 and end 3000 ms; the 500 ms are moved
    // into the pts as 45000 ticks.
    Sub.end_display_time = Sub.end_display_time > Start ? Sub.end_display_time - Start : 0;
    Sub.start_display_time = 0;
    const int Bytes = AvCodec.avcodec_encode_subtitle(O.Encoder.get(), SubtitleBuffer_.data(),
                                                      static_cast<int>(SubtitleBuffer_.size()), &Sub);
    // A failed or empty encoding writes nothing for this unit.
    if (Bytes <= 0) return;
    TAvPacketPtr P = MakeAvPacket();
    P->data = SubtitleBuffer_.data();
    P->size = Bytes;
    P->pts = Time + Start * 90 + VideoPeriodTicks();
    P->dts = P->pts;
    // The display length in 90 kHz ticks: 3000 ms give 270000.
    P->duration = static_cast<std::int64_t>(Sub.end_display_time) * 90;
    P->flags |= AV_PKT_FLAG_KEY;
    P->stream_index = O.MuxIndex;
    MuxInOrder(P.get(), S, MPK_SUBPICTURE, P->pts + P->duration, &O);
    // The packet points into SubtitleBuffer_, so its data is cleared before the packet is freed.
    P->data = nullptr;
    P->size = 0;
}

bool AvConverter::CloseStreams() {
    // The byte writer goes first: what the multiplexer wrote is flushed into the VOB parts.
    if (Output_ && Output_->Context()) Output_->Context()->pb = nullptr;
    // The writer is reset only after the context's pb is cleared, so the context is not left
    // pointing at the freed writer.
    OutputWriter_.reset();
    OutputStream_.reset();
    std::int64_t Total = 0;
    for (auto& Op : OutputStreams) {
        TAVOutputStream& O = *Op;
        // Copied and discarded streams never opened an encoder, so their packets do not count
        // toward the result.
        if (!O.EncoderOpen) continue;
        O.Encoder.reset();
        O.EncoderOpen = false;
        Total += O.PacketsWritten;
        if (O.PacketsWritten == 0)
            LogFmt(EVT_WARNING, "Stream #%d has produced NO data (empty). Result may miss some stream(s).", O.Index);
    }
    if (CurrentTitleset) {
        Tav_titleset& Ts = *CurrentTitleset;
        for (int i = 0; i < Ts.Streams.Count(); ++i) {
            TAV_Input_Stream& S = Ts.Streams[i];
            // Decoders are closed only for streams whose open succeeded, which is the flag
            // OpenDecoders set.
            if (!S.DecoderOpen) continue;
            if (S.InputFile && S.Stream)
                if (TAvDecoder* D = S.InputFile->Decoder(S.Stream->index)) D->Close();
            S.DecoderOpen = false;
        }
    }
    // OutputStreams is emptied here, which leaves nothing for a second CloseStreams to close.
    OutputStreams.clear();
    Subpictures_ = nullptr;
    return Total > 0;
}

}  // namespace orv
