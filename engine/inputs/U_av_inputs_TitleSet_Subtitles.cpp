// External subtitle files of a title set: their frames are loaded into the title set's
// frame list, and every used stream of a file becomes a sub-picture stream of the title.
#include <array>
#include <cstdlib>
#include <string>

#include "engine/inputs/U_av_inputs_TitleSet.h"
#include "engine/dvd/U_IFO_Languages.h"

namespace orv {

namespace {

// Size of the picture the subtitle styles are laid out for.
constexpr int SubtitleRenderWidth = 720;
constexpr int SubtitleRenderHeightPal = 572;
constexpr int SubtitleRenderHeightNtsc = 476;

// The 16 colours of the VobSub header a DVD subtitle track carries (Matroska keeps the
// IDX lines "size:" and "palette: rrggbb, ..." as the track's header); false without one.
bool TrackPalette(const AVStream& Stream, std::array<TSttColor, TDVDPalette::MaxColors>& Colors) {
    const AVCodecParameters* par = Stream.codecpar;
    if (!par || par->codec_id != AV_CODEC_ID_DVD_SUBTITLE || !par->extradata || par->extradata_size <= 0) return false;
    const std::string header(reinterpret_cast<const char*>(par->extradata),
                             static_cast<std::size_t>(par->extradata_size));
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find('\n', at);
        if (end == std::string::npos) end = header.size();
        const std::string line = header.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 8, "palette:") != 0) continue;
        const char* p = line.c_str() + 8;
        for (auto& color : Colors) {
            char* next = nullptr;
            const unsigned long rgb = std::strtoul(p, &next, 16);
            if (next == p) return false;
            color = 0xFF000000u | static_cast<TSttColor>(rgb & 0xFFFFFF);
            p = next;
            while (*p == ',' || *p == ' ') ++p;
        }
        return true;
    }
    return false;
}

}  // namespace

TAbstractSubtitleFile* Tav_titleset::AddSubtitleFile(E_SubtitleFileFormat Format, const TApplyToReader& Apply) {
    std::unique_ptr<TAbstractSubtitleFile> reader;
    switch (Format) {
        case SFF_SRT: reader = std::make_unique<TSrtSubtitleFile>(); break;
        case SFF_SUBIDX: reader = std::make_unique<TSubIdxSubtitleFile>(); break;
        case SFF_SSA: reader = std::make_unique<TSSaSubtitleFile>(); break;
        default: return nullptr;
    }
    if (!LastInput) {
        Log(EVT_ERROR, "A subtitle file needs the video it belongs to: add an input first");
        return nullptr;
    }
    reader->OnLog = OnLog;
    if (Apply) Apply(*reader);
    TAbstractSubtitleFile* added = reader.get();
    SubtitleFiles.Add(std::move(reader));
    SubtitleInputs_.push_back(LastInput);
    return added;
}

TAv_input_file* Tav_titleset::SubtitleFileInput(int Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= SubtitleInputs_.size()) return nullptr;
    return SubtitleInputs_[static_cast<size_t>(Index)];
}

void Tav_titleset::SetDefaultSubtitleFileStream(const TAbstractSubtitleFile* File, int Stream) {
    DefaultSubtitleFile_ = File;
    DefaultSubtitleFileStream_ = File ? Stream : -1;
}

void Tav_titleset::ClearSubtitles() {
    SubtitleFrames.Clear();
    SubtitleFiles.Clear();
    SubtitleInputs_.clear();
    SetDefaultSubtitleFileStream(nullptr, -1);
}

bool Tav_titleset::PrepareSubtitleStreams(bool Pal) {
    SubtitleFrames.Clear();
    const int height = Pal ? SubtitleRenderHeightPal : SubtitleRenderHeightNtsc;
    // A title without styles has its frames built with the default style the list adds
    // on the first look-up; it is added now so that it, too, is laid out for this picture
    // (else an NTSC title gets text placed below its last line and VobSub units re-coded
    // for PAL).
    if (TypeSettings.Count() == 0 && SubtitleFiles.Count() > 0) TypeSettings.Add();
    for (int i = 0; i < TypeSettings.Count(); ++i)
        if (TTypeSettingEntry* e = TypeSettings.GetItem(i)) {
            const std::string clamped = e->ClampMeasures();
            if (!clamped.empty()) LogFmt(EVT_WARNING, "Subtitle style \"%s\": %s", e->Name(), clamped);
            e->Rescale(SubtitleRenderWidth, height);
        }

    // A carried DVD subtitle track is copied as it is: its colour numbers mean the colours
    // of its own palette, which the title's palette takes over (the first such track's),
    // as it does a DVD source's. A VobSub file loaded below replaces it in turn.
    for (int i = 0; i < Streams.Count(); ++i) {
        const TAV_Input_Stream& s = Streams[i];
        std::array<TSttColor, TDVDPalette::MaxColors> colors{};
        if (!s.Discard && !s.External && s.Stream && TrackPalette(*s.Stream, colors)) {
            Palette.SetColors(colors);
            break;
        }
    }

    for (int f = 0; f < SubtitleFiles.Count(); ++f) {
        TAbstractSubtitleFile& file = *SubtitleFiles.GetItem(f);
        file.SetPalette(&Palette);
        if (!file.SetFrameListAndLoad(&SubtitleFrames)) {
            // The reader has logged why; a reader that did not is still named.
            if (SubtitleFrames.Aborted()) {
                SubtitleFrames.Clear();
                return false;
            }
            if (file.LoadError().empty())
                LogFmt(EVT_ERROR, "Subtitle file \"%s\" holds no subtitle that can be used", file.FirstFileName());
            SubtitleFrames.Clear();
            return false;
        }
        TAv_input_file* in = SubtitleFileInput(f);
        if (!in || !in->Opened || !in->FormatContext) {
            LogFmt(EVT_ERROR, "Subtitle file \"%s\": its video is not open", file.FirstFileName());
            SubtitleFrames.Clear();
            return false;
        }
        const int inputIndex = InputFiles.IndexOf(in);
        for (int n = 0; n < file.UsedStreamCount(); ++n) {
            const int stream = file.StreamOfIndex(n);
            if (stream < 0) break;
            AVStream* st = ExternalStreams_.Add();
            if (!st) {
                Log(EVT_ERROR, "Subtitle stream can't be allocated");
                SubtitleFrames.Clear();
                return false;
            }
            st->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
            st->codecpar->codec_id = AV_CODEC_ID_DVD_SUBTITLE;
            // The frames are stamped in 90 kHz units.
            st->time_base = AVRational{1, 90000};
            std::string code3;
            if (LanguageCode2To3(file.GetLanguage(stream), code3))
                AvUtil.av_dict_set(&st->metadata, "language", code3.c_str(), 0);

            auto created = std::make_unique<TAV_Input_Stream>(in, st);
            created->External = true;
            created->InputIndex = inputIndex;
            created->Index = Streams.Count();
            created->Delay = file.GetDelay(stream);
            created->Discard = false;
            created->DefaultSubtitle = &file == DefaultSubtitleFile_ && stream == DefaultSubtitleFileStream_;
            // The packets of these frames carry the title-set stream's position, which is
            // also the number of its output stream.
            SubtitleFrames.BindStream(&file, stream, created->Index);
            Streams.Add(std::move(created));
        }
    }
    SubtitleFrames.Rewind(&TypeSettings);
    return true;
}

}  // namespace orv
