/*
 * Opens a media input through the ffmpeg libraries and reads it. TAv_input_file keeps the named
 * files (Files) and the files actually read (ReadFiles), finds the container format, joins the
 * bytes into a read stream behind a byte reader, and opens either the library's demuxer or an own
 * demuxer over that reader. Open runs CheckFiles, FindFormat, the read stream, OpenContext, the
 * stream information and ClassifyStreams in that order, and ReleaseContext and Close undo it. Once
 * open, callers open decoders, read, decode and seek, scan each stream's first times, or measure
 * the duration by reading every packet. Tav_input_file_array owns a list of inputs.
 */
#include "engine/inputs/U_av_inputs.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>
#include <stdexcept>

#include "engine/files/U_SpannedFileStream.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/inputs/U_av_inputs_StartScan.h"
#include "engine/inputs/U_av_inputs_TitleSetHooks.h"
#include "engine/ffmpeg/U_AvStreamText.h"

namespace orv {

namespace {

// Marks "no time seen" in FirstPts and FirstDts, so std::min takes any real time over it; the
// relative step in ScanStartTimes turns any mark still left into 0.
constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();

// Works on a copy and lowers only ASCII letters, one byte at a time, so "CLIP.MKV" becomes
// "clip.mkv" and bytes of multibyte names pass through.
std::string LowerAscii(std::string S) {
    for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

// Rescales to AV_TIME_BASE units, so 90000 ticks in a 1/90000 time base become 1000000
// microseconds.
std::int64_t ToMicroseconds(std::int64_t Value, AVRational TimeBase) {
    return AvUtil.av_rescale_q(Value, TimeBase, AVRational{1, AV_TIME_BASE});
}

TRational32 R32(AVRational R) { return TRational32{R.num, R.den}; }

// Demuxers never open anything named inside an input: every request is refused.
int RefuseIoOpen(AVFormatContext* Context, AVIOContext** Pb, const char* Url, int /*Flags*/,
                 AVDictionary** /*Options*/) {
    *Pb = nullptr;
    // Logged against the context, so the message goes out with the library's own log output; the
    // error return fails the demuxer's attempt to open the named resource, and *Pb stays null.
    AvUtil.av_log(Context, AV_LOG_ERROR, "Refused to open \"%s\" named inside the input\n", Url ? Url : "");
    return AVERROR(EPERM);
}

}  // namespace

// Returns the length in microseconds of the audio samples that the packet's skip-samples side data
// drops at the start. It returns 0 for a stream that is not audio, an unknown or zero sample rate,
// or missing or short side data.
std::int64_t SkippedStartMicroseconds(const AVPacket& Packet, const AVStream& Stream) {
    const AVCodecParameters* Par = Stream.codecpar;
    if (!Par || Par->codec_type != AVMEDIA_TYPE_AUDIO || Par->sample_rate <= 0) return 0;
    std::size_t Size = 0;
    const std::uint8_t* Data = AvCodec.av_packet_get_side_data(&Packet, AV_PKT_DATA_SKIP_SAMPLES, &Size);
    // Its first field: the samples dropped at the start, 32 bits little-endian.
    if (!Data || Size < 4) return 0;
    // Built from single bytes, so the value does not depend on the host's byte order.
    const std::uint32_t Samples = static_cast<std::uint32_t>(Data[0]) | static_cast<std::uint32_t>(Data[1]) << 8 |
                                  static_cast<std::uint32_t>(Data[2]) << 16 | static_cast<std::uint32_t>(Data[3]) << 24;
    // Multiplies before dividing in 64 bits: 1024 samples at 48000 Hz give 1024 * 1000000 / 48000
    // = 21333 microseconds.
    return static_cast<std::int64_t>(Samples) * AV_TIME_BASE / Par->sample_rate;
}

// Empties To, then adds each file of From in order and copies every field of its atom. The path is
// taken only when From holds at least one file.
void CopyFileCluster(const TFileCluster& From, TFileCluster& To) {
    To.Clear();
    for (int i = 0; i < From.Count(); ++i) {
        const TFileAtom& src = From.GetItem(i);
        To.AddFile(src.FileName, -1).Assign(src);
    }
    if (From.Count() > 0) To.SetPath(From.Path());
}

// Chapters gets its single entry before Reset, which leaves Chapters alone.
TAv_input_file::TAv_input_file() {
    Chapters.Add(0);
    ThreadCount = 1;
    Reset();
}

// Close releases the decoders and the library context while the file sets they read from still
// exist.
TAv_input_file::~TAv_input_file() {
    Chapters.Clear();
    Close();
}

void TAv_input_file::Reset() {
    // The read stream refers to the file sets: never clear them under an open input.
    Close();
    Files.Clear();
    ReadFiles.Clear();
    // With no user duration, GetDuration falls back to the container's duration.
    UserDuration = AvTimeMissing;
    // Handed to the main video decoder's context in SetMainVideo.
    WorkaroundBugs = 1;
}

// Closes first because the read stream refers to the file sets. ReadFiles is emptied so the next
// Open rebuilds it from Files.
void TAv_input_file::SetFiles(const TFileCluster& NewFiles) {
    Close();
    ReadFiles.Clear();
    // Passing Files itself would make CopyFileCluster clear the set it is copying from, so the
    // copy is skipped in that case.
    if (&NewFiles != &Files) CopyFileCluster(NewFiles, Files);
}

// Checks the files in order and stops at the first problem, recording the problem and that file's
// name. An empty set passes.
bool TAv_input_file::CheckFiles() {
    for (int i = 0; i < Files.Count(); ++i) {
        const std::string& name = Files.GetItem(i).FileName;
        const E_InputProblem problem = CheckInputFile(name);
        if (problem != ipNone) {
            Problem = problem;
            ProblemFile = name;
            LogFmt(EVT_ERROR, "Input file \"%s\": %s", name, std::string(InputProblemText(problem)));
            return false;
        }
    }
    return true;
}

// Looks first at the lowercased file name alone; only when that finds no format does it read the
// start of the file and probe its content. Problem is set on either failure.
bool TAv_input_file::FindFormat(const std::string& FileName) {
    InputFormat = FindInputFormat(LowerAscii(UniExtractFileName(FileName)));
    if (InputFormat) return true;

    // Zero-filled with AVPROBE_PADDING_SIZE spare bytes, since the library's probers may read past
    // the data and must find zeros there.
    std::vector<std::uint8_t> buf(static_cast<size_t>(InputProbeSize) + AVPROBE_PADDING_SIZE, 0);
    std::int64_t got = 0;
    try {
        TWFileStream f(FileName, fmOpenRead | fmShareDenyNone);
        // A file shorter than InputProbeSize yields fewer bytes, and got becomes the probe size.
        got = f.Read(buf.data(), InputProbeSize);
    } catch (const std::exception& e) {
        Problem = ipNotReadable;
        Log(EVT_ERROR, e.what());
        return false;
    }
    // Clamps a negative read result to an empty probe.
    TProbeData pd{FileName, buf.data(), static_cast<int>(std::max<std::int64_t>(0, got))};
    std::string refused;
    // refused receives the name of a format the prober turned away. It is logged as a warning even
    // when another format matched.
    InputFormat = ProbeInputFormat(pd, nullptr, &refused);
    if (!refused.empty())
        LogFmt(EVT_WARNING, "Input \"%s\" refused: the %s format reads files or addresses named inside it",
               FileName, refused);
    if (!InputFormat) {
        Problem = ipNoFormat;
        LogFmt(EVT_ERROR, "Cannot determine format of input file \"%s\"", FileName);
        return false;
    }
    return true;
}

// Plugs the byte reader in as the context's I/O, with the custom-I/O flag, and replaces io_open
// with the refusing opener. It then opens either through the own demuxer or through
// avformat_open_input. On failure the context pointer is null, Problem is set, and the reader and
// stream are dropped.
bool TAv_input_file::OpenContext(const std::string& FileName) {
    FormatContext = AvFormat.avformat_alloc_context();
    if (!FormatContext) throw std::bad_alloc();
    FormatContext->pb = ByteReader_->Context();
    FormatContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    FormatContext->io_open = &RefuseIoOpen;
    int r;
    if (InputFormat.Own) {
        // The context frees its url when it is freed, so the name is copied with the library's
        // allocator.
        FormatContext->url = AvUtil.av_strdup(FileName.c_str());
        OwnInput_ = std::make_unique<TAvOwnInput>(*InputFormat.Own);
        r = OwnInput_->Open(FormatContext);
        // No library call freed anything on this path, so the own input is closed and the context
        // freed here.
        if (r < 0) {
            if (!OwnInput_->ErrorText().empty()) Log(EVT_ERROR, OwnInput_->ErrorText());
            OwnInput_->Close(FormatContext);
            OwnInput_.reset();
            AvFormat.avformat_free_context(FormatContext);
            FormatContext = nullptr;
        }
    } else {
        AVDictionary* options = nullptr;
        // Nothing but the byte reader: no protocol, no demuxer that follows names inside the input.
        AvUtil.av_dict_set(&options, "protocol_whitelist", "", 0);
        AvUtil.av_dict_set(&options, "format_whitelist", AllowedInputFormatList().c_str(), 0);
        r = AvFormat.avformat_open_input(&FormatContext, FileName.c_str(), InputFormat.Av, &options);
        // Frees whatever options the open call did not consume.
        AvUtil.av_dict_free(&options);
        // On failure the library has freed the context.
        if (r < 0) FormatContext = nullptr;
    }
    LastResult = r;
    if (r < 0) {
        // Content the prober only guessed at (a weak match) is no format at all.
        Problem = r == AVERROR_INVALIDDATA ? ipNoFormat : ipDoesNotOpen;
        // Nothing is left referring to the failed input. The reader goes first because it wraps
        // the read stream.
        ByteReader_.reset();
        ReadStream_.reset();
        LogFmt(EVT_ERROR, "[Code 0x%.8xh] - Cannot open input file \"%s\"", static_cast<std::uint32_t>(r), FileName);
        return false;
    }
    return true;
}

// Drops the decoders before the context whose streams they were made from. An own-demuxer context
// was never opened by the library, so the own input closes it and it is freed directly;
// avformat_close_input closes a library-opened one. The byte reader is reset before the read
// stream it wraps.
void TAv_input_file::ReleaseContext() {
    Decoders_.clear();
    if (FormatContext) {
        if (OwnInput_) {
            OwnInput_->Close(FormatContext);
            AvFormat.avformat_free_context(FormatContext);
        } else {
            AvFormat.avformat_close_input(&FormatContext);
        }
        FormatContext = nullptr;
    }
    OwnInput_.reset();
    ByteReader_.reset();
    ReadStream_.reset();
}

bool TAv_input_file::Open() {
    // Every flag is reset before any step can fail. Problem starts as ipDoesNotOpen, so an early
    // return that sets nothing else reports that.
    Close();
    DurationMeasured = false;
    StartTimesScanned = false;
    HasVideo = false;
    Problem = ipDoesNotOpen;
    ProblemFile.clear();
    if (!AvLibrariesLoaded()) {
        Log(EVT_ERROR, "The decoding libraries are not loaded");
        return false;
    }
    if (Files.Count() == 0) {
        Problem = ipMissing;
        Log(EVT_ERROR, "No input file given");
        return false;
    }
    // The first file names the input for the format search, the messages and the title set.
    const std::string fileName = Files.GetItem(0).FileName;
    ProblemFile = fileName;
    if (!CheckFiles()) return false;
    try {
        if (!FindFormat(fileName)) return false;
        const std::string formatName = InputFormat.Name();
        IsMpegTs = formatName == "mpegts";

        // For this format, ReadFiles is built from the title set around the first file instead of
        // copying Files.
        if (formatName == "IFO/VOB/BUP")
            ReadFiles.OpenTitleSet(fileName, false);
        else
            CopyFileCluster(Files, ReadFiles);

        try {
            ReadStream_ = ReadFiles.OpenReadStream();
        } catch (const std::exception& e) {
            Problem = ipNotReadable;
            Log(EVT_ERROR, e.what());
            return false;
        }
        // The reader pulls from the joined read stream in blocks of AvInputBufferSize bytes.
        ByteReader_ = std::make_unique<TAvStreamIO>(*ReadStream_, false, AvInputBufferSize);

        SetLibraryLogging(true);

        if (!OpenContext(fileName)) return false;

        if (Files.Count() > 1) {
            Log(EVT_INFO, "Cluster of files opened:");
            for (int i = 0; i < Files.Count(); ++i)
                LogFmt(EVT_INFO, "#%d - \"%s\"", i + 1, UniExtractFileName(Files.GetItem(i).FileName));
        }

        // Own demuxers skip the library's stream-information pass and count as having succeeded.
        int r = OwnInput_ ? 0 : AvFormat.avformat_find_stream_info(FormatContext, nullptr);
        LastResult = r;
        if (r < 0) {
            Problem = ipDoesNotOpen;
            // Opened is still false here and Close would do nothing, so the context is released
            // directly.
            ReleaseContext();
            LogFmt(EVT_ERROR, "[Code 0x%.8xh] - \"%s\": Cannot find stream info", static_cast<std::uint32_t>(r),
                   fileName);
            return false;
        }

        // Set before ClassifyStreams so that a refusal below can use Close.
        Opened = true;
        Problem = ipNone;
        ProblemFile.clear();
        AudioCount = SubtitleCount = VideoCount = 0;
        Duration = FormatContext->duration;
        LogFmt(EVT_INFO, "Opening file \"%s\"", fileName);
        LogFmt(EVT_INFO, "%d Stream(s) found - est. duration %s", static_cast<int>(FormatContext->nb_streams),
               FormatDurationText(Duration));

        // The input already stands at its start: the packets read while finding the stream
        // information come first. No seek to the start time is made: seeks go by decoding
        // time, and a stream whose first picture is decoded before the start time (pictures
        // reordered) would lose that picture and everything that depends on it.
        StartPosition = FormatContext->start_time != AV_NOPTS_VALUE ? FormatContext->start_time : 0;

        // Sound that is there but cannot be used refuses the input: the film would lose it
        // without a word the user sees.
        if (ClassifyStreams() > 0 && AudioCount == 0) {
            // Reached only when at least one audio stream was refused for its sample rate and none
            // was kept. An input with no audio at all passes. An input whose only sound stream has
            // an unusable rate is refused.
            Problem = ipNoSound;
            ProblemFile = fileName;
            LogFmt(EVT_ERROR, "Input file \"%s\": %s", fileName, std::string(InputProblemText(Problem)));
            // Close releases the decoders and the context. ReleaseContext then runs again on what
            // is left.
            Close();
            ReleaseContext();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        Log(EVT_ERROR, e.what());
        Close();
        ReleaseContext();
        return false;
    }
}

// Makes one decoder per stream, with at least one thread and the stream's time base for packets,
// and sorts the streams by type. Streams that are left out get AVDISCARD_ALL. The return counts
// only the audio streams refused for their sample rate; streams skipped for the count limits are
// not included.
int TAv_input_file::ClassifyStreams() {
    int Refused = 0;
    Decoders_.clear();
    Decoders_.resize(FormatContext->nb_streams);
    VideoStream = -1;
    Width = Height = 0;
    Rotation = 0;
    for (unsigned i = 0; i < FormatContext->nb_streams; ++i) {
        const int n = static_cast<int>(i);
        AVStream* st = FormatContext->streams[i];
        AVCodecParameters* par = st->codecpar;
        Decoders_[i] = std::make_unique<TAvDecoder>(par);
        AVCodecContext* ctx = Decoders_[i]->Context();
        ctx->thread_count = std::max(1, ThreadCount);
        ctx->pkt_timebase = st->time_base;
        LogFmt(EVT_INFO, "Stream #%d - %s", n, StreamDescription(n));
        switch (par->codec_type) {
            case AVMEDIA_TYPE_AUDIO:
                // A rate of 0 means unknown. It passes this test and is set to 48000 further down.
                if (par->sample_rate != 0 && !AudioSampleRateUsable(par->sample_rate)) {
                    LogFmt(EVT_WARNING, "Stream #%d (audio): left out, its sample rate of %d Hz is none sound can have "
                           "(%d to %d Hz)", n, par->sample_rate, MinAudioSampleRate, MaxAudioSampleRate);
                    st->discard = AVDISCARD_ALL;
                    ++Refused;
                    break;
                }
                // Audio streams beyond the limit are discarded but not counted as refused, so they
                // cannot cause ipNoSound.
                if (AudioCount >= MaxAudioStreams) {
                    LogFmt(EVT_WARNING, "Stream #%d (audio): skipped, an input holds at most %d audio streams", n,
                           MaxAudioStreams);
                    st->discard = AVDISCARD_ALL;
                    break;
                }
                // Holds the stream index, so AudioStream(N) can find the N-th kept audio stream.
                AudioStreams[static_cast<size_t>(AudioCount++)] = static_cast<std::uint8_t>(i);
                // A layout with no channels becomes the default two-channel layout, in both the
                // stream parameters and the decoder's context.
                if (par->ch_layout.nb_channels == 0) {
                    LogFmt(EVT_WARNING, "Stream #%d (audio): Cannot get # of channels, assuming 2", n);
                    AvUtil.av_channel_layout_uninit(&par->ch_layout);
                    AvUtil.av_channel_layout_default(&par->ch_layout, 2);
                    AvUtil.av_channel_layout_uninit(&ctx->ch_layout);
                    AvUtil.av_channel_layout_default(&ctx->ch_layout, 2);
                }
                if (par->sample_rate == 0) par->sample_rate = ctx->sample_rate = 48000;
                break;
            case AVMEDIA_TYPE_VIDEO:
                if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) {
                    // Cover art is a still picture attached to the file, not a video.
                    LogFmt(EVT_WARNING, "Stream #%d (video): attached picture skipped", n);
                    st->discard = AVDISCARD_ALL;
                    break;
                }
                HasVideo = true;
                ++VideoCount;
                // The first video stream becomes the main one, and a later one replaces it only
                // with strictly more pixels: 1920x1080 (2073600) beats 1280x720 (921600), while an
                // equal size keeps the earlier stream. The products are taken in 64 bits.
                if (VideoCount == 1 || static_cast<std::int64_t>(par->width) * par->height >
                                           static_cast<std::int64_t>(Width) * Height)
                    SetMainVideo(n);
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                if (SubtitleCount >= MaxSubtitleStreams) {
                    LogFmt(EVT_WARNING, "Stream #%d (subtitle): skipped, an input holds at most %d subtitle streams",
                           n, MaxSubtitleStreams);
                    st->discard = AVDISCARD_ALL;
                    break;
                }
                SubtitleStreams[static_cast<size_t>(SubtitleCount++)] = static_cast<std::uint8_t>(i);
                break;
            // Data streams are only logged. Their discard setting is left as it is.
            case AVMEDIA_TYPE_DATA:
                LogFmt(EVT_WARNING, "Stream #%d (data): skipped (codec type %d)", n, static_cast<int>(par->codec_type));
                break;
            default:
                LogFmt(EVT_WARNING, "Stream #%d (unknown): skipped (codec type %d)", n,
                       static_cast<int>(par->codec_type));
                break;
        }
    }
    return Refused;
}

// Takes size, pixel format, aspect and rotation from the chosen stream, and sets the frame rate
// and frame duration from the stream's rates and time base. When the rates show a film source, the
// film constants replace them.
void TAv_input_file::SetMainVideo(int Stream) {
    AVStream* st = FormatContext->streams[Stream];
    const AVCodecParameters* par = st->codecpar;
    AVCodecContext* ctx = Decoders_[static_cast<size_t>(Stream)]->Context();
    VideoStream = Stream;
    Width = par->width;
    Height = par->height;
    PixelFormat = static_cast<AVPixelFormat>(par->format);

    // The codec's sample aspect; where the container alone carries one, the container's.
    AVRational sar = par->sample_aspect_ratio;
    if (sar.num == 0 && st->sample_aspect_ratio.num != 0 && st->sample_aspect_ratio.den != 0)
        sar = st->sample_aspect_ratio;
    // The last argument tells ComputeAspect whether the stream is MPEG-2 video.
    TAspectResult a = ComputeAspect(Width, Height, R32(sar), par->codec_id == AV_CODEC_ID_MPEG2VIDEO);
    SampleAspectNum = a.SampleAspect.Num;
    SampleAspectDen = a.SampleAspect.Den;
    std::size_t MatrixSize = 0;
    const std::uint8_t* Matrix = AvFormat.av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &MatrixSize);
    // A display matrix needs nine 32-bit entries (36 bytes). Absent or shorter side data means no
    // rotation.
    Rotation = Matrix && MatrixSize >= 9 * sizeof(std::int32_t)
                   ? DisplayRotation(AvUtil.av_display_rotation_get(reinterpret_cast<const std::int32_t*>(Matrix)))
                   : 0;
    // The aspect ratio is adjusted for the rotation, so a quarter turn can swap the sides of the
    // ratio.
    AspectRatio = RotatedAspect(a.AspectRatio, Rotation);

    ctx->workaround_bugs = WorkaroundBugs;
    TFrameTiming t = ComputeFrameTiming(R32(st->r_frame_rate), R32(st->avg_frame_rate), R32(st->time_base));
    FrameRateNum = t.FrameRate.Num;
    FrameRateDen = t.FrameRate.Den;
    FrameDuration = t.FrameDuration;

    // The decoder's rate before decoding is the stream's average frame rate.
    const AVRational avg = st->avg_frame_rate;
    if (avg.num > 0 && avg.den > 0) {
        // An average rate of 25/1 gives the decoder a time base of 1/25.
        ctx->time_base = AVRational{avg.den, avg.num};
        const TRational32 codecTimeBase{avg.den, avg.num};
        if (IsFilmSource(t.FrameRate, codecTimeBase)) {
            LogFmt(EVT_INFO, "video stream comes from film source: %2.2f (%d/%d) -> %2.2f (%d/%d)",
                   static_cast<double>(codecTimeBase.Den) / codecTimeBase.Num, codecTimeBase.Den, codecTimeBase.Num,
                   static_cast<double>(FrameRateNum) / FrameRateDen, FrameRateNum, FrameRateDen);
            ctx->time_base = AVRational{FilmTimeBase.Num, FilmTimeBase.Den};
            FrameRateNum = FilmFrameRate.Num;
            FrameRateDen = FilmFrameRate.Den;
            FrameDuration = FilmFrameDuration;
        }
    }
}

// Acts only on an input marked open. A half-opened input keeps its context here, which is why
// Open's failure paths also call ReleaseContext.
void TAv_input_file::Close() {
    if (!Opened) return;
    CloseDecoders();
    ReleaseContext();
    AudioCount = SubtitleCount = VideoCount = 0;
    AudioStreams.fill(0);
    Opened = false;
}

// Unreferences the packet's previous contents first, so a packet can be reused from call to call.
// Exceptions from the own demuxer or the read stream become EIO. The end of the input also returns
// false, with LastResult negative.
bool TAv_input_file::ReadPacket(AVPacket* Packet) {
    if (!Opened || !FormatContext || !Packet) {
        LastResult = AVERROR(EINVAL);
        return false;
    }
    try {
        AvCodec.av_packet_unref(Packet);
        LastResult = OwnInput_ ? OwnInput_->ReadPacket(FormatContext, Packet)
                               : AvFormat.av_read_frame(FormatContext, Packet);
    } catch (...) {
        LastResult = AVERROR(EIO);
        return false;
    }
    return LastResult >= 0;
}

TAvDecoder* TAv_input_file::Decoder(int Stream) const {
    // Negative or out-of-range indexes give nullptr, so VideoStream -1 (no video) yields no
    // decoder.
    if (Stream < 0 || static_cast<size_t>(Stream) >= Decoders_.size()) return nullptr;
    return Decoders_[static_cast<size_t>(Stream)].get();
}

AVCodecContext* TAv_input_file::CodecContext(int Stream) const {
    TAvDecoder* d = Decoder(Stream);
    return d ? d->Context() : nullptr;
}

// Decodes with the main video stream's decoder, which OpenDecoders must have opened; otherwise it
// fails with EINVAL. The output size is set to Width and Height before each call.
bool TAv_input_file::DecodeVideoFrame(AVPacket* Packet, AVFrame* Picture, bool& GotPicture) {
    GotPicture = false;
    TAvDecoder* d = Decoder(VideoStream);
    if (!d || !d->IsOpen()) {
        LastResult = AVERROR(EINVAL);
        return false;
    }
    d->SetPictureSize(Width, Height);
    LastResult = d->DecodeVideo(Packet, Picture, GotPicture);
    if (d->LastConversionFailed()) Log(EVT_WARNING, "pixel format conversion not handled");
    return LastResult >= 0;
}

int TAv_input_file::SeekContext(std::int64_t Time, int Flags) {
    // Stream -1 makes Time count in AV_TIME_BASE units across the whole input.
    int r = OwnInput_ ? OwnInput_->Seek(FormatContext, -1, Time, Flags)
                      : AvFormat.av_seek_frame(FormatContext, -1, Time, Flags);
    // Decoders are flushed only after a successful seek, so that frames buffered from the old
    // position are not given out.
    if (r >= 0)
        for (auto& d : Decoders_)
            if (d) d->Flush();
    return r;
}

bool TAv_input_file::Seek(std::int64_t Time) {
    if (!Opened || !FormatContext) return false;
    int r = SeekContext(Time, 0);
    if (r < 0) {
        LogFmt(EVT_WARNING, "%s: could not seek to position %0.3f",
               UniExtractFileName(Files.Count() > 0 ? Files.GetItem(0).FileName : std::string()),
               static_cast<double>(Time) / AV_TIME_BASE);
        return false;
    }
    return true;
}

bool TAv_input_file::SeekAtOrBefore(std::int64_t Time) {
    if (!Opened || !FormatContext) return false;
    // Tries to land at or before Time first, and falls back to the library's default direction.
    return SeekContext(Time, AVSEEK_FLAG_BACKWARD) >= 0 || SeekContext(Time, 0) >= 0;
}

// Opens a decoder for each stream that is not discarded, creating any that is missing. Streams
// without a decoder or whose decoder fails to open are logged and skipped. Once one decoder is
// open the input counts as having its decoders open, and later calls return at once.
bool TAv_input_file::OpenDecoders() {
    if (DecodersOpen) return true;
    if (!Opened || !FormatContext) return false;
    bool any = false;
    for (unsigned i = 0; i < FormatContext->nb_streams; ++i) {
        AVStream* st = FormatContext->streams[i];
        if (st->discard >= AVDISCARD_ALL) continue;
        // nb_streams can exceed the list made by ClassifyStreams, so the list grows to match.
        if (i >= Decoders_.size()) Decoders_.resize(i + 1);
        if (!Decoders_[i]) {
            Decoders_[i] = std::make_unique<TAvDecoder>(st->codecpar);
            Decoders_[i]->Context()->pkt_timebase = st->time_base;
        }
        TAvDecoder& d = *Decoders_[i];
        if (d.IsOpen()) {
            any = true;
            continue;
        }
        if (!d.Find()) {
            LogFmt(EVT_WARNING, "Unsupported decoder (id=%d) for input stream #%d", static_cast<int>(st->codecpar->codec_id),
                   static_cast<int>(i));
            continue;
        }
        int r = d.Open(ThreadCount);
        if (r < 0) {
            LogFmt(EVT_ERROR, "[Code 0x%.8xh] - Decoder %s won't open", static_cast<std::uint32_t>(r), d.CodecName());
            continue;
        }
        any = true;
    }
    DecodersOpen = any;
    return any;
}

void TAv_input_file::CloseDecoders() {
    if (!DecodersOpen) return;
    for (auto& d : Decoders_)
        if (d) d->Close();
    DecodersOpen = false;
}

// Reads packets from the current position and keeps, per stream, the earliest pts (plus any audio
// priming dropped at the start) and the earliest dts in microseconds. It then makes both sets
// relative to their smallest value. Returns whether the scan judged itself complete.
bool TAv_input_file::ScanStartTimes() {
    Aborted = false;
    FirstPts.fill(Largest);
    FirstDts.fill(Largest);
    // With no open input the count is 0: nothing is read, and every entry ends as 0.
    const unsigned count = Opened && FormatContext ? FormatContext->nb_streams : 0;
    std::vector<bool> waited(count, false);
    for (unsigned i = 0; i < count; ++i) {
        const AVStream* st = FormatContext->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        // Streams that deliver no packets (skipped ones) are not waited for.
        waited[i] = (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && st->discard < AVDISCARD_ALL;
    }
    // A stream may begin long after the others (sound added to a camera's pictures, a
    // programme cut from a broadcast): the scan goes on until every used stream showed
    // its first times, within a generous limit.
    TStartScan scan(waited);
    bool ended = false;
    if (count > 0) {
        TAvPacketPtr pkt = MakeAvPacket();
        for (;;) {
            if (scan.Settled() || Aborted) break;
            // The limit is checked against the byte position of the read stream.
            if (scan.PastLimit(ReadStream_ ? ReadStream_->Position() : 0)) break;
            if (!ReadPacket(pkt.get())) {
                ended = true;
                break;
            }
            const int si = pkt->stream_index;
            if (si >= 0 && static_cast<unsigned>(si) < count) {
                const AVStream* st = FormatContext->streams[si];
                // Packets carrying neither time are counted as untimed, with time 0.
                const bool timed = pkt->pts != AV_NOPTS_VALUE || pkt->dts != AV_NOPTS_VALUE;
                const std::int64_t time =
                    timed ? ToMicroseconds(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, st->time_base) : 0;
                scan.Count(si, timed, time);
                if (st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) {
                    // Sound begins where the decoder's output begins, after any priming it drops.
                    if (pkt->pts != AV_NOPTS_VALUE)
                        FirstPts[Slot(si)] = std::min(FirstPts[Slot(si)], ToMicroseconds(pkt->pts, st->time_base) +
                                                                              SkippedStartMicroseconds(*pkt, *st));
                    if (pkt->dts != AV_NOPTS_VALUE)
                        FirstDts[Slot(si)] = std::min(FirstDts[Slot(si)], ToMicroseconds(pkt->dts, st->time_base));
                }
            }
            AvCodec.av_packet_unref(pkt.get());
        }
        // A used stream not met before the scan stopped short of the end begins after
        // everything it read: at least that late (its delay is then too big to apply). One
        // not met in the whole file has nothing to place and starts with the others.
        if (!ended && !Aborted)
            for (unsigned i = 0; i < count && i < MaxInputStreams; ++i)
                if (scan.Unseen(static_cast<int>(i))) FirstPts[Slot(static_cast<int>(i))] = scan.Latest();
    }
    // Subtracts the smallest entry from each and returns that smallest entry as the base. With
    // entries {2000000, 2500000, unseen}, the base is 2000000 and the entries become {0, 500000,
    // 0}.
    auto relative = [](std::array<std::int64_t, MaxInputStreams>& Entries) {
        std::int64_t base = *std::min_element(Entries.begin(), Entries.end());
        if (base == Largest) base = 0;  // nothing was seen
        for (auto& e : Entries) e = e == Largest ? 0 : e - base;
        return base;
    };
    FirstPtsBase = relative(FirstPts);
    FirstDtsBase = relative(FirstDts);
    StartTimesScanned = scan.Complete();
    return StartTimesScanned;
}

// Reads every packet and adds up the durations of the main video stream's packets, reporting
// progress after each one. An aborted run estimates the total from the share of bytes read; a run
// to the end marks the duration as measured. The input is then sought back to its start.
std::int64_t TAv_input_file::MeasureDuration() {
    Aborted = false;
    std::int64_t total = 0;
    if (!Opened || !FormatContext) return 0;
    {
        TAvPacketPtr pkt = MakeAvPacket();
        while (!Aborted && ReadPacket(pkt.get())) {
            if (pkt->stream_index == VideoStream) {
                total += ToMicroseconds(pkt->duration, FormatContext->streams[VideoStream]->time_base);
                if (OnProgress) OnProgress(this, ReadStream_->Position(), ReadFiles.TotalSize(), total);
            }
            AvCodec.av_packet_unref(pkt.get());
        }
    }
    const std::int64_t position = ReadStream_->Position();
    if (Aborted && position > 0)
        total = ExtrapolateDuration(total, ReadFiles.TotalSize(), position);
    else
        DurationMeasured = true;
    try {
        // The seek's result is not checked; only an exception from it closes the input.
        SeekContext(0, AVSEEK_FLAG_BACKWARD);
    } catch (...) {
        Close();
    }
    return total;
}

// A duration set by the user overrides the container's.
std::int64_t TAv_input_file::GetDuration() const { return UserDuration != AvTimeMissing ? UserDuration : Duration; }

// A negative value clears the override.
void TAv_input_file::SetUserDuration(std::int64_t Value) { UserDuration = Value < 0 ? AvTimeMissing : Value; }

TDateTime TAv_input_file::DurationAsDateTime() const {
    if (Duration == AvTimeMissing) return 0;
    // Converts microseconds to days, so 43200000000 microseconds (12 hours) give 0.5.
    return static_cast<double>(Duration) / MicroSecsPerDay;
}

int TAv_input_file::StreamCount() const {
    return Opened && FormatContext ? static_cast<int>(FormatContext->nb_streams) : 0;
}

std::string TAv_input_file::FormatName() const { return InputFormat.Name(); }

std::string TAv_input_file::StreamDescription(int Stream) const {
    if (Stream < 0 || Stream >= StreamCount()) return "Not a valid stream";
    const std::string Text = AvStreamText(FormatContext->streams[Stream]);
    // An empty description gets the same fallback text as an invalid index.
    return Text.empty() ? "Not a valid stream" : Text;
}

float TAv_input_file::FrameRate() const {
    // 30000/1001 gives about 29.97. A zero denominator gives 0.
    return FrameRateDen != 0 ? static_cast<float>(FrameRateNum) / static_cast<float>(FrameRateDen) : 0.0f;
}

AVStream* TAv_input_file::AudioStream(int N) const {
    // N counts only the kept audio streams, in the order ClassifyStreams met them.
    if (N < 0 || N >= AudioCount || !FormatContext) return nullptr;
    const unsigned s = AudioStreams[static_cast<size_t>(N)];
    return s < FormatContext->nb_streams ? FormatContext->streams[s] : nullptr;
}

bool TAv_input_file::SoftPulldownFilm() const { return FilmRate().Num > 0; }

TRational32 TAv_input_file::FilmRate() const {
    // Only an own demuxer that provides soft pulldown reports a film rate. Otherwise the rate is
    // {0, 1}, and SoftPulldownFilm is false.
    const auto* Film = dynamic_cast<const TSoftPulldownProvider*>(OwnDemuxer());
    return Film ? Film->FilmRate() : TRational32{0, 1};
}

// The array takes ownership. The returned pointer stays valid until that item is deleted or the
// array goes away.
TAv_input_file* Tav_input_file_array::Add(std::unique_ptr<TAv_input_file> Item) {
    Items_.push_back(std::move(Item));
    return Items_.back().get();
}

// Compares pointers in order and returns -1 for an item the array does not hold.
int Tav_input_file_array::IndexOf(const TAv_input_file* Item) const {
    for (size_t i = 0; i < Items_.size(); ++i)
        if (Items_[i].get() == Item) return static_cast<int>(i);
    return -1;
}

void Tav_input_file_array::Delete(int Index) {
    if (Index < 0 || static_cast<size_t>(Index) >= Items_.size()) throw std::out_of_range("List index out of bounds");
    Items_.erase(Items_.begin() + Index);
}

// Opens a separate probe input over the given files (the parameter hides the member Files), scans
// its start times, and copies the per-stream times for the streams both inputs have. Returns true
// once the probe opened, even when its scan was incomplete; StartTimesScanned records that. The
// probe closes itself on leaving.
bool TAv_input_file::TakeStartTimesFrom(const TFileCluster& Files) {
    TAv_input_file Probe;
    Probe.SetFiles(Files);
    if (!Probe.Open()) return false;
    StartTimesScanned = Probe.ScanStartTimes();
    for (int i = 0; i < StreamCount() && i < Probe.StreamCount(); ++i) {
        SetFirstPts(i, Probe.GetFirstPts(i));
        SetFirstDts(i, Probe.GetFirstDts(i));
    }
    FirstPtsBase = Probe.FirstPtsBase;
    FirstDtsBase = Probe.FirstDtsBase;
    return true;
}

}  // namespace orv
