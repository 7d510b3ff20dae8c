// Write-out of finished VOBUs: a VOBU goes to the byte writer as soon as it is
// complete, and its navigation pack is filled in afterwards, once the VOBUs up to
// 120 s later are known. The bytes and the collection are those of a multiplexer
// that held every VOBU until then (fingerprints taken from that one, for a
// synthetic feed that depends on no outside encoder), whether the writer is a
// memory stream or the VOB parts of a file set behind the library's byte I/O.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "engine/files/U_FileFog.h"
#include "engine/dvd/U_DVDMux_50_Format.h"
#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvStreamIO.h"
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::muxtest;

namespace {

constexpr std::int64_t kSecond = 90000;
constexpr std::int64_t kFrame = 3600;  // PAL

TBytes Noise(std::mt19937& R, std::size_t Size) {
    TBytes B(Size);
    for (std::size_t i = 0; i < Size; i += 4) {
        const std::uint32_t V = R();
        for (std::size_t j = 0; j < 4 && i + j < Size; ++j) B[i + j] = static_cast<std::uint8_t>(V >> (8 * j));
    }
    return B;
}

// 150 s of PAL pictures in GOPs of 12 (decode order I P B B P B B ...), of sizes
// drawn from a fixed seed; a one-picture GOP (a still) closes the first VOB.
// Cell 2 from 48 s, VOB 2 from 96 s, its cell 2 from 120 s.
struct TLongFeed {
    TFeedList Feeds;
    TDvdMuxSetup Setup;
};

TLongFeed MakeLongFeed(const std::string& FileName) {
    std::mt19937 R(20240611);
    const int Pictures = 150 * 25;
    const int StillAt = 2399;
    std::vector<TEsPicture> Video;
    static constexpr int DecodeOrder[12] = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 11, 10};
    for (int k = 0; k < Pictures;) {
        const int Gop = k == StillAt ? 1 : std::min(12, StillAt > k ? StillAt - k : Pictures - k);
        for (int i = 0; i < Gop; ++i) {
            TEsPicture P;
            P.TemporalRef = Gop == 12 ? DecodeOrder[i] : i;
            P.Type = i == 0 ? 1 : (P.TemporalRef % 3 == 0 || Gop < 12 ? 2 : 3);
            const std::size_t Size = P.Type == 1 ? 12000 + R() % 4000 : P.Type == 2 ? 4000 + R() % 2000 : 1500 + R() % 1000;
            P.Data = Noise(R, Size);
            Video.push_back(std::move(P));
        }
        k += Gop;
    }
    TVideoPlan Plan;
    Plan.FrameDuration = kFrame;
    Plan.CellFrom = {{1200, 2}, {2400, 1}, {3000, 2}};
    Plan.VobFrom = {{2400, 2}};

    TLongFeed L;
    AddVideo(L.Feeds, Video, Plan);
    // AC-3 from the start; MPEG audio from 60 s (its stream registers late); a
    // sub-picture unit every 7 s from 50 s.
    std::vector<TBytes> Ac3, Mpa;
    for (std::int64_t t = 0; t < 150 * kSecond; t += 2880) Ac3.push_back(Noise(R, 768));
    for (std::int64_t t = 60 * kSecond; t < 150 * kSecond; t += 2160) Mpa.push_back(Noise(R, 1152));
    AddAudio(L.Feeds, Ac3, 1, 0, 2880, kFrame);
    AddAudio(L.Feeds, Mpa, 2, 1, 2160, 60 * kSecond + kFrame);
    for (std::int64_t t = 50 * kSecond; t < 145 * kSecond; t += 7 * kSecond)
        AddSubpicture(L.Feeds, Noise(R, 2500 + R() % 3000), 3, 0, t + kFrame, 3 * kSecond);
    Finalise(L.Feeds);
    L.Setup = MakeSetup(FileName, {TDvdAudioCodec::Ac3, TDvdAudioCodec::MpegAudio}, 1, 150 * 1000000LL);
    return L;
}

std::string Md5Of(const TBytes& Data, const test::TempDir& Dir) {
    const std::string Path = Dir.file("fingerprint.bin");
    WriteBytes(Path, Data);
    const TRunResult R = Run({"md5sum", Path});
    return R.Code == 0 ? R.Out.substr(0, 32) : "md5sum failed: " + R.Err;
}

// The collection as text: every VOBU, every cell and the statistics.
TBytes CollectionText(const TVobuCollection& C) {
    std::ostringstream S;
    for (const TVobuData& V : C.Vobus())
        S << V.FirstSector << ' ' << V.VobId << ' ' << int{V.CellId} << ' ' << V.StartPts << ' ' << V.EndPts << '\n';
    for (int i = 0; i < C.Cells.Count(); ++i) {
        const TCell& K = C.Cells[i];
        S << "cell " << K.VobId << ' ' << int{K.CellId} << ' ' << K.FirstSector << ' ' << K.LastSector << ' '
          << K.LastVobuSector << ' ' << K.StartPts << ' ' << K.Duration << ' ' << K.VobStartDts << ' ' << K.VobuCount
          << '\n';
    }
    S << C.LastSector() << ' ' << C.BytesWritten << ' ' << C.AudioPacks << ' ' << C.SubpicturePacks << ' '
      << C.UnderflowCount << ' ' << C.UnderflowPeak << ' ' << C.OverflowCount << ' ' << C.OverflowPeak << ' '
      << C.AudioStreamCount() << ' ' << C.SubpictureCount() << '\n';
    const std::string T = S.str();
    return TBytes(T.begin(), T.end());
}

// Fingerprints of the multiplexer that held VOBUs for 120 s, for MakeLongFeed, with the
// title ending at its last picture (the sound after it left out).
const char* const kVobMd5 = "41a24d70902e62648114c9c1d8558f3f";
const char* const kCollectionMd5 = "2d688fe886001fb6ddd42f0a7f7a538c";

class DvdMuxWriteOut : public testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("md5sum")) ORV_MISSING((::testing::Message() << "md5sum is missing").GetString());
    }
    test::TempDir Dir;
};

TEST_F(DvdMuxWriteOut, BytesAreThoseOfTheHoldingMultiplexer) {
    TLongFeed L = MakeLongFeed(Dir.str() + "VTS_01_1.VOB");
    auto R = MuxToMemory(Dir.str(), L.Setup, L.Feeds);
    EXPECT_EQ(Md5Of(R->Vob, Dir), kVobMd5);
    const TBytes Text = CollectionText(R->Collection);
    EXPECT_EQ(Md5Of(Text, Dir), kCollectionMd5) << std::string(Text.end() - 200, Text.end());
    const std::vector<std::string> Problems = CheckVob(R->Vob);
    EXPECT_TRUE(Problems.empty()) << Problems.front();
}

// Through the library's output context into VOB parts of 1600 sectors: navigation
// packs filled in after their VOBU was written land in earlier parts.
TEST_F(DvdMuxWriteOut, VobPartsHoldTheSameBytes) {
    std::string Msg;
    if (!LoadAvLibraries(Msg)) ORV_MISSING((::testing::Message() << Msg).GetString());
    RegisterDvdMux();
    TLongFeed L = MakeLongFeed(Dir.file("VTS_01_1.VOB"));
    constexpr int Parts = 9;
    TFileCluster Set;
    for (int k = 1; k <= Parts; ++k) Set.AddFile(Dir.file("VTS_01_" + std::to_string(k) + ".VOB"), 1600 * 2048);
    auto Stream = Set.OpenRWStream();
    TAvStreamIO Io(*Stream, true, AvOutputBufferSize);

    auto Out = TAvOutput::Create("dvd_mux");
    ASSERT_NE(Out, nullptr);
    AVFormatContext* C = Out->Context();
    for (const TDvdMuxStream& S : L.Setup.Streams) {
        AVStream* St = AvFormat.avformat_new_stream(C, nullptr);
        St->id = S.Id;
        St->codecpar->codec_type = S.Kind == TDvdMuxStreamKind::Video   ? AVMEDIA_TYPE_VIDEO
                                   : S.Kind == TDvdMuxStreamKind::Audio ? AVMEDIA_TYPE_AUDIO
                                                                        : AVMEDIA_TYPE_SUBTITLE;
        St->codecpar->codec_id = S.Kind == TDvdMuxStreamKind::Video ? AV_CODEC_ID_MPEG2VIDEO
                                 : S.Kind == TDvdMuxStreamKind::Subpicture
                                     ? AV_CODEC_ID_DVD_SUBTITLE
                                     : (S.AudioCodec == TDvdAudioCodec::Ac3 ? AV_CODEC_ID_AC3 : AV_CODEC_ID_MP2);
        if (S.Kind == TDvdMuxStreamKind::Audio) {
            St->codecpar->sample_rate = S.SampleRate;
            AvUtil.av_channel_layout_default(&St->codecpar->ch_layout, S.Channels);
        }
        AvUtil.av_dict_set(&St->metadata, "language", S.Language.c_str(), 0);
    }
    C->url = AvUtil.av_strdup(L.Setup.FileName.c_str());
    C->pb = Io.Context();
    C->duration = L.Setup.DurationUs;
    TVobuCollection Collection;
    ASSERT_EQ(DvdMuxSetParameters(*Out, {"pal", &Collection, {}, {}, {}}), 0);
    ASSERT_EQ(Out->WriteHeader(), 0);
    for (TFeed& F : L.Feeds) {
        TAvPacketPtr P = MakeAvPacket();
        P->data = F.Data.data();
        P->size = static_cast<int>(F.Data.size());
        P->pts = F.Packet.Pts;
        P->dts = F.Packet.Dts;
        P->duration = F.Packet.Duration;
        P->stream_index = F.Packet.StreamIndex;
        P->opaque = &F.Info;
        const int R = Out->WritePacket(P.get());
        P->data = nullptr;
        P->size = 0;
        ASSERT_EQ(R, 0);
    }
    ASSERT_EQ(Out->WriteTrailer(), 0);
    C->pb = nullptr;
    Stream.reset();

    TBytes Vob;
    for (int k = 1; k <= Parts; ++k) {
        const TBytes Part = ReadBytes(Dir.file("VTS_01_" + std::to_string(k) + ".VOB"));
        Vob.insert(Vob.end(), Part.begin(), Part.end());
    }
    EXPECT_EQ(Md5Of(Vob, Dir), kVobMd5);
    EXPECT_EQ(Md5Of(CollectionText(Collection), Dir), kCollectionMd5);
}

}  // namespace
