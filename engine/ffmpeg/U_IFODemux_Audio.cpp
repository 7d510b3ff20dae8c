// The audio streams of the DVD title-set demuxer: each described from its first frame,
// found through the audio synchronisation entries of the navigation packs.
#include <algorithm>
#include <exception>
#include <span>
#include <vector>

#include "engine/base/U_Stream.h"
#include "engine/dvd/U_NavPack.h"
#include "engine/ffmpeg/U_IFODemux.h"
#include "engine/ffmpeg/U_IFODemux_Sectors.h"
#include "engine/ffmpeg/U_Parser.h"

namespace orv {

using namespace ifodemux;

namespace {

// Where the audio search starts in a long title set (past the opening credits).
constexpr int AudioSearchFirstVobu = 1500;
constexpr int AudioSearchMisses = 5;
constexpr int AudioSearchWalkMisses = 50;
// Packs searched after the one A_SYNCA names for a pack of the stream.
constexpr int AudioSearchPacks = 256;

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

}  // namespace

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

}  // namespace orv
