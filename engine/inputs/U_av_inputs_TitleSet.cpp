/*
 * Builds one DVD title set from opened inputs. Each input's streams are registered in Streams, and
 * a continuation part's streams are chained to the matching streams of its predecessor. The caller
 * then numbers the kept streams with DVD stream ids and rebases their start delays on the earliest
 * stream. The remaining methods sum durations, carried audio rates and sizes, bytes read and the
 * 90 kHz clock. Palette, VobCounter and the title's picture properties are state shared across
 * every AddInputFile call.
 */
#include "engine/inputs/U_av_inputs_TitleSet.h"

#include <algorithm>
#include <limits>

#include "engine/convert/U_av_convert_50_Rules.h"
#include "engine/inputs/U_av_inputs_TitleSetHooks.h"
#include "engine/inputs/U_av_inputs_TitleSetMath.h"

namespace orv {

namespace {

// Bit/s an audio stream takes on the disc: AC-3 and DTS that the DVD takes keep their own
// rate, anything else is encoded to AC-3 at 192 kbit/s (up to stereo) or 448 kbit/s.
std::int64_t CarriedAudioRate(const AVCodecParameters& Par) {
    return WrittenAudioBitRate(Par.codec_id, Par.sample_rate, Par.bit_rate, Par.ch_layout.nb_channels);
}

// A duration that is unknown (missing) or negative counts as nothing.
std::int64_t KnownDuration(std::int64_t D) { return D > 0 ? D : 0; }

}  // namespace

AVMediaType TAV_Input_Stream::CodecType() const {
    return Stream && Stream->codecpar ? Stream->codecpar->codec_type : AVMEDIA_TYPE_UNKNOWN;
}

TAV_Input_Stream* TAv_Input_Stream_Array::Add(std::unique_ptr<TAV_Input_Stream> Item) {
    Items_.push_back(std::move(Item));
    return Items_.back().get();
}

TAV_Input_Stream* TAv_Input_Stream_Array::FindByStream(const AVStream* Stream) const {
    if (!Stream) return nullptr;
    for (const auto& s : Items_)
        if (s->Stream == Stream) return s.get();
    return nullptr;
}

Tav_titleset* Tav_titlesetList::Add(std::unique_ptr<Tav_titleset> Item) {
    Items_.push_back(std::move(Item));
    return Items_.back().get();
}

// VobuCollection keeps Palette's address, so Palette must be built first; it starts with black and
// white as its first two colours until a source palette replaces them.
Tav_titleset::Tav_titleset() : VobuCollection(std::make_unique<TVobuCollection>(&Palette)) {
    Palette.Add(0x000000);
    Palette.Add(0xFFFFFF);
}

Tav_titleset::~Tav_titleset() {
    // Streams and subtitle readers refer to the inputs: they go first.
    ClearSubtitles();
    Streams.Clear();
    ExternalStreams_.Clear();
    InputFiles.Clear();
    // VobuCollection goes last because it reads Palette and may refer to what the inputs produced.
    VobuCollection.reset();
}

TAv_input_file* Tav_titleset::AddInputFile(const TFileCluster& Files, int RateNum, int RateDen,
                                           TAv_input_file* Predecessor, std::int64_t UserDuration) {
    auto input = std::make_unique<TAv_input_file>();
    input->ThreadCount = ThreadCount;
    input->OnLog = OnLog;
    input->SetFiles(Files);
    // On failure the unique_ptr frees the input, so InputFiles, LastInput and the counters stay as
    // they were.
    if (!input->Open()) {
        LogFmt(EVT_ERROR, "Input file \"%s\" can't be opened",
               Files.Count() > 0 ? Files.GetItem(0).FileName : std::string());
        return nullptr;
    }

    TAv_input_file* in = InputFiles.Add(std::move(input));
    LastInput = in;
    // A given user duration wins; otherwise the input's own Duration becomes its user duration.
    in->SetUserDuration(UserDuration != AvTimeMissing ? UserDuration : in->Duration);
    // Both parts must be positive, so 0/1 or 24000/0 leave the demuxer's rate in place.
    if (RateNum > 0 && RateDen > 0) {
        in->FrameRateNum = RateNum;
        in->FrameRateDen = RateDen;
    }

    if (in->FormatName() == "IFO/VOB/BUP") {
        // Only a demuxer that implements the palette hook supplies colours, and only when it
        // reports having some.
        if (const auto* source = dynamic_cast<const TSourcePaletteProvider*>(in->OwnDemuxer())) {
            std::array<std::uint32_t, 16> colors{};
            if (source->SourcePalette(colors)) Palette.SetColors(colors);
        }
    }

    // Only inputs with video advance VobCounter. For inputs video A, audio B, video C, the VobIds
    // are 1, 1, 2. An audio-only first input gets 0.
    if (in->HasVideo) ++VobCounter;
    in->VobId = VobCounter;
    // FrameRate 0 means no video input was seen yet, so the first video input fixes the title's
    // aspect, rates and start position.
    if (in->HasVideo && FrameRate == 0) {
        AspectRatio = in->AspectRatio;
        FrameRate = in->FrameRate();
        FrameRateNum = in->FrameRateNum;
        FrameRateDen = in->FrameRateDen;
        FilmRate = in->FilmRate();
        StartPosition = in->StartPosition;
    }

    const int inputIndex = InputFiles.IndexOf(in);
    for (int i = 0; i < in->StreamCount(); ++i) {
        auto created = std::make_unique<TAV_Input_Stream>(in, in->FormatContext->streams[i]);
        TAV_Input_Stream& s = *created;
        switch (s.CodecType()) {
            case AVMEDIA_TYPE_VIDEO: ++VideoStreamCount; break;
            case AVMEDIA_TYPE_AUDIO: ++AudioStreamCount; break;
            case AVMEDIA_TYPE_SUBTITLE: ++SubtitleStreamCount; break;
            default: break;
        }
        s.InputIndex = inputIndex;
        // The count before Add is the position the stream will take, so Index always equals its
        // place in Streams.
        s.Index = Streams.Count();
        if (Predecessor) {
            TAV_Input_Stream* partner = nullptr;
            // A stream is paired with the first unchained, non-external stream of the same kind in
            // the predecessor. For two audio streams in each part, the first pairs with the first
            // and the second with the second.
            for (int k = 0; k < Streams.Count() && !partner; ++k) {
                TAV_Input_Stream& old = Streams[k];
                if (old.InputFile == Predecessor && !old.External && old.CodecType() == s.CodecType() &&
                    !old.Successor)
                    partner = &old;
            }
            if (partner) {
                partner->Successor = &s;
                s.Predecessor = partner;
            } else {
                // An unmatched stream stays unchained and is later numbered as a stream of its
                // own.
                Log(EVT_WARNING, "Added file has a stream that doesn't match its predecessor");
            }
        }
        Streams.Add(std::move(created));
    }
    return in;
}

void Tav_titleset::AssignTypeSettings(const TTypeSettingList& Settings) {
    // Assigning the list to itself is skipped, since Assign could clear its own source first.
    if (&Settings != &TypeSettings) TypeSettings.Assign(Settings);
}

int Tav_titleset::NumberDvdStreams() {
    int audio = 0, subtitles = 0, result = 0;
    for (int i = 0; i < Streams.Count(); ++i) {
        TAV_Input_Stream& s = Streams[i];
        if (s.Discard) continue;
        // A continuation whose first part is not carried starts a stream of its own.
        const TAV_Input_Stream* pred = s.Predecessor && !s.Predecessor->Discard ? s.Predecessor : nullptr;
        switch (s.CodecType()) {
            case AVMEDIA_TYPE_VIDEO:
                s.DvdStreamId = DvdVideoStreamId;
                break;
            case AVMEDIA_TYPE_AUDIO:
                if (pred) {
                    // A continuation reuses its first part's id and takes no slot. Audio ids run
                    // 0x80, 0x81, … and sub-picture ids run 0x20, 0x21, ….
                    s.DvdStreamId = pred->DvdStreamId;
                } else if (audio >= DvdAudioStreams) {
                    LogFmt(EVT_WARNING, "Audio stream #%d discarded: a DVD carries at most %d audio streams", s.Index,
                           DvdAudioStreams);
                    s.Discard = true;
                    // The continue also keeps a discarded stream out of the returned count.
                    continue;
                } else {
                    s.DvdStreamId = static_cast<std::uint8_t>(DvdAudioStreamIdBase + audio++);
                }
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                if (pred) {
                    s.DvdStreamId = pred->DvdStreamId;
                } else if (subtitles >= DvdSubpictureStreams) {
                    LogFmt(EVT_WARNING, "Subtitle stream #%d discarded: a DVD carries at most %d subtitle streams",
                           s.Index, DvdSubpictureStreams);
                    s.Discard = true;
                    continue;
                } else {
                    // The default sub-picture number is the subtitle's position among carried
                    // subtitles, which is taken before the increment.
                    if (s.DefaultSubtitle) VobuCollection->DefaultSubpictureStream = subtitles;
                    s.DvdStreamId = static_cast<std::uint8_t>(DvdSubpictureStreamIdBase + subtitles++);
                }
                break;
            default:
                break;
        }
        // Video and other kinds count too, as long as they are kept and start no chain.
        if (!pred) ++result;
    }
    return result;
}

bool Tav_titleset::CheckStreamDelays() {
    const int n = Streams.Count();
    if (n == 0) return true;
    std::vector<std::int64_t> d(static_cast<size_t>(n));
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < n; ++i) {
        const TAV_Input_Stream& s = Streams[i];
        std::int64_t v = s.Delay;
        // External streams have no demuxed first PTS, so only their Delay counts. They still take
        // part in finding the smallest start.
        if (!s.External && s.Stream) v = SatAdd(v, s.InputFile->GetFirstPts(s.Stream->index));
        d[static_cast<size_t>(i)] = v;
        smallest = std::min(smallest, v);
    }
    for (int i = 0; i < n; ++i) {
        TAV_Input_Stream& s = Streams[i];
        if (s.External || !s.Stream) continue;
        // Example: a stream starting at 40000 µs against an earliest stream at 0 gets Delay 40000.
        // A gap above MaxStreamDelay leaves the old Delay and logs a warning instead.
        const std::int64_t v = SatSub(d[static_cast<size_t>(i)], smallest);
        if (v > MaxStreamDelay)
            LogFmt(EVT_WARNING, "Stream #%d delay (%.2f ms) is too big, your video file is not correctly multiplexed.",
                   s.Index, static_cast<double>(v) / 1000.0);
        else
            s.Delay = v;
    }
    return true;
}

std::int64_t Tav_titleset::TotalDuration() const {
    std::int64_t total = 0;
    for (int i = 0; i < InputFiles.Count(); ++i) {
        const TAv_input_file& in = InputFiles[i];
        // GetDuration is the measured length, while ExpectedDuration prefers the user duration.
        if (in.HasVideo) total = SatAdd(total, KnownDuration(in.GetDuration()));
    }
    return total;
}

std::int64_t Tav_titleset::ExpectedDuration() const {
    std::int64_t total = 0;
    for (int i = 0; i < InputFiles.Count(); ++i) {
        const TAv_input_file& in = InputFiles[i];
        if (!in.HasVideo) continue;
        total = SatAdd(total, KnownDuration(in.UserDuration != AvTimeMissing ? in.UserDuration : in.Duration));
    }
    return total;
}

std::int64_t Tav_titleset::AudioBitRate() const {
    std::int64_t total = 0;
    for (int i = 0; i < InputFiles.Count(); ++i) {
        const TAv_input_file& in = InputFiles[i];
        // Every audio stream of every input is summed, whether it is discarded or not.
        for (int n = 0; n < in.AudioCount; ++n)
            if (const AVStream* st = in.AudioStream(n)) total = SatAdd(total, CarriedAudioRate(*st->codecpar));
    }
    return total;
}

std::int64_t Tav_titleset::AudioSize() const {
    std::int64_t bits = 0;
    for (int i = 0; i < InputFiles.Count(); ++i) {
        const TAv_input_file& in = InputFiles[i];
        // Microseconds become milliseconds so the product stays small. For 2,000,000 µs at 192000
        // bit/s, 2000 × 192000 / 1000 gives 384,000 bits, which is 48,000 bytes.
        const std::int64_t ms = KnownDuration(in.GetDuration()) / 1000;
        for (int n = 0; n < in.AudioCount; ++n)
            if (const AVStream* st = in.AudioStream(n))
                bits = SatAdd(bits, SatMul(ms, CarriedAudioRate(*st->codecpar)) / 1000);
    }
    return bits / 8;
}

std::int64_t Tav_titleset::AddClock(std::int64_t Ticks) {
    // 1,000,000 / 90,000 reduces to 100/9, so 3600 ticks add 40000 µs. Any remainder is dropped on
    // each call.
    const std::int64_t added = Ticks * 100 / 9;
    Clock += added;
    return added;
}

std::int64_t Tav_titleset::BytesRead() const {
    std::int64_t total = 0;
    for (int i = 0; i < InputFiles.Count(); ++i)
        if (TFileClusterReadOnlyStream* rs = InputFiles[i].ReadStream()) total += rs->Position();
    return total;
}

std::int64_t Tav_titleset::TotalFileSize() const {
    std::int64_t total = 0;
    for (int i = 0; i < InputFiles.Count(); ++i) total += InputFiles[i].ReadFiles.TotalSize();
    return total;
}

}  // namespace orv
