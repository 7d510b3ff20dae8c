// The header step of the DVD title-set demuxer: the IFO, the video and sub-picture
// streams it declares, the duration and palette of its program chains and the VOB table.
// Every offset read from the IFO or from a navigation pack is checked against the data
// before it is used.
#include <algorithm>
#include <cctype>
#include <exception>
#include <span>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/ffmpeg/U_IFODemux.h"
#include "engine/ffmpeg/U_IFODemux_Sectors.h"

namespace orv {

using namespace ifodemux;

namespace {

constexpr double MicrosecondsPerDay = 86400.0 * 1e6;
// Program chains at least this long are the film itself, not one of its parts.
constexpr std::int64_t LongProgramChain = 960000000;

}  // namespace

AVStream* TIfoDemuxer::NewStream(AVFormatContext* Context, int Key, AVMediaType Type, AVCodecID Codec, bool Parse) {
    if (Key < 0 || Key >= static_cast<int>(StreamOfKey_.size()) || StreamOfKey_[static_cast<std::size_t>(Key)] >= 0)
        return nullptr;
    AVStream* St = AvFormat.avformat_new_stream(Context, nullptr);
    if (!St) throw std::bad_alloc();
    St->id = Key;
    St->time_base = AVRational{1, 90000};
    St->codecpar->codec_type = Type;
    St->codecpar->codec_id = Codec;
    StreamOfKey_[static_cast<std::size_t>(Key)] = St->index;
    Parse_.resize(static_cast<std::size_t>(St->index) + 1, false);
    Parse_[static_cast<std::size_t>(St->index)] = Parse;
    return St;
}

int TIfoDemuxer::ReadHeader(AVFormatContext* Context) {
    try {
        return ReadHeaderOf(Context);
    } catch (const std::exception& E) {
        Fail(E.what());
        Ifo_.reset();
        return -1;
    }
}

int TIfoDemuxer::ReadHeaderOf(AVFormatContext* Context) {
    if (!Context || !Context->pb || !Context->url) {
        Fail("The title set has no data to read");
        return AVERROR(EINVAL);
    }
    const std::string Opened = Context->url;
    const std::string Name = UniExtractFileName(Opened);
    TitleSet_ = Name.size() >= 6 && std::isdigit(static_cast<unsigned char>(Name[4])) &&
                        std::isdigit(static_cast<unsigned char>(Name[5]))
                    ? (Name[4] - '0') * 10 + (Name[5] - '0')
                    : 0;
    const std::string Folder = UniExtractFileDir(Opened, true);
    const std::string Wanted = TitleSet_ == 0 ? std::string("VIDEO_TS.IFO") : Format("VTS_%.2d_0.IFO", {TitleSet_});
    const std::string Found = UniFindFileNoCase(Folder, Wanted);
    IfoName_ = Found.empty() ? Folder + Wanted : Found;

    if (Found.empty()) {
        Fail(Format("The title set's IFO file \"%s\" is missing", {IfoName_}));
        return -1;
    }
    Ifo_ = std::make_unique<TIfo>();
    Ifo_->LoadFromFile(IfoName_);
    if (!Ifo_->IsValid()) {
        Fail(Format("\"%s\" is not a valid IFO file", {IfoName_}));
        Ifo_.reset();
        return -1;
    }
    if (!Ifo_->IsTitleSet()) {
        Fail(Format("\"%s\" is the disc's video manager and holds no title: open the title sets "
                    "(VTS_nn_0.IFO) instead",
                    {IfoName_}));
        Ifo_.reset();
        return -1;
    }

    const TIFOVideoAttributes& Attr = Ifo_->TitleAttributes();
    int Width = Attr.GetPictureWidth();
    int Height = Attr.GetPictureHeight();
    if ((Width != 720 && Width != 704 && Width != 352) || Height <= 0) {
        Fail(Format("\"%s\": the title set's picture (TV system %d, size code %d) is not supported",
                    {IfoName_, Attr.GetTVSystem(), Attr.GetPictureSize()}));
        Ifo_.reset();
        return -2;
    }
    DataSize_ = AvFormat.avio_size(Context->pb);
    if (DataSize_ < Sector) {
        Fail(Format("Title set %d has no title VOB files (%s)", {TitleSet_, Format("VTS_%.2d_1.VOB", {TitleSet_})}));
        Ifo_.reset();
        return AVERROR_INVALIDDATA;
    }

    // Video. Its size is the picture's own, from its first sequence header where there is
    // one: authoring tools set the attribute's picture-size bits in different places.
    AVStream* Video = NewStream(Context, IfoVideoKey, AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG2VIDEO, true);
    AVCodecParameters* Par = Video->codecpar;
    ReadPictureSize(Context->pb, Width, Height);
    Par->width = Width;
    Par->height = Height;
    Par->format = AV_PIX_FMT_YUV420P;
    const int Aspect = Attr.GetAspect();
    AVRational Sar = Aspect == IfoAspect4_3    ? AVRational{Height * 4, Width * 3}
                     : Aspect == IfoAspect16_9 ? AVRational{Height * 16, Width * 9}
                                               : AVRational{Height, Width};
    AvUtil.av_reduce(&Sar.num, &Sar.den, Sar.num, Sar.den, 1 << 30);
    Par->sample_aspect_ratio = Sar;
    Video->sample_aspect_ratio = Sar;
    const bool Pal = Ifo_->GetFrameRate() == 25;
    Video->r_frame_rate = Video->avg_frame_rate = Pal ? AVRational{25, 1} : AVRational{30000, 1001};
    // Film is coded at its own rate and shown at 29.97 or 25 by the pictures' repeat-field
    // flags: it is read as film, every picture once at the time its fields give, and a
    // disc made from it gets its pulldown back. NTSC film is declared at its rate; PAL
    // film keeps 25 as its stream's rate, so that a PAL disc stays PAL, and tells its
    // film rate apart (FilmRate).
    const TFieldRepeats Repeats = ReadFieldRepeats(Context->pb);
    if (!Pal && IsSoftPulldownFilm(Repeats)) {
        FilmRate_ = TRational32{24000, 1001};
        Video->r_frame_rate = Video->avg_frame_rate = AVRational{24000, 1001};
    } else if (Pal) {
        FilmRate_ = PalSoftPulldownFilmRate(Repeats);
    }

    BuildVobTable(Context);
    ReadDuration(Context);
    AddAudioStreams(Context);
    AddSubpictureStreams(Context);
    AvFormat.avio_seek(Context->pb, 0, SEEK_SET);
    return 0;
}

void TIfoDemuxer::ReadPictureSize(AVIOContext* Pb, int& Width, int& Height) {
    TPositionKeeper Keep(Pb);
    if (AvFormat.avio_seek(Pb, 0, SEEK_SET) < 0) return;
    // The video bytes of the first packets; a sequence header opens the first VOBU.
    std::vector<std::uint8_t> Video;
    for (int Packets = 0; Packets < 64 && Video.size() < 65536; ++Packets) {
        TPes P;
        if (ReadPesHeader(Pb, P) < 0) break;
        if (P.Key != IfoVideoKey) {
            AvFormat.avio_skip(Pb, P.Size);
            continue;
        }
        const std::size_t At = Video.size();
        Video.resize(At + static_cast<std::size_t>(P.Size));
        const int Got = AvFormat.avio_read(Pb, Video.data() + At, static_cast<int>(P.Size));
        Video.resize(At + static_cast<std::size_t>(std::max(0, Got)));
        for (std::size_t i = 0; i + 7 <= Video.size(); ++i) {
            if (Video[i] != 0 || Video[i + 1] != 0 || Video[i + 2] != 1 || Video[i + 3] != 0xB3) continue;
            const int W = (Video[i + 4] << 4) | (Video[i + 5] >> 4);
            const int H = ((Video[i + 5] & 0x0F) << 8) | Video[i + 6];
            if (W < 16 || H < 16 || W > 720 || H > 576) return;
            Width = W;
            Height = H;
            return;
        }
    }
}

TFieldRepeats CountFieldRepeats(std::span<const std::uint8_t> Video, int Limit) {
    TFieldRepeats R;
    CountMoreFieldRepeats(R, Video, Limit);
    return R;
}

void CountMoreFieldRepeats(TFieldRepeats& R, std::span<const std::uint8_t> Video, int Limit) {
    for (std::size_t i = 0; i + 8 <= Video.size() && R.Pictures < Limit; ++i) {
        if (Video[i] != 0 || Video[i + 1] != 0 || Video[i + 2] != 1) continue;
        const std::uint8_t Code = Video[i + 3];
        if (Code == 0xB8) {
            // A GOP header: its pictures are shown after those of the GOP before it.
            R.GopBase += R.GopPictures;
            R.GopPictures = 0;
        } else if (Code == 0x00) {
            // A picture header: the temporal reference, its place in the GOP's display order.
            R.TemporalReference = (Video[i + 4] << 2) | (Video[i + 5] >> 6);
            ++R.GopPictures;
        } else if (Code == 0xB5 && (Video[i + 4] >> 4) == 8) {
            // A picture coding extension: its fourth byte holds top_field_first (bit 7) and
            // repeat_first_field (bit 1).
            ++R.Pictures;
            if (Video[i + 7] & 0x02) {
                ++R.Repeats;
                R.RepeatIndices.push_back(R.GopBase + R.TemporalReference);
            }
            i += 7;
        }
    }
}

bool IsSoftPulldownFilm(const TFieldRepeats& R) { return R.Pictures >= 8 && R.Repeats * 3 >= R.Pictures; }

TRational32 PalSoftPulldownFilmRate(const TFieldRepeats& R) {
    if (R.RepeatIndices.size() < 3) return {0, 1};
    std::vector<int> At = R.RepeatIndices;
    std::sort(At.begin(), At.end());
    // Film at F pictures a second shown at 25 (50 fields) repeats a field every
    // F / (50 - 2 F) pictures. The repeats follow that spread when the k-th lies within a picture of
    // k such intervals after some start: the spread of their offsets from it.
    TRational32 Best{0, 1};
    double BestSpread = 2.0;  // a picture's slack beyond an exact cadence
    for (const TRational32 Film : {TRational32{24000, 1001}, TRational32{24, 1}}) {
        const double F = static_cast<double>(Film.Num) / Film.Den;
        const double Interval = F / (50.0 - 2.0 * F);
        // None of the repeats the pictures should hold is missing.
        if ((static_cast<double>(At.size()) + 1.0) * Interval < R.Pictures) continue;
        double Low = 0, High = 0;
        for (std::size_t k = 0; k < At.size(); ++k) {
            const double Off = At[k] - static_cast<double>(k) * Interval;
            Low = k == 0 ? Off : std::min(Low, Off);
            High = k == 0 ? Off : std::max(High, Off);
        }
        if (High - Low < BestSpread) {
            BestSpread = High - Low;
            Best = Film;
        }
    }
    return Best;
}

TFieldRepeats TIfoDemuxer::ReadFieldRepeats(AVIOContext* Pb) {
    TPositionKeeper Keep(Pb);
    if (AvFormat.avio_seek(Pb, 0, SEEK_SET) < 0) return {};
    // The video bytes of the first packets, until enough pictures were seen.
    std::vector<std::uint8_t> Video;
    TFieldRepeats R;
    for (int Packets = 0; Packets < 4096 && R.Pictures < FieldRepeatPictures; ++Packets) {
        TPes P;
        if (ReadPesHeader(Pb, P) < 0) break;
        if (P.Key != IfoVideoKey) {
            AvFormat.avio_skip(Pb, P.Size);
            continue;
        }
        // The last 7 bytes of the packet before may begin an extension.
        const std::size_t Keep7 = std::min<std::size_t>(Video.size(), 7);
        Video.erase(Video.begin(), Video.end() - static_cast<std::ptrdiff_t>(Keep7));
        Video.resize(Keep7 + static_cast<std::size_t>(P.Size));
        const int Got = AvFormat.avio_read(Pb, Video.data() + Keep7, static_cast<int>(P.Size));
        Video.resize(Keep7 + static_cast<std::size_t>(std::max(0, Got)));
        CountMoreFieldRepeats(R, Video, FieldRepeatPictures);
    }
    return R;
}

void TIfoDemuxer::ReadDuration(AVFormatContext* Context) {
    const TTitle_Program_Chain_Table& Pgcs = Ifo_->VTS_PGCIT();
    std::int64_t Duration = 0, Longest = -1;
    for (int i = 0; i < Pgcs.GetPGCCount(); ++i) {
        const TPGC_Table& Pgc = Pgcs.GetPGC(i);
        const auto T = static_cast<std::int64_t>(Pgc.GetPlaybackTime() * MicrosecondsPerDay);
        if (T > Longest) {
            Longest = T;
            for (int c = 0; c < 16; ++c) Palette_[static_cast<std::size_t>(c)] = Pgc.GetColor(c);
            HasPalette_ = true;
        }
        if (T < LongProgramChain)
            Duration += T;
        else
            Duration = std::max(Duration, T);
    }
    // Every VOB of the set is read, whether a program chain plays it or not: the length
    // of them all raises the duration. Their navigation packs tell it exactly; where none
    // does, the count of VOBUs estimates it.
    std::int64_t VobTicks = 0;
    for (const TIfoVobEntry& V : Vobs_) VobTicks += V.Length;
    const std::int64_t Whole = Vobs_.empty()
                                   ? static_cast<std::int64_t>(Ifo_->GetDuration() * MicrosecondsPerDay)
                                   : AvUtil.av_rescale_q(VobTicks, AVRational{1, 90000}, AVRational{1, AV_TIME_BASE});
    Duration = std::max(Duration, Whole);
    Context->duration = Duration;
    Context->streams[0]->duration = AvUtil.av_rescale_q(Duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 90000});
}

void TIfoDemuxer::BuildVobTable(AVFormatContext* Context) {
    Vobs_.clear();
    const TTitle_Program_Chain_Table& Pgcs = Ifo_->VTS_PGCIT();
    std::vector<std::uint8_t> Buf(static_cast<std::size_t>(Sector));
    for (int i = 0; i < Pgcs.GetPGCCount(); ++i) {
        const TPGC_Table& Pgc = Pgcs.GetPGC(i);
        for (int c = 0; c < Pgc.GetCells(); ++c) {
            const int VobId = Pgc.GetCellVobId(c);
            const std::int64_t First = std::int64_t{Pgc.GetFirstVobuStart(c)} * Sector;
            const std::int64_t End = std::min<std::int64_t>((std::int64_t{Pgc.GetLastVobuEnd(c)} + 1) * Sector, DataSize_);
            if (First >= DataSize_ || End <= First) continue;
            auto Known = std::find_if(Vobs_.begin(), Vobs_.end(), [&](const TIfoVobEntry& V) { return V.VobId == VobId; });
            if (Known != Vobs_.end()) {
                Known->First = std::min(Known->First, First);
                Known->End = std::max(Known->End, End);
                continue;
            }
            if (!ReadAt(Context->pb, First, Buf.data(), static_cast<int>(Sector))) continue;
            const std::span<const std::uint8_t> Dsi = FindDsi(Buf);
            if (Dsi.size() < 52) continue;
            const std::int64_t Start = Be32(Dsi.data() + 44), Stop = Be32(Dsi.data() + 48);
            if (Stop < Start) continue;
            Vobs_.push_back(TIfoVobEntry{VobId, First, End, Start, Stop - Start, 0});
        }
    }
    ComputeVobShifts(Vobs_);
}

void TIfoDemuxer::AddSubpictureStreams(AVFormatContext* Context) {
    const TIFOVideoAttributes& Attr = Ifo_->TitleAttributes();
    const TTitle_Program_Chain_Table& Pgcs = Ifo_->VTS_PGCIT();
    const bool Wide = Attr.GetAspect() == IfoAspect16_9;
    const int Count = std::min(Attr.GetSubpictureCount(), TIFOVideoAttributes::SubpictureEntries);
    for (int s = 0; s < Count && Context->nb_streams < 48; ++s) {
        std::uint32_t Control = 0;
        for (int i = 0; i < Pgcs.GetPGCCount() && !(Control & 0x80000000u); ++i)
            Control = Pgcs.GetPGC(i).GetSubpictureControl(s);
        if (!(Control & 0x80000000u)) continue;
        // The stream number for the title's shape (4:3, or wide for 16:9), else the
        // other one, else the stream's own position.
        const int Narrow = static_cast<int>((Control >> 24) & 0x1F), WideNumber = static_cast<int>((Control >> 16) & 0x1F);
        const int Tries[3] = {Wide ? WideNumber : Narrow, Wide ? Narrow : WideNumber, s};
        AVStream* St = nullptr;
        for (int Number : Tries)
            if ((St = NewStream(Context, IfoSubpictureKey + Number, AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_DVD_SUBTITLE, true)))
                break;
        if (!St) continue;
        SetLanguage(St, Attr.GetSubpictureLanguage(s));
        St->codecpar->width = Context->streams[0]->codecpar->width;
        St->codecpar->height = Context->streams[0]->codecpar->height;
    }
}

}  // namespace orv
