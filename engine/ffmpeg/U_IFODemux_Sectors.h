// Helpers of the DVD title-set demuxer's header step: checked reads of the title VOBs by
// sector, the DSI of a navigation pack, a guard that puts the reader back, and the
// channels and language of a stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "engine/dvd/U_IFO_Languages.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"

namespace orv::ifodemux {

inline constexpr std::int64_t Sector = 2048;

// Reads N bytes at Pos; false when they are not all there.
inline bool ReadAt(AVIOContext* Pb, std::int64_t Pos, std::uint8_t* Buf, int N) {
    if (Pos < 0 || AvFormat.avio_seek(Pb, Pos, SEEK_SET) < 0) return false;
    return AvFormat.avio_read(Pb, Buf, N) == N;
}

inline std::uint32_t Be32(const std::uint8_t* P) {
    return (std::uint32_t{P[0]} << 24) | (std::uint32_t{P[1]} << 16) | (std::uint32_t{P[2]} << 8) | P[3];
}

// The DSI packet of a navigation pack (the private stream 2 packet whose first byte is
// 1): its bytes after that byte; empty when the sector holds none before another packet.
inline std::span<const std::uint8_t> FindDsi(std::span<const std::uint8_t> S) {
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

inline void SetChannels(AVCodecParameters* Par, int Channels) {
    if (Channels <= 0) return;
    AvUtil.av_channel_layout_uninit(&Par->ch_layout);
    AvUtil.av_channel_layout_default(&Par->ch_layout, Channels);
}

inline void SetLanguage(AVStream* St, const std::string& Code2) {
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

}  // namespace orv::ifodemux
