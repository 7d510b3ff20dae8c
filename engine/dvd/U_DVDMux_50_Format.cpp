/*
 * Plugs the DVD multiplexer into an FFmpeg output as its own muxer. TDvdMuxer keeps a
 * TDvdMultiplexer and, per output, a TAvioWriter that presents the context's AVIOContext as a
 * TStream. WriteHeader builds the setup from the format context, with DvdMuxStreamOf translating
 * each AVStream. Every entry point catches exceptions, logs them through the multiplexer and
 * returns an AVERROR code. DvdMuxSetParameters has to run before the header, because the folder
 * and the collection it stores are read there.
 */
#include "engine/dvd/U_DVDMux_50_Format.h"

#include <climits>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/ffmpeg/U_AvRegistry.h"

namespace orv {

namespace {

// The context's byte writer as a stream: writes go through its buffer, and a
// write error of the file set behind it becomes an exception here.
class TAvioWriter : public TStream {
public:
    explicit TAvioWriter(AVIOContext* Pb) : Pb_(Pb) {}

    // Output only; reads report no bytes.
    std::int64_t Read(void*, std::int64_t) override { return 0; }

    std::int64_t Write(const void* Buffer, std::int64_t Count) override {
        const auto* P = static_cast<const unsigned char*>(Buffer);
        std::int64_t Done = 0;
        while (Done < Count) {
            // avio_write takes an int length, so large buffers go in chunks of at most INT_MAX / 2
            // bytes.
            const int N = static_cast<int>(std::min<std::int64_t>(Count - Done, INT_MAX / 2));
            AvFormat.avio_write(Pb_, P + Done, N);
            // avio_write returns nothing, so the context's error field is checked after each chunk
            // and a failure becomes an exception.
            Check();
            Done += N;
        }
        return Count;
    }

    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
        std::int64_t Target = Offset;
        if (Origin == soCurrent) {
            // A zero move from the current position is just a position query and does not seek.
            if (Offset == 0) return AvioTell(Pb_);
            Target = AvioTell(Pb_) + Offset;
        } else if (Origin == soEnd) {
            // Positions from the end are made absolute using GetSize, which flushes first so
            // buffered bytes are counted.
            Target = GetSize() + Offset;
        }
        const std::int64_t R = AvFormat.avio_seek(Pb_, Target, SEEK_SET);
        if (R < 0) throw std::runtime_error(Format("Cannot seek in the VOB output: %s", {AvErrorText(static_cast<int>(R))}));
        return R;
    }

    std::int64_t GetSize() override {
        // The buffer is flushed before asking for the size; unflushed bytes would otherwise be
        // missing from it.
        AvFormat.avio_flush(Pb_);
        Check();
        const std::int64_t S = AvFormat.avio_size(Pb_);
        if (S < 0) throw std::runtime_error(Format("Cannot read the size of the VOB output: %s", {AvErrorText(static_cast<int>(S))}));
        return S;
    }

    void Flush() {
        AvFormat.avio_flush(Pb_);
        Check();
    }

private:
    void Check() {
        if (Pb_->error < 0)
            throw std::runtime_error(Format("Cannot write the VOB output: %s", {AvErrorText(Pb_->error)}));
    }

    AVIOContext* Pb_;
};

TDvdAudioCodec AudioCodecOf(AVCodecID Id) {
    switch (Id) {
        case AV_CODEC_ID_AC3:
            return TDvdAudioCodec::Ac3;
        case AV_CODEC_ID_DTS:
            return TDvdAudioCodec::Dts;
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
            return TDvdAudioCodec::MpegAudio;
        case AV_CODEC_ID_PCM_S16BE:
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_S24BE:
        case AV_CODEC_ID_PCM_S24LE:
        case AV_CODEC_ID_PCM_DVD:
            return TDvdAudioCodec::Lpcm;
        default:
            return TDvdAudioCodec::Unknown;
    }
}

}  // namespace

TDvdMuxStream DvdMuxStreamOf(const AVStream& Stream) {
    TDvdMuxStream S;
    const AVCodecParameters* Par = Stream.codecpar;
    S.Id = Stream.id;
    // Streams set to AVDISCARD_ALL stay in the list, so stream indexes still match, but their
    // audio ids are left out of the interleaver.
    S.Discarded = Stream.discard == AVDISCARD_ALL;
    // Language and codec name are filled only when the matching FFmpeg library is loaded;
    // otherwise they stay empty.
    if (Stream.metadata && AvUtilLoaded())
        if (const AVDictionaryEntry* E = AvUtil.av_dict_get(Stream.metadata, "language", nullptr, 0))
            S.Language = E->value ? E->value : "";
    // Without codec parameters the stream stays of kind Other, with only id, discard flag and
    // language set.
    if (!Par) return S;
    if (AvCodecLoaded()) S.CodecName = AvCodec.avcodec_get_name(Par->codec_id);
    switch (Par->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            S.Kind = TDvdMuxStreamKind::Video;
            break;
        case AVMEDIA_TYPE_AUDIO:
            S.Kind = TDvdMuxStreamKind::Audio;
            S.AudioCodec = AudioCodecOf(Par->codec_id);
            S.Channels = Par->ch_layout.nb_channels;
            S.SampleRate = Par->sample_rate;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            S.Kind = TDvdMuxStreamKind::Subpicture;
            break;
        default:
            break;
    }
    return S;
}

// ---- TDvdMuxer ----

TDvdMuxer::TDvdMuxer() = default;

TDvdMuxer::~TDvdMuxer() = default;

int TDvdMuxer::Fail(const char* Operation, const std::exception& E, int Code) {
    Mux_.LogFmt(EVT_ERROR, "DVD multiplexer, %s: %s", Operation, E.what());
    return Code;
}

// The page highlight and log handlers are replaced only when given, so earlier ones survive a call
// without them.
int TDvdMuxer::SetParameters(AVFormatContext*, const TDvdMuxParameters& P) {
    Mux_.SetParameters(P.TvStandard, P.Collection);
    if (P.PageHighlight) Mux_.SetPageHighlight(P.PageHighlight);
    if (P.OnLog) Mux_.OnLog = P.OnLog;
    Folder_ = P.Folder;
    return 0;
}

int TDvdMuxer::WriteHeader(AVFormatContext* C) {
    try {
        if (!C || !C->pb) throw std::runtime_error("the output has no byte writer");
        TDvdMuxSetup Setup;
        Setup.FileName = C->url ? C->url : "";
        Setup.Folder = Folder_;
        // An unknown or non-positive duration is passed on as 0.
        Setup.DurationUs = C->duration != AV_NOPTS_VALUE && C->duration > 0 ? C->duration : 0;
        for (unsigned i = 0; i < C->nb_streams; ++i) Setup.Streams.push_back(DvdMuxStreamOf(*C->streams[i]));
        Writer_ = std::make_unique<TAvioWriter>(C->pb);
        Mux_.WriteHeader(*Writer_, Setup);
        return 0;
    } catch (const std::exception& E) {
        Writer_.reset();
        // A header failure drops the writer and reports EINVAL; packet and trailer failures report
        // EIO.
        return Fail("header", E, AVERROR(EINVAL));
    }
}

int TDvdMuxer::WritePacket(AVFormatContext*, AVPacket* Packet) {
    try {
        if (!Packet) throw std::runtime_error("no packet");
        TMuxPacket P;
        P.Pts = Packet->pts;
        P.Dts = Packet->dts;
        P.Duration = Packet->duration;
        P.StreamIndex = Packet->stream_index;
        if (Packet->data && Packet->size > 0)
            P.Data = std::span<const std::uint8_t>(Packet->data, static_cast<std::size_t>(Packet->size));
        Mux_.WritePacket(P, static_cast<const TMuxPacketInfo*>(Packet->opaque));
        return 0;
    } catch (const std::exception& E) {
        return Fail("packet", E, AVERROR(EIO));
    }
}

int TDvdMuxer::WriteTrailer(AVFormatContext*) {
    try {
        Mux_.WriteTrailer();
        // After the trailer, buffered bytes are pushed to the file so a late write error still
        // surfaces here.
        if (auto* W = dynamic_cast<TAvioWriter*>(Writer_.get())) W->Flush();
        Writer_.reset();
        return 0;
    } catch (const std::exception& E) {
        Writer_.reset();
        return Fail("trailer", E, AVERROR(EIO));
    }
}

// ---- the format ----

std::unique_ptr<TOwnMuxer> TDvdMuxFormat::CreateMuxer() const { return std::make_unique<TDvdMuxer>(); }

const TDvdMuxFormat& DvdMuxFormat() {
    // A function-local static, built once on first use and shared by registration and muxer
    // creation.
    static const TDvdMuxFormat Format;
    return Format;
}

bool RegisterDvdMux() { return RegisterOutputFormat(DvdMuxFormat()); }

int DvdMuxSetParameters(TAvOutput& Output, const TDvdMuxParameters& Parameters) {
    auto* Muxer = dynamic_cast<TDvdMuxer*>(Output.OwnMuxer());
    // EINVAL when the output's muxer is not a DVD muxer, including when it has none.
    if (!Muxer) return AVERROR(EINVAL);
    return Muxer->SetParameters(Output.Context(), Parameters);
}

}  // namespace orv
