// The header step of the DVD title-set demuxer: the IFO, the streams it declares, the
// duration and palette of its program chains, the VOB table and the parameters of each
// audio stream taken from its first frame. Every offset read from the IFO or from a
// navigation pack is checked against the data before it is used.
#include <algorithm>
#include <cstring>
#include <exception>
#include <span>

#include "engine/U_Format.h"
#include "engine/U_UnicodeUtils.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "engine/dvd/U_NavPack.h"
#include "engine/ffmpeg/U_IFODemux.h"
#include "engine/ffmpeg/U_Parser.h"

namespace orv {

namespace {

constexpr std::int64_t Sector = 2048;
constexpr double MicrosecondsPerDay = 86400.0 * 1e6;
// Program chains at least this long are the film itself, not one of its parts.
constexpr std::int64_t LongProgramChain = 960000000;
// Where the audio search starts in a long title set (past the opening credits).
constexpr int AudioSearchFirstVobu = 1500;
constexpr int AudioSearchMisses = 5;
constexpr int AudioSearchWalkMisses = 50;
// Packs searched after the one A_SYNCA names for a pack of the stream.
constexpr int AudioSearchPacks = 256;

// Reads N bytes at Pos; false when they are not all there.
bool ReadAt(AVIOContext* Pb, std::int64_t Pos, std::uint8_t* Buf, int N) {
    if (Pos < 0 || AvFormat.avio_seek(Pb, Pos, SEEK_SET) < 0) return false;
    return AvFormat.avio_read(Pb, Buf, N) == N;
}

std::uint32_t Be32(const std::uint8_t* P) {
    return (std::uint32_t{P[0]} << 24) | (std::uint32_t{P[1]} << 16) | (std::uint32_t{P[2]} << 8) | P[3];
}

// The DSI packet of a navigation pack (the private stream 2 packet whose first byte is
// 1): its bytes after that byte; empty when the sector holds none before another packet.
std::span<const std::uint8_t> FindDsi(std::span<const std::uint8_t> S) {
    std::size_t i = 0;
    while (i + 4 <= S.size()) {
        if (S[i] != 0 || S[i + 1] != 0 || S[i + 2] != 1) {
            ++i;
            continue;
        }
        const std::uint8_t Code = S[i + 3];
        if (Code == 0xBA) {
            i += 4 + 10;
            continue;
        }
        if (i + 6 > S.size()) break;
        const std::size_t Len = (std::size_t{S[i + 4]} << 8) | S[i + 5];
        if (Code == 0xBB || Code == 0xBE) {
            i += 6 + Len;
            continue;
        }
        if (Code != 0xBF) break;
        if (Len >= 1 && i + 7 <= S.size() && S[i + 6] == 1) {
            const std::size_t End = std::min(S.size(), i + 6 + Len);
            return S.subspan(i + 7, End - (i + 7));
        }
        i += 6 + Len;
    }
    return {};
}

// The payload of the sector's pack when it is a packet of the stream with Key (0x80 ..
// 0xBF: private stream 1 sub-stream, from its sub-stream byte on; 0x1C0 ..: MPEG audio).
bool PackPayload(std::span<const std::uint8_t> S, int Key, std::vector<std::uint8_t>& Payload) {
    if (S.size() < 14 || S[0] != 0 || S[1] != 0 || S[2] != 1 || S[3] != 0xBA) return false;
    const std::size_t P = 14 + (S[13] & 7);
    if (P + 9 > S.size() || S[P] != 0 || S[P + 1] != 0 || S[P + 2] != 1) return false;
    const int Code = S[P + 3];
    if (Key < 0x100 ? Code != 0xBD : Code != (Key & 0xFF)) return false;
    if ((S[P + 6] & 0xC0) != 0x80) return false;  // an MPEG-2 packet header
    const std::size_t End = std::min(S.size(), P + 6 + ((std::size_t{S[P + 4]} << 8) | S[P + 5]));
    const std::size_t Start = P + 9 + S[P + 8];
    if (Start >= End) return false;
    if (Key < 0x100 && S[Start] != Key) return false;
    Payload.assign(S.begin() + static_cast<std::ptrdiff_t>(Start), S.begin() + static_cast<std::ptrdiff_t>(End));
    return true;
}

// The first access unit of an AC-3 or DTS payload (sub-stream byte, frame count and
// the pointer to the first access unit, counted from the pointer's last byte).
std::span<const std::uint8_t> FirstAccessUnit(const std::vector<std::uint8_t>& Payload) {
    if (Payload.size() < 4) return {};
    const std::size_t Pointer = std::max<std::size_t>(1, (std::size_t{Payload[2]} << 8) | Payload[3]);
    if (3 + Pointer >= Payload.size()) return {};
    return std::span<const std::uint8_t>(Payload).subspan(3 + Pointer);
}

void SetChannels(AVCodecParameters* Par, int Channels) {
    if (Channels <= 0) return;
    AvUtil.av_channel_layout_uninit(&Par->ch_layout);
    AvUtil.av_channel_layout_default(&Par->ch_layout, Channels);
}

void SetLanguage(AVStream* St, const std::string& Code2) {
    std::string Code3;
    if (!Code2.empty() && LanguageCode2To3(Code2, Code3))
        AvUtil.av_dict_set(&St->metadata, "language", Code3.c_str(), 0);
}

// Restores the reader's position when it goes out of scope.
class TPositionKeeper {
public:
    explicit TPositionKeeper(AVIOContext* Pb) : Pb_(Pb), Pos_(AvioTell(Pb)) {}
    ~TPositionKeeper() {
        if (Pos_ >= 0) AvFormat.avio_seek(Pb_, Pos_, SEEK_SET);
    }
    TPositionKeeper(const TPositionKeeper&) = delete;
    TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
    AVIOContext* Pb_;
    std::int64_t Pos_;
};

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

bool TIfoDemuxer::AudioPayloadInVobu(AVFormatContext* Context, std::int64_t NavSector, int Audio, int Key,
                                     std::vector<std::uint8_t>& Payload, int& Misses) {
    const std::int64_t Sectors = DataSize_ / Sector;
    std::vector<std::uint8_t> Buf(static_cast<std::size_t>(Sector));
    if (!ReadAt(Context->pb, NavSector * Sector, Buf.data(), static_cast<int>(Sector))) return false;
    TMPEG2_Nav_Pack Nav;
    try {
        TMemoryStream S;
        S.WriteBuffer(Buf.data(), Sector);
        S.Seek(42, soBeginning);
        Nav.ReadNavPacks(S);
    } catch (const std::exception&) {
        ++Misses;
        return false;
    }
    int Offset = 0;
    if (!AudioSyncOffset(Nav.AudioSync(Audio), Offset)) {
        ++Misses;
        return false;
    }
    const std::int64_t Target = NavSector + Offset;
    const std::int64_t VobuLast = std::min(Sectors - 1, NavSector + std::int64_t{Nav.VobuEa() & 0x3FFFFFFF});
    // The pack A_SYNCA names; should it not be one of the stream's, its first pack after it
    // within the VOBU.
    for (std::int64_t T = Target; T >= 0 && T < Sectors && T <= std::max(Target, VobuLast) &&
                                  T < Target + AudioSearchPacks;
         ++T) {
        if (!ReadAt(Context->pb, T * Sector, Buf.data(), static_cast<int>(Sector))) break;
        if (PackPayload(Buf, Key, Payload)) return true;
    }
    ++Misses;
    return false;
}

bool TIfoDemuxer::FindAudioPayload(AVFormatContext* Context, int Audio, int Key, std::vector<std::uint8_t>& Payload) {
    TPositionKeeper Keep(Context->pb);
    const std::int64_t Sectors = DataSize_ / Sector;
    std::vector<std::uint8_t> Buf(static_cast<std::size_t>(Sector));
    auto IsNavPack = [&](std::int64_t S) {
        return S >= 0 && S < Sectors && ReadAt(Context->pb, S * Sector, Buf.data(), static_cast<int>(Sector)) &&
               Buf[38] == 0 && Buf[39] == 0 && Buf[40] == 1 && Buf[41] == 0xBF;
    };
    int Misses = 0;
    const TVOBU_Address_Map& Map = Ifo_->VTS_VOBU_ADMAP();
    const int Count = Map.GetCount();
    if (Count > 0) {
        for (int i = Count > AudioSearchFirstVobu ? AudioSearchFirstVobu : 0; i < Count; ++i) {
            const std::int64_t S = Map.GetEntry(i);
            if (!IsNavPack(S)) return false;
            if (AudioPayloadInVobu(Context, S, Audio, Key, Payload, Misses)) return true;
            if (Misses > AudioSearchMisses) return false;
        }
        return false;
    }
    // No address map: walk the VOBUs by the end address each navigation pack gives.
    const std::int64_t Last = std::int64_t{Ifo_->GetLastSectorOfSet()} - Ifo_->GetLastSectorOfIfo() -
                              Ifo_->GetTitleVobSector() - 1;
    for (std::int64_t S = 0; S <= std::min(Last, Sectors - 1);) {
        if (!IsNavPack(S)) return false;
        if (AudioPayloadInVobu(Context, S, Audio, Key, Payload, Misses)) return true;
        if (Misses > AudioSearchWalkMisses) return false;
        S += 1 + (Be32(Buf.data() + 0x40F) & 0x3FFFFFFF);
    }
    return false;
}

void TIfoDemuxer::AddAudioStreams(AVFormatContext* Context) {
    const TIFOVideoAttributes& Attr = Ifo_->TitleAttributes();
    const TTitle_Program_Chain_Table& Pgcs = Ifo_->VTS_PGCIT();
    const int Count = std::min(Attr.GetAudioCount(), TIFOVideoAttributes::AudioEntries);
    for (int a = 0; a < Count; ++a) {
        // Present when a program chain makes it available; the chain also numbers the
        // stream's packets (the sub-stream id's low bits).
        int Number = -1;
        for (int i = 0; i < Pgcs.GetPGCCount() && Number < 0; ++i) {
            const std::uint16_t Control = Pgcs.GetPGC(i).GetAudioControl(a);
            if (Control & 0x8000) Number = (Control >> 8) & 7;
        }
        if (Number < 0) continue;
        const int Mode = Attr.GetAudioCodingMode(a);
        int Base = 0;
        AVCodecID Codec = AV_CODEC_ID_NONE;
        switch (Mode) {
            case 0: Base = IfoAc3Key, Codec = AV_CODEC_ID_AC3; break;
            case 2:
            case 3: Base = IfoMpegAudioKey, Codec = AV_CODEC_ID_MP2; break;
            case 4: Base = IfoLpcmKey, Codec = AV_CODEC_ID_PCM_DVD; break;
            case 6: Base = IfoDtsKey, Codec = AV_CODEC_ID_DTS; break;
            default: continue;
        }
        // A number another stream of the kind took already: the stream's own position.
        int Key = Base + Number;
        if (StreamOfKey_[static_cast<std::size_t>(Key)] >= 0) Key = Base + a;
        if (StreamOfKey_[static_cast<std::size_t>(Key)] >= 0) continue;
        std::vector<std::uint8_t> Payload;
        if (!FindAudioPayload(Context, a, Key, Payload)) continue;

        AVStream* St = NewStream(Context, Key, AVMEDIA_TYPE_AUDIO, Codec, Codec != AV_CODEC_ID_PCM_DVD);
        if (!St) continue;
        AVCodecParameters* Par = St->codecpar;
        Par->sample_rate = Attr.GetAudioSampleRateCode(a) == 0 ? 48000 : 96000;
        SetChannels(Par, Attr.GetAudioChannels(a));
        SetLanguage(St, Attr.GetAudioLanguage(a));
        TAudioHeader H;
        switch (Codec) {
            case AV_CODEC_ID_AC3:
                if (ParseAc3Header(FirstAccessUnit(Payload), H)) {
                    if (H.SampleRate > 0) Par->sample_rate = static_cast<int>(H.SampleRate);
                    Par->bit_rate = std::int64_t{H.BitRate} * 1000;
                    SetChannels(Par, H.Channels);
                    Par->frame_size = 1536;
                } else {
                    Par->bit_rate = Par->ch_layout.nb_channels == 6 ? 448000 : 192000;
                }
                break;
            case AV_CODEC_ID_DTS:
                if (ParseDtsHeader(FirstAccessUnit(Payload), H)) {
                    if (H.SampleRate > 0) Par->sample_rate = static_cast<int>(H.SampleRate);
                    Par->bit_rate = std::int64_t{H.BitRate} * 1000;
                    SetChannels(Par, H.Channels);
                    Par->frame_size = H.BlockValue;
                } else {
                    Par->bit_rate = 768000;
                }
                break;
            case AV_CODEC_ID_MP2:
                Par->bit_rate = 192000;
                break;
            default: {
                // The 3-byte LPCM header follows the sub-stream byte, frame count and pointer.
                const auto Header = std::span<const std::uint8_t>(Payload).subspan(std::min<std::size_t>(4, Payload.size()));
                if (ParseLpcmHeader(Header, H)) {
                    Par->sample_rate = static_cast<int>(H.SampleRate);
                    Par->bit_rate = std::int64_t{H.BitRate} * 1000;
                    SetChannels(Par, H.Channels);
                    Par->bits_per_coded_sample = LpcmBitsPerSample(Header);
                }
                break;
            }
        }
    }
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
