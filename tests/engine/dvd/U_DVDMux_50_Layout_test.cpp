// How the multiplexer lays data out in packs and VOBUs, shown with small
// synthetic pictures and frames: held-back VOBUs, the PTS offset, sub-picture
// and video splits, DTS packs and stream counts.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::muxtest;

namespace {

// GOPs of PerGop pictures in decode order I P P ..., each starting with a
// picture start code.
std::vector<TEsPicture> Gops(int Count, int PerGop, int ISize, int PSize) {
    std::vector<TEsPicture> Out;
    for (int g = 0; g < Count; ++g)
        for (int i = 0; i < PerGop; ++i) {
            TEsPicture P;
            P.Type = i == 0 ? 1 : 2;
            P.TemporalRef = i;
            P.Data.assign(static_cast<std::size_t>(i == 0 ? ISize : PSize), 0x5A);
            const std::uint8_t Head[6] = {0, 0, 1, 0, static_cast<std::uint8_t>(i >> 2),
                                          static_cast<std::uint8_t>(((i & 3) << 6) | (P.Type << 3))};
            std::copy(Head, Head + 6, P.Data.begin());
            Out.push_back(std::move(P));
        }
    return Out;
}

std::vector<int> PayloadSizes(const std::vector<TPack>& Packs, int StreamId, int SubId = -1) {
    std::vector<int> Sizes;
    for (const TPack& K : Packs)
        for (const TPes& E : K.Pes)
            if (E.StreamId == StreamId && (SubId < 0 || E.SubId == SubId))
                Sizes.push_back(static_cast<int>(E.Payload.size()));
    return Sizes;
}

class DvdMuxLayout : public testing::Test {
protected:
    test::TempDir Dir;
};

// A VOBU is written as soon as it is complete; its navigation pack is completed
// once a VOBU of its cell starting more than 120 s later is complete, so that its
// 120 s forward entry can be filled.
TEST_F(DvdMuxLayout, VobusWaitForTheVobu120SecondsAhead) {
    TDvdMultiplexer Mux;
    TVobuCollection C;
    Mux.SetParameters("pal", &C);
    TMemoryStream W;
    Mux.WriteHeader(W, MakeSetup(Dir.str() + "VTS_01_1.VOB", {}, 0));
    TFeedList F;
    AddVideo(F, Gops(260, 12, 900, 200), TVideoPlan{});  // 43200-tick VOBUs
    Finalise(F);
    const std::size_t Gop254 = 254 * 12;
    TBytes Before, After;  // what was written before and after GOP 254 began
    for (std::size_t i = 0; i < F.size(); ++i) {
        if (i == Gop254) Before = W.Data();
        F[i].Packet.Data = std::span<const std::uint8_t>(F[i].Data);
        Mux.WritePacket(F[i].Packet, &F[i].Info);
        if (i == Gop254) After = W.Data();
    }
    Mux.WriteTrailer();
    ASSERT_EQ(C.Count(), 260);
    EXPECT_EQ(Joined(CheckVob(W.Data())), "");
    ORV_REQUIRE(DvdreadAvailable(), "libdvdread is missing");
    const std::vector<TNavRead> Navs = ReadNavPacks(W.Data());
    ASSERT_EQ(Navs.size(), 260u);
    // VOBU 250 starts exactly 120 s after VOBU 0: both 120 s entries name the
    // other, with the skip flag (the 60 s entries name VOBUs 125).
    const std::uint32_t Distance = static_cast<std::uint32_t>(Navs[250].Sector - Navs[0].Sector);
    EXPECT_EQ(Navs[0].Fwd[0], 0xC0000000u | Distance);
    EXPECT_EQ(Navs[250].Bwd[18], 0xC0000000u | Distance);
    EXPECT_EQ(Navs[0].Fwd[1], 0xC0000000u | static_cast<std::uint32_t>(Navs[125].Sector - Navs[0].Sector));

    // Before: every VOBU completed so far is written, VOBU 0 without its forward entries.
    const std::vector<TNavRead> Early = ReadNavPacks(Before);
    ASSERT_GE(Early.size(), 250u);
    EXPECT_EQ(Before.size() % 2048, 0u);
    EXPECT_EQ(Early[0].Fwd[0], 0x3FFFFFFFu);
    EXPECT_EQ(Early[0].Fwd[18], 0x3FFFFFFFu);
    EXPECT_EQ(Early[1].Sector, Navs[1].Sector);
    // After: its navigation pack is complete, written over the first sector of the VOBU.
    const std::vector<TNavRead> Late = ReadNavPacks(After);
    ASSERT_GE(Late.size(), Early.size());
    EXPECT_EQ(Late[0].Fwd[0], Navs[0].Fwd[0]);
    EXPECT_EQ(Late[0].Fwd[18], Navs[0].Fwd[18]);
    const auto Vobu1 = static_cast<std::ptrdiff_t>(Navs[1].Sector * 2048);
    EXPECT_TRUE(std::equal(Before.begin() + 2048, Before.begin() + Vobu1, After.begin() + 2048))
        << "the data packs of VOBU 0 are written once";
}

// The PTS offset covers the bytes of the first unit that go out before its first
// picture can be decoded, between half a frame and six frames.
TEST_F(DvdMuxLayout, PtsOffsetStaysBetweenHalfAFrameAndSixFrames) {
    struct {
        int ISize;
        std::int64_t Offset;
    } const Cases[] = {{3000, 1800}, {400000, 21600}};
    for (const auto& Case : Cases) {
        TFeedList F;
        AddVideo(F, Gops(4, 12, Case.ISize, 300), TVideoPlan{});
        Finalise(F);
        auto R = MuxToMemory(Dir.str(), MakeSetup("", {}, 0), F);
        const std::vector<TPack> Packs = ParseProgramStream(R->Vob);
        ASSERT_GT(Packs.size(), 2u);
        const TPes& First = Packs[1].Pes.at(0);
        ASSERT_TRUE(First.HasDts);
        EXPECT_EQ(First.Dts, Case.Offset) << Case.ISize;
        EXPECT_EQ(First.Pts, Case.Offset + 3600) << Case.ISize;
        EXPECT_TRUE(First.Pstd);
        const std::vector<TNavRead> Navs = ReadNavPacks(R->Vob);
        ASSERT_FALSE(Navs.empty()) << Case.ISize;
        EXPECT_EQ(Navs[0].SPtm, Case.Offset + 3600);
        EXPECT_EQ(Navs[0].VobVStart, Case.Offset + 3600);
        EXPECT_EQ(Joined(CheckVob(R->Vob)), "") << Case.ISize;
    }
}

// Pictures that fill their packs exactly leave nothing held; a last picture of
// 2012 bytes is held whole and, when the VOBU is completed, goes out as 1006 +
// 1006 bytes in two packs without time stamps that end in padding.
TEST_F(DvdMuxLayout, HeldVideoAtTheEndOfAVobuIsSplitWhenLarge) {
    std::vector<TEsPicture> P = Gops(3, 12, 4037, 2025);  // I: 2012 + 2025; P: one pack each
    for (std::size_t i = 11; i < P.size(); i += 12) P[i].Data.resize(2012);
    TFeedList F;
    AddVideo(F, P, TVideoPlan{});
    Finalise(F);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {}, 0), F);
    const std::vector<TPack> Packs = ParseProgramStream(R->Vob);
    std::vector<int> Want = {2012};
    Want.insert(Want.end(), 11, 2025);
    Want.insert(Want.end(), {1006, 1006});
    const std::vector<int> Sizes = PayloadSizes(Packs, 0xE0);
    ASSERT_GE(Sizes.size(), Want.size());
    EXPECT_EQ(std::vector<int>(Sizes.begin(), Sizes.begin() + static_cast<std::ptrdiff_t>(Want.size())), Want);
    for (int k : {13, 14}) {
        EXPECT_TRUE(Packs[static_cast<std::size_t>(k)].EndsInPadding) << k;
        EXPECT_FALSE(Packs[static_cast<std::size_t>(k)].Pes.at(0).HasPts) << k;
    }
    EXPECT_TRUE(Packs[15].Nav);
    EXPECT_EQ(Joined(CheckVob(R->Vob)), "");
}

// A sub-picture unit whose tail would leave 1-13 bytes of a pack free is shared
// between two packs; a pack is otherwise filled.
TEST_F(DvdMuxLayout, SubpictureTailsNeverLeaveAFewBytesFree) {
    struct {
        int Size;
        std::vector<int> Packs;
    } const Cases[] = {
        {2010, {1005, 1005}},        // first unit: 2016 bytes free (PTS and P-STD)
        {2019 + 2020, {2019, 1010, 1010}},  // later units: 2019, then 2024 free
        {2019 + 2000, {2019, 2000}},
        {2019, {2019}},
    };
    TFeedList F;
    AddVideo(F, Gops(3, 12, 3000, 400), TVideoPlan{});
    std::int64_t Pts = 7200;
    for (const auto& Case : Cases) {
        AddSubpicture(F, TBytes(static_cast<std::size_t>(Case.Size), 0x33), 1, 0, Pts, 3600);
        Pts += 3600;
    }
    Finalise(F);
    TDvdMuxSetup S = MakeSetup("", {}, 1);
    auto R = MuxToMemory(Dir.str(), S, F);
    const std::vector<TPack> Packs = ParseProgramStream(R->Vob);
    std::vector<int> Want;
    for (const auto& Case : Cases) Want.insert(Want.end(), Case.Packs.begin(), Case.Packs.end());
    EXPECT_EQ(PayloadSizes(Packs, 0xBD, 0x20), Want);
    for (const TPack& K : Packs)
        for (const TPes& E : K.Pes)
            if (E.SubId == 0x20) {
                EXPECT_EQ(K.StuffingAtEnd, 0) << "sector " << K.Sector;
            }
    EXPECT_EQ(R->Collection.SubpicturePacks, static_cast<std::int64_t>(Want.size()));
    EXPECT_EQ(Joined(CheckVob(R->Vob)), "");
}

TBytes FakeDtsFrame(int Size, int Seed) {
    TBytes B(static_cast<std::size_t>(Size), static_cast<std::uint8_t>(Seed));
    const std::uint8_t Sync[4] = {0x7F, 0xFE, 0x80, 0x01};
    std::copy(Sync, Sync + 4, B.begin());
    return B;
}

// DTS frames of 1006 bytes go two to a pack, 2012 and 2013 bytes one to a pack;
// a pack is exactly full in each case. Other sizes cannot be placed: they are
// left out and reported.
TEST_F(DvdMuxLayout, DtsFramesFillTheirPacksExactly) {
    TFeedList F;
    AddVideo(F, Gops(3, 12, 3000, 400), TVideoPlan{});
    std::vector<TBytes> Frames;
    for (int i = 0; i < 5; ++i) Frames.push_back(FakeDtsFrame(1006, i));
    Frames.push_back(FakeDtsFrame(1007, 9));
    Frames.push_back(FakeDtsFrame(2012, 10));
    Frames.push_back(FakeDtsFrame(2013, 11));
    Frames.push_back(FakeDtsFrame(1006, 12));
    AddAudio(F, Frames, 1, 0, 960, 3600);
    Finalise(F);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Dts}, 0), F);
    const std::vector<TPack> Packs = ParseProgramStream(R->Vob);

    // Pairs, then the single 1006 frame held before the 2012 one, 2012, 2013,
    // and the last 1006 frame at the end.
    std::vector<std::pair<int, int>> Seen;  // frame count, payload size
    TBytes Payload;
    for (const TPack& K : Packs)
        for (const TPes& E : K.Pes)
            if (E.SubId == 0x88) {
                Seen.push_back({E.FrameCount, static_cast<int>(E.Payload.size())});
                EXPECT_EQ(E.FirstAccess, 1);
                EXPECT_TRUE(E.HasPts);
                if (E.FrameCount == 2 || E.Payload.size() >= 2012) {
                    EXPECT_EQ(K.StuffingAtEnd + (K.EndsInPadding ? 1 : 0), 0);
                }
                Payload.insert(Payload.end(), E.Payload.begin(), E.Payload.end());
            }
    EXPECT_EQ(Seen, (std::vector<std::pair<int, int>>{{2, 2012}, {2, 2012}, {1, 1006}, {1, 2012}, {1, 2013}, {1, 1006}}));
    TBytes Want;
    for (const TBytes& Fr : Frames)
        if (Fr.size() != 1007) Want.insert(Want.end(), Fr.begin(), Fr.end());
    EXPECT_TRUE(Payload == Want) << "DTS frames lost or reordered";

    // A pack of two frames without P-STD has four stuffing bytes after the PTS.
    for (const TPack& K : Packs)
        for (const TPes& E : K.Pes)
            if (E.SubId == 0x88 && E.FrameCount == 2 && !E.Pstd) {
                const std::uint8_t* P = R->Vob.data() + K.Sector * 2048;
                EXPECT_EQ(P[22], 9);  // header data length: PTS and four FF
                EXPECT_EQ(std::vector<int>(P + 28, P + 32), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF}));
            }

    ASSERT_EQ(R->Log.size() >= 1, true);
    EXPECT_NE(R->Log[0].find("1007 bytes"), std::string::npos) << R->Log[0];
    EXPECT_EQ(Joined(CheckVob(R->Vob)), "");
}

// Stream counts reach the highest stream number with packets; the system
// header's audio bound follows them.
TEST_F(DvdMuxLayout, SilentStreamsBetweenOthersKeepTheirNumbers) {
    TFeedList F;
    AddVideo(F, Gops(3, 12, 3000, 400), TVideoPlan{});
    std::vector<TBytes> Frames(40, TBytes(768, 0x11));
    for (auto& Fr : Frames) Fr[0] = 0x0B, Fr[1] = 0x77;
    AddAudio(F, Frames, 1, 0, 2880, 3600);
    AddAudio(F, Frames, 3, 2, 2880, 3600);
    AddSubpicture(F, TBytes(500, 0x44), 5, 3, 3600, 3600);
    Finalise(F);
    TDvdMuxSetup S = MakeSetup("", {TDvdAudioCodec::Ac3, TDvdAudioCodec::Ac3, TDvdAudioCodec::Ac3}, 2);
    auto R = MuxToMemory(Dir.str(), S, F);
    EXPECT_EQ(R->Collection.AudioStreamCount(), 3);
    EXPECT_EQ(R->Collection.AudioControl(1), 0);
    EXPECT_EQ(R->Collection.AudioControl(2), 0x8200);
    EXPECT_EQ(R->Collection.SubpictureCount(), 4);
    EXPECT_EQ(R->Collection.SubpictureControl(3), 0x83030303u);
    EXPECT_EQ(R->Vob[14 + 9], 3 << 2) << "audio_bound";
    const std::vector<TPack> Packs = ParseProgramStream(R->Vob);
    EXPECT_FALSE(PayloadSizes(Packs, 0xBD, 0x82).empty());
    EXPECT_TRUE(PayloadSizes(Packs, 0xBD, 0x81).empty());
}

// Packets the multiplexer cannot carry are refused with a reason.
TEST_F(DvdMuxLayout, PacketsThatCannotBeCarriedAreRefused) {
    auto Stream = [](TDvdMuxStreamKind Kind, TDvdAudioCodec Codec, int Rate) {
        TDvdMuxStream S;
        S.Kind = Kind;
        S.AudioCodec = Codec;
        S.Channels = 2;
        S.SampleRate = Rate;
        S.Id = 0x80;
        return S;
    };
    struct {
        const char* Name;
        TDvdMuxStream Stream;
        TMuxPacketInfo Info;
    } Cases[] = {
        {"AAC audio", Stream(TDvdMuxStreamKind::Audio, TDvdAudioCodec::Unknown, 48000), {MPK_AUDIO, 0x80}},
        {"LPCM at 22050 Hz", Stream(TDvdMuxStreamKind::Audio, TDvdAudioCodec::Lpcm, 22050), {MPK_AUDIO, 0x80}},
        {"sub-picture id 0x40", Stream(TDvdMuxStreamKind::Subpicture, TDvdAudioCodec::Unknown, 0),
         {MPK_SUBPICTURE, 0x40}},
        {"second video stream", Stream(TDvdMuxStreamKind::Video, TDvdAudioCodec::Unknown, 0), {MPK_VIDEO, 0xE0}},
    };
    for (auto& Case : Cases) {
        TDvdMuxSetup S = MakeSetup(Dir.str() + "x.vob", {}, 0);
        S.Streams.push_back(Case.Stream);
        TFeedList F;
        AddVideo(F, Gops(4, 12, 3000, 400), TVideoPlan{});
        for (int i = 0; i < 30; ++i) {
            TFeed X;
            X.Data = TBytes(700, 1);
            X.Info = Case.Info;
            X.Info.VobId = X.Info.CellId = 1;
            X.Packet.StreamIndex = 1;
            X.Packet.Pts = X.Packet.Dts = 3600 + i * 2880;
            X.Packet.Duration = 2880;
            F.push_back(std::move(X));
        }
        Finalise(F);
        TDvdMultiplexer Mux;
        TMemoryStream W;
        Mux.WriteHeader(W, S);
        EXPECT_THROW(
            {
                Feed(Mux, F);
                Mux.WriteTrailer();
            },
            std::runtime_error)
            << Case.Name;
    }
}

}  // namespace
