#include "engine/dvd/U_PacketInterleaver.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

using namespace orv;

namespace {

constexpr std::int64_t Frame = 3600;     // PAL picture
constexpr std::int64_t Gop = 12 * Frame;  // 43200
constexpr std::int64_t AudioFrame = 2880;

std::vector<std::uint8_t> MakePayload(std::uint32_t Id, std::size_t Size) {
    std::vector<std::uint8_t> B(std::max<std::size_t>(Size, 4));
    for (std::size_t K = 0; K < 4; ++K) B[K] = static_cast<std::uint8_t>(Id >> (8 * K));
    for (std::size_t K = 4; K < B.size(); ++K) B[K] = static_cast<std::uint8_t>(Id * 131 + K * 7);
    return B;
}

std::uint32_t PayloadId(const std::vector<std::uint8_t>& B) {
    return B.size() < 4 ? 0xFFFFFFFF : B[0] | (B[1] << 8) | (B[2] << 16) | (static_cast<std::uint32_t>(B[3]) << 24);
}

TMuxPacketInfo VideoInfo(bool IPicture, std::int64_t GopTime, std::uint16_t Vob = 1) {
    TMuxPacketInfo R;
    R.Kind = MPK_VIDEO;
    R.StreamId = 0xE0;
    R.VobId = Vob;
    R.CellId = 1;
    R.PictureType = IPicture ? 1 : 2;
    R.GopTime = GopTime;
    return R;
}

TMuxPacketInfo AudioInfo(std::uint8_t StreamId = 0x80, std::uint16_t Vob = 1) {
    TMuxPacketInfo R;
    R.Kind = MPK_AUDIO;
    R.StreamId = StreamId;
    R.VobId = Vob;
    R.CellId = 1;
    return R;
}

// Feeds numbered packets (the number sits in the first payload bytes) and checks
// that what comes out is byte for byte what went in.
class TFeeder {
public:
    explicit TFeeder(TAvPacketInterleaver& I) : I_(I) {}

    std::size_t PayloadSize = 16;
    bool ReleaseAfterAdd = false;  // TryRelease after every packet, collecting units

    std::uint32_t Add(std::int64_t Dts, std::int64_t Duration, const TMuxPacketInfo* Info, int Stream) {
        const std::uint32_t Id = Next_++;
        Sent_[Id] = MakePayload(Id, PayloadSize);
        TMuxPacket P;
        P.Pts = Dts;
        P.Dts = Dts;
        P.Duration = Duration;
        P.StreamIndex = Stream;
        P.Data = Sent_[Id];
        I_.Add(P, Info);
        if (ReleaseAfterAdd)
            while (I_.TryRelease()) Units.push_back(Take());
        return Id;
    }
    std::uint32_t Video(std::int64_t Dts, bool IPicture, std::int64_t GopTime = 0, std::uint16_t Vob = 1) {
        const TMuxPacketInfo Info = VideoInfo(IPicture, GopTime, Vob);
        return Add(Dts, Frame, &Info, 0);
    }
    std::uint32_t Audio(std::int64_t Dts, std::int64_t Duration = AudioFrame, std::uint8_t Sid = 0x80,
                        std::uint16_t Vob = 1) {
        const TMuxPacketInfo Info = AudioInfo(Sid, Vob);
        return Add(Dts, Duration, &Info, 1 + (Sid & 7));
    }
    // One GOP of Count pictures in decode order; returns the ids.
    std::vector<std::uint32_t> AddGop(std::int64_t StartDts, std::int64_t GopTimeOfI, std::uint16_t Vob = 1,
                                      int Count = 12) {
        std::vector<std::uint32_t> Ids;
        for (int K = 0; K < Count; ++K)
            Ids.push_back(Video(StartDts + K * Frame, K == 0, K == 0 ? GopTimeOfI : 0, Vob));
        return Ids;
    }

    // Ids of the unit in Output, after checking every payload; empties Output.
    std::vector<std::uint32_t> Take() {
        std::vector<std::uint32_t> Ids;
        std::int64_t Duration = 0;
        for (const auto& C : I_.Output()) {
            if (Duration == 0) Duration = C->UnitDuration;
            EXPECT_FALSE(C->Spilled);
            EXPECT_EQ(C->Data.size(), C->Size);
            const std::uint32_t Id = PayloadId(C->Data);
            auto It = Sent_.find(Id);
            if (It == Sent_.end()) {
                ADD_FAILURE() << "unknown packet in output";
                continue;
            }
            EXPECT_EQ(C->Data, It->second) << "payload of packet " << Id;
            Ids.push_back(Id);
            ++Released_[Id];
        }
        I_.Output().clear();
        UnitDurations.push_back(Duration);
        return Ids;
    }
    void FlushAll() {
        while (I_.Flush()) Units.push_back(Take());
    }
    // Every packet sent was released exactly once.
    void ExpectAllReleasedOnce() const {
        EXPECT_EQ(Released_.size(), Sent_.size());
        for (const auto& [Id, N] : Released_) EXPECT_EQ(N, 1) << "packet " << Id;
    }

    std::vector<std::vector<std::uint32_t>> Units;
    // Per unit taken, the duration its start carries.
    std::vector<std::int64_t> UnitDurations;

private:
    TAvPacketInterleaver& I_;
    std::uint32_t Next_ = 1;
    std::map<std::uint32_t, std::vector<std::uint8_t>> Sent_;
    std::map<std::uint32_t, int> Released_;
};

class InterleaverTest : public ::testing::Test {
protected:
    std::string TmpName() const { return Dir.file("Muxer.Tmp"); }
    test::TempDir Dir;
};

// ---- queue order ----

struct TOrderCase {
    const char* Name;
    std::vector<std::pair<std::uint16_t, std::int64_t>> Inserts;  // (VobId, Dts), tagged 0, 1, 2...
    std::vector<std::size_t> Indexes;                              // index returned by each insert
    std::vector<int> Order;                                        // tags in list order
};

class PacketListOrder : public ::testing::TestWithParam<TOrderCase> {};

TEST_P(PacketListOrder, SortsByVobThenDtsNewestFirstAmongEquals) {
    const TOrderCase& T = GetParam();
    TAvPacketList L;
    for (std::size_t K = 0; K < T.Inserts.size(); ++K) {
        auto C = std::make_unique<TAvPacketContainer>();
        C->VobId = T.Inserts[K].first;
        C->Dts = T.Inserts[K].second;
        C->StreamIndex = static_cast<int>(K);
        EXPECT_EQ(L.Add(std::move(C)), T.Indexes[K]) << "insert " << K;
    }
    std::vector<int> Order;
    for (std::size_t K = 0; K < L.Count(); ++K) Order.push_back(L[K].StreamIndex);
    EXPECT_EQ(Order, T.Order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacketListOrder,
    ::testing::Values(
        TOrderCase{"Ascending", {{1, 0}, {1, 10}, {1, 20}}, {0, 1, 2}, {0, 1, 2}},
        TOrderCase{"Descending", {{1, 20}, {1, 10}, {1, 0}}, {0, 0, 0}, {2, 1, 0}},
        TOrderCase{"Middle", {{1, 0}, {1, 20}, {1, 10}}, {0, 1, 1}, {0, 2, 1}},
        TOrderCase{"EqualGoesBefore", {{1, 0}, {1, 10}, {1, 10}, {1, 10}, {1, 20}}, {0, 1, 1, 1, 4}, {0, 3, 2, 1, 4}},
        TOrderCase{"VobBeforeDts", {{2, 0}, {1, 90000}, {1, 5}, {3, -5}}, {0, 0, 0, 3}, {2, 1, 0, 3}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(InterleaverTest, PacketWithoutRecordIsPlainVideoOfVobZero) {
    TAvPacketInterleaver I(Dir.str(), {});
    TFeeder F(I);
    F.Video(1000, true, Gop, 1);
    std::vector<std::uint8_t> Bytes{1, 2, 3, 4};
    TMuxPacket P;
    P.Dts = 5000;
    P.Data = Bytes;
    EXPECT_EQ(I.Add(P, nullptr), 0u);  // VOB 0 sorts ahead of VOB 1
    const TAvPacketContainer& C = I.Queue()[0];
    EXPECT_EQ(C.Kind, MPK_VIDEO);
    EXPECT_FALSE(C.Key);
    EXPECT_EQ(I.GopStartCount(), 1u);
}

// ---- unit starts ----

struct TPic {
    std::uint16_t Vob;
    std::int64_t Dts;
    bool IPicture;
    std::int64_t GopTime;
};

struct TUnitCase {
    const char* Name;
    std::vector<TPic> Pictures;
    std::size_t Starts;                      // unit starts queued afterwards
    std::vector<std::int64_t> UnitDurations;  // per queued container, in queue order
};

class InterleaverUnits : public ::testing::TestWithParam<TUnitCase> {
protected:
    test::TempDir Dir;
};

TEST_P(InterleaverUnits, MarksUnitStartsAndDurations) {
    const TUnitCase& T = GetParam();
    TAvPacketInterleaver I(Dir.str(), {});
    for (const TPic& P : T.Pictures) {
        const TMuxPacketInfo Info = VideoInfo(P.IPicture, P.GopTime, P.Vob);
        std::vector<std::uint8_t> Bytes(8, 0);
        TMuxPacket Pk;
        Pk.Pts = Pk.Dts = P.Dts;
        Pk.Duration = Frame;
        Pk.Data = Bytes;
        I.Add(Pk, &Info);
    }
    EXPECT_EQ(I.GopStartCount(), T.Starts);
    std::vector<std::int64_t> Durations;
    for (std::size_t K = 0; K < I.Queue().Count(); ++K) Durations.push_back(I.Queue()[K].UnitDuration);
    EXPECT_EQ(Durations, T.UnitDurations);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterleaverUnits,
    ::testing::Values(
        // 43200 exceeds 32000: every I picture starts a unit.
        TUnitCase{"PalGops", {{1, 0, true, 0}, {1, 3600, false, 0}, {1, 43200, true, 43200}, {1, 86400, true, 43200}},
                  3, {43200, 0, 43200, 0}},
        TUnitCase{"CloseIPicturesShareAUnit", {{1, 0, true, 0}, {1, 30000, true, 30000}}, 1, {0, 0}},
        TUnitCase{"ExactlyTheLimitSharesAUnit", {{1, 0, true, 0}, {1, 32000, true, 32000}}, 1, {0, 0}},
        TUnitCase{"JustAboveTheLimitStarts", {{1, 0, true, 0}, {1, 32001, true, 32001}}, 2, {32001, 0}},
        // The last unit of a VOB lasts as long as its pictures, whatever the next GOP time.
        TUnitCase{"VobChangeAlwaysStarts", {{1, 0, true, 0}, {2, 30000, true, 30000}}, 2, {3600, 0}},
        // GOP times add up until they pass the limit.
        TUnitCase{"GopTimesAccumulate",
                  {{1, 0, true, 0}, {1, 20000, true, 20000}, {1, 40000, true, 20000}},
                  2, {40000, 0, 0}},
        TUnitCase{"VobChangeEndsWithTheLastPicture",
                  {{1, 0, true, 0}, {1, 3600, false, 0}, {1, 7200, false, 0}, {2, 0, true, 0}},
                  2, {10800, 0, 0, 0}},
        TUnitCase{"NonIPicturesNeverStart", {{1, 0, false, 99999}, {1, 3600, false, 99999}}, 0, {0, 0}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---- release ----

TEST_F(InterleaverTest, WithoutAudioReleasesWhenThreeUnitsAreQueued) {
    TAvPacketInterleaver I(Dir.str(), {});
    TFeeder F(I);
    auto G1 = F.AddGop(0, 0);
    F.AddGop(Gop, Gop);
    EXPECT_FALSE(I.TryRelease());
    F.Video(2 * Gop, true, Gop);
    ASSERT_TRUE(I.TryRelease());
    EXPECT_EQ(F.Take(), G1);
    EXPECT_FALSE(I.TryRelease());
    EXPECT_EQ(I.GopStartCount(), 2u);
    EXPECT_EQ(I.MemoryInUse(), 13 * 16);
}

TEST_F(InterleaverTest, AudioHeldUntilItCoversTheUnit) {
    TAvPacketInterleaver I(Dir.str(), {0x80});
    TFeeder F(I);
    const std::uint32_t Early = F.Audio(-1000);  // ahead of the first I picture
    F.AddGop(0, 0);
    F.AddGop(Gop, Gop);
    F.Video(2 * Gop, true, Gop);
    EXPECT_FALSE(I.TryRelease());
    // 15 frames of 2880 cover exactly 43200 ticks; 14 do not.
    std::vector<std::uint32_t> AudioIds{Early};
    for (int K = 1; K < 15; ++K) {
        EXPECT_FALSE(I.TryRelease()) << K << " frames";
        AudioIds.push_back(F.Audio(-1000 + K * AudioFrame));
    }
    EXPECT_EQ(I.AudioTime(0), 15 * AudioFrame);
    ASSERT_TRUE(I.TryRelease());
    const auto Unit = F.Take();
    // Everything ahead of the second unit start (Dts 43200), in queue order: the 15
    // audio frames (the last at Dts 39320) and the first GOP.
    ASSERT_EQ(Unit.size(), 12u + 15u);
    EXPECT_EQ(Unit.front(), Early);
    EXPECT_EQ(Unit[1], 2u);  // the first I picture (Dts 0) follows the audio at -1000
    EXPECT_EQ(I.AudioTime(0), 0);
    EXPECT_EQ(I.Queue()[0].Dts, Gop);
    EXPECT_TRUE(I.Queue()[0].Key);
}

TEST_F(InterleaverTest, AnnouncedSilentAudioStreamHoldsEverythingUntilFlush) {
    TAvPacketInterleaver I(Dir.str(), {0x80, 0x81});
    TFeeder F(I);
    F.ReleaseAfterAdd = true;
    for (int G = 0; G < 5; ++G) {
        F.AddGop(G * Gop, G ? Gop : 0);
        for (int K = 0; K < 15; ++K) F.Audio(G * Gop + K * AudioFrame, AudioFrame, 0x80);
    }
    EXPECT_TRUE(F.Units.empty());
    EXPECT_TRUE(I.AudioActive(1));
    F.FlushAll();
    EXPECT_EQ(F.Units.size(), 5u);
    F.ExpectAllReleasedOnce();
}

TEST_F(InterleaverTest, UnannouncedAudioStreamBecomesActiveWithItsFirstPacket) {
    TAvPacketInterleaver I(Dir.str(), {});
    TFeeder F(I);
    EXPECT_FALSE(I.AudioActive(3));
    F.Audio(0, 1000, 0x83);
    EXPECT_TRUE(I.AudioActive(3));
    F.AddGop(0, 0);
    F.AddGop(Gop, Gop);
    F.Video(2 * Gop, true, Gop);
    EXPECT_FALSE(I.TryRelease());
}

TEST_F(InterleaverTest, StreamWithoutIPictureNeverReleases) {
    TAvPacketInterleaver I(Dir.str(), {});
    TFeeder F(I);
    for (int K = 0; K < 60; ++K) F.Video(K * Frame, false);
    EXPECT_FALSE(I.TryRelease());
    EXPECT_FALSE(I.Flush());
    EXPECT_TRUE(I.Output().empty());
}

// ---- flush ----

TEST_F(InterleaverTest, FlushReleasesRemainingUnitsOneAtATime) {
    TAvPacketInterleaver I(Dir.str(), {0x80});
    TFeeder F(I);
    auto G1 = F.AddGop(0, 0);
    auto G2 = F.AddGop(Gop, Gop);
    auto G3 = F.AddGop(2 * Gop, Gop, 1, 5);
    const std::uint32_t A = F.Audio(2 * Gop + 4 * Frame + 1, 9000);  // the queue's last packet
    ASSERT_FALSE(I.TryRelease());  // audio does not cover the first unit

    ASSERT_TRUE(I.Flush());
    EXPECT_EQ(F.Take(), G1);
    ASSERT_TRUE(I.Flush());
    EXPECT_EQ(F.Take(), G2);
    ASSERT_TRUE(I.Flush());
    const auto& Last = I.Output();
    ASSERT_EQ(Last.size(), 6u);
    // Duration from its own start to the end of its last picture; the sound that starts
    // before that end stays in the unit, whole.
    EXPECT_EQ(Last[0]->UnitDuration, 5 * Frame);
    auto G3a = G3;
    G3a.push_back(A);
    EXPECT_EQ(F.Take(), G3a);
    EXPECT_FALSE(I.Flush());
    EXPECT_EQ(I.Queue().Count(), 0u);
    EXPECT_EQ(I.MemoryInUse(), 0);
    F.ExpectAllReleasedOnce();
}

// The last unit ends with its pictures, however long the sound or a sub-picture runs
// on: a VOBU spans at most a second. What starts after the last picture is left out and
// counted (the encode loop holds the last picture so that nothing is), what starts before
// it stays. Three GOPs of 12 pictures (1.44 s); AudioFrame 32 ms.
TEST_F(InterleaverTest, LastUnitEndsWithItsPictures) {
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> AudioStreams;  // identifiers, each with sound up to AudioEnd
        std::int64_t AudioEnd;                   // ticks after the video's start
        std::int64_t SubpictureStart, SubpictureDuration;  // none when the duration is 0
        std::size_t Dropped;
        std::int64_t DroppedSound;  // ticks, the most of any one stream
    };
    constexpr std::int64_t VideoEnd = 3 * Gop;
    auto FramesFrom = [](std::int64_t From, std::int64_t To) {
        std::size_t N = 0;
        for (std::int64_t T = 0; T < To; T += AudioFrame)
            if (T >= From) ++N;
        return N;
    };
    auto Sound = [&](std::int64_t Outlast) {
        return static_cast<std::int64_t>(FramesFrom(VideoEnd, VideoEnd + Outlast)) * AudioFrame;
    };
    const std::vector<TCase> Cases = {
        {"SoundEndsWithTheVideo", {0x80}, VideoEnd, 0, 0, 0, 0},
        {"SoundEndsBeforeTheVideo", {0x80}, VideoEnd - 9000, 0, 0, 0, 0},
        {"SoundOutlasts0.3s", {0x80}, VideoEnd + 27000, 0, 0, FramesFrom(VideoEnd, VideoEnd + 27000), Sound(27000)},
        {"SoundOutlasts1.5s", {0x80}, VideoEnd + 135000, 0, 0, FramesFrom(VideoEnd, VideoEnd + 135000),
         Sound(135000)},
        {"SoundOutlasts5s", {0x80}, VideoEnd + 450000, 0, 0, FramesFrom(VideoEnd, VideoEnd + 450000), Sound(450000)},
        {"TwoSoundStreamsOutlast", {0x80, 0x81}, VideoEnd + 135000, 0, 0,
         2 * FramesFrom(VideoEnd, VideoEnd + 135000), Sound(135000)},
        {"SubpictureShownPastTheEnd", {0x80}, VideoEnd, VideoEnd - Gop, 5 * 90000, 0, 0},
        {"SubpictureAfterTheEnd", {0x80}, VideoEnd, VideoEnd + 9000, 90000, 1, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<int> Ids(Case.AudioStreams.begin(), Case.AudioStreams.end());
        TAvPacketInterleaver I(Dir.str(), Ids);
        TFeeder F(I);
        F.ReleaseAfterAdd = true;
        for (int G = 0; G < 3; ++G) F.AddGop(G * Gop, G ? Gop : 0);
        for (std::uint8_t Sid : Case.AudioStreams)
            for (std::int64_t T = 0; T < Case.AudioEnd; T += AudioFrame) F.Audio(T, AudioFrame, Sid);
        if (Case.SubpictureDuration > 0) {
            TMuxPacketInfo Info = AudioInfo(0x20);
            Info.Kind = MPK_SUBPICTURE;
            F.Add(Case.SubpictureStart, Case.SubpictureDuration, &Info, 9);
        }
        F.FlushAll();
        EXPECT_EQ(I.DroppedAtEnd(), Case.Dropped);
        EXPECT_EQ(I.DroppedSoundAtEnd(), Case.DroppedSound);
        EXPECT_EQ(I.Queue().Count(), 0u);
        EXPECT_EQ(I.MemoryInUse(), 0);
        EXPECT_EQ(F.UnitDurations, (std::vector<std::int64_t>{Gop, Gop, Gop}));
    }
}

// ---- VOB changes ----

TEST_F(InterleaverTest, NewVobStartsAUnitAndSortsAfterThePreviousVob) {
    TAvPacketInterleaver I(Dir.str(), {});
    TFeeder F(I);
    F.ReleaseAfterAdd = true;
    auto G1 = F.AddGop(0, 0, 1);
    auto G2 = F.AddGop(Gop, Gop, 1);
    // The second VOB restarts its clock; its first I picture carries no GOP time.
    auto G3 = F.AddGop(0, 0, 2, 6);
    ASSERT_EQ(F.Units.size(), 1u);
    EXPECT_EQ(F.Units[0], G1);
    // The second unit ends with the last picture of VOB 1.
    ASSERT_EQ(I.Queue()[0].VobId, 1);
    EXPECT_EQ(I.Queue()[0].UnitDuration, 12 * Frame);
    // A late packet of VOB 1 still joins VOB 1, behind its pictures.
    const std::uint32_t Late = F.Audio(Gop + 11 * Frame + 100, AudioFrame, 0x80, 1);
    F.FlushAll();
    ASSERT_EQ(F.Units.size(), 3u);
    auto G2a = G2;
    G2a.push_back(Late);
    EXPECT_EQ(F.Units[1], G2a);
    EXPECT_EQ(F.Units[2], G3);
}

// Decode times that go backwards are a caller's fault; still every packet leaves
// exactly once and no release hands over an empty unit.
class InterleaverOutOfOrder : public ::testing::TestWithParam<std::vector<int>> {
protected:
    test::TempDir Dir;
};

TEST_P(InterleaverOutOfOrder, NeverLosesOrDuplicatesPackets) {
    TAvPacketInterleaver I(Dir.str(), {});
    TFeeder F(I);
    for (int G : GetParam()) {
        F.Video(G * Gop, true, Gop);
        F.Video(G * Gop + Frame, false);
        while (I.TryRelease()) {
            EXPECT_FALSE(I.Output().empty());
            F.Units.push_back(F.Take());
        }
    }
    while (I.Flush()) {
        EXPECT_FALSE(I.Output().empty());
        F.Units.push_back(F.Take());
    }
    F.ExpectAllReleasedOnce();
}

INSTANTIATE_TEST_SUITE_P(Orders, InterleaverOutOfOrder,
                         ::testing::Values(std::vector<int>{6, 5, 4, 3, 2, 1, 0},
                                           std::vector<int>{1, 0, 2, 3, 4, 5},
                                           std::vector<int>{3, 1, 0, 2, 5, 4, 6}));

// ---- audio stream numbers ----

struct TIdCase {
    int Id;
    int Number;  // -1: refused
};

class AudioStreamNumbers : public ::testing::TestWithParam<TIdCase> {};

TEST_P(AudioStreamNumbers, OnlyTheEightDvdStreams) {
    const TIdCase& T = GetParam();
    if (T.Number < 0)
        EXPECT_THROW(TAvPacketInterleaver::AudioStreamNumber(T.Id), std::runtime_error);
    else
        EXPECT_EQ(TAvPacketInterleaver::AudioStreamNumber(T.Id), T.Number);
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioStreamNumbers,
                         ::testing::Values(TIdCase{0x80, 0}, TIdCase{0x87, 7}, TIdCase{0, 0}, TIdCase{5, 5},
                                           TIdCase{0x88, -1}, TIdCase{8, -1}, TIdCase{0xBD, -1},
                                           TIdCase{0x180, -1}, TIdCase{-1, -1}));

TEST_F(InterleaverTest, NinthAudioStreamIsRefusedNotFoldedOntoTheFirst) {
    EXPECT_THROW((TAvPacketInterleaver(Dir.str(), {0x80, 0x88})), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(TmpName()));

    TAvPacketInterleaver I(Dir.str(), {0x80});
    TFeeder F(I);
    F.Audio(0, 1000, 0x80);
    EXPECT_THROW(F.Audio(10, 1000, 0x88), std::runtime_error);
    EXPECT_EQ(I.Queue().Count(), 1u);
    EXPECT_EQ(I.AudioTime(0), 1000);
}

// ---- bad input ----

TEST_F(InterleaverTest, PacketWithoutDecodeTimeOrWithUnknownKindIsRefused) {
    TAvPacketInterleaver I(Dir.str(), {});
    std::vector<std::uint8_t> Bytes(10, 1);
    TMuxPacket P;
    P.Pts = 0;
    P.Data = Bytes;
    EXPECT_THROW(I.Add(P, nullptr), std::runtime_error);
    P.Dts = 0;
    TMuxPacketInfo Info;
    Info.Kind = static_cast<E_MuxPacketKind>(3);
    EXPECT_THROW(I.Add(P, &Info), std::runtime_error);
    EXPECT_EQ(I.Queue().Count(), 0u);
    EXPECT_EQ(I.MemoryInUse(), 0);
}

TEST_F(InterleaverTest, MissingOutputFolderFailsConstruction) {
    try {
        TAvPacketInterleaver I(Dir.file("missing"), {});
        FAIL() << "constructed";
    } catch (const std::runtime_error& E) {
        EXPECT_NE(std::string(E.what()).find("Muxer.Tmp"), std::string::npos) << E.what();
    }
}

// ---- the temporary file ----

TEST_F(InterleaverTest, TemporaryFileLivesAsLongAsTheInterleaver) {
    test::WriteFile(TmpName(), "stale contents");
    {
        TAvPacketInterleaver I(Dir.str(), {});
        EXPECT_EQ(I.TempFileName(), TmpName());
        EXPECT_TRUE(std::filesystem::exists(TmpName()));
        EXPECT_EQ(std::filesystem::file_size(TmpName()), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(TmpName()));
}

TEST_F(InterleaverTest, SpilledPayloadsComeBackByteForByte) {
    {
        TAvPacketInterleaver I(Dir.str(), {}, 1000);
        TFeeder F(I);
        F.PayloadSize = 250;
        F.AddGop(0, 0);
        // Held before each add: 0, 250, 500, 750, 1000 (not above the limit), 1250: the
        // sixth packet goes to the file.
        for (std::size_t K = 0; K < I.Queue().Count(); ++K)
            EXPECT_EQ(I.Queue()[K].Spilled, K >= 5) << K;
        const TAvPacketContainer& S = I.Queue()[5];
        EXPECT_TRUE(S.Data.empty());
        EXPECT_EQ(S.Size, 250u);
        EXPECT_EQ(S.FilePos, 0);
        EXPECT_EQ(I.Queue()[6].FilePos, 250);
        EXPECT_EQ(I.MemoryInUse(), 1250);
        EXPECT_EQ(std::filesystem::file_size(TmpName()), 7u * 250u);

        F.ReleaseAfterAdd = true;
        F.AddGop(Gop, Gop);
        F.AddGop(2 * Gop, Gop);
        ASSERT_EQ(F.Units.size(), 1u);
        F.FlushAll();
        F.ExpectAllReleasedOnce();  // Take() compares every payload
        EXPECT_EQ(I.MemoryInUse(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(TmpName()));
}

// Audio that lags behind parks the video in the file; once everything parked has been
// released, the file is used again from its start without disturbing anything queued.
TEST_F(InterleaverTest, TemporaryFileIsReusedOnceNothingIsParked) {
    TAvPacketInterleaver I(Dir.str(), {0x80}, 10000);
    TFeeder F(I);
    F.PayloadSize = 100;
    F.ReleaseAfterAdd = true;
    int NextVideo = 0, NextAudio = 0;  // next GOP of each
    auto Video = [&](int Gops) {
        for (int K = 0; K < Gops; ++K, ++NextVideo) F.AddGop(NextVideo * Gop, NextVideo ? Gop : 0);
    };
    auto Audio = [&](int Gops) {
        for (int K = 0; K < Gops; ++K, ++NextAudio)
            for (int A = 0; A < 15; ++A) F.Audio(NextAudio * Gop + A * AudioFrame);
    };
    auto Parked = [&] {
        std::vector<std::int64_t> Pos;
        for (std::size_t K = 0; K < I.Queue().Count(); ++K)
            if (I.Queue()[K].Spilled) Pos.push_back(I.Queue()[K].FilePos);
        return Pos;
    };

    Video(12);  // no audio yet: nothing leaves, the tail goes to the file
    EXPECT_TRUE(F.Units.empty());
    EXPECT_FALSE(Parked().empty());
    Audio(12);  // catches up
    for (int K = 0; K < 4; ++K) {
        Video(1);
        Audio(1);
    }
    EXPECT_GE(F.Units.size(), 12u);
    ASSERT_TRUE(Parked().empty());
    const auto HighWater = std::filesystem::file_size(TmpName());

    Video(10);  // lagging again
    const auto Pos = Parked();
    ASSERT_FALSE(Pos.empty());
    EXPECT_EQ(*std::min_element(Pos.begin(), Pos.end()), 0);
    EXPECT_LE(std::filesystem::file_size(TmpName()), HighWater);
    Audio(10);
    F.FlushAll();
    F.ExpectAllReleasedOnce();
}

TEST_F(InterleaverTest, ReadErrorFailsTheReleaseAndTheFileIsStillRemoved) {
    {
        TAvPacketInterleaver I(Dir.str(), {}, 0);
        TFeeder F(I);
        F.AddGop(0, 0);
        F.AddGop(Gop, Gop);
        F.Video(2 * Gop, true, Gop);
        const std::size_t Queued = I.Queue().Count();
        std::filesystem::resize_file(TmpName(), 100);  // the parked data is gone
        try {
            I.TryRelease();
            FAIL() << "released";
        } catch (const std::runtime_error& E) {
            EXPECT_NE(std::string(E.what()).find("Muxer.Tmp"), std::string::npos) << E.what();
        }
        EXPECT_EQ(I.Queue().Count(), Queued);  // nothing half-released
        EXPECT_TRUE(I.Output().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(TmpName()));
}

// Child side of the write-error test: exit code 0 when all went as expected.
int WriteErrorChild(const std::string& Folder, const std::string& Tmp) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit Limit{1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &Limit) != 0) return 10;
    int Code = 0;
    {
        TAvPacketInterleaver I(Folder, {}, 0);
        TFeeder F(I);
        F.PayloadSize = 400;
        F.Video(0, true);           // held in memory
        F.Video(Frame, false);      // file: 0-399
        F.Video(2 * Frame, false);  // file: 400-799
        try {
            F.Video(3 * Frame, false);  // would pass the size limit
            Code = 11;
        } catch (const std::runtime_error& E) {
            if (std::string(E.what()).find("Muxer.Tmp") == std::string::npos) Code = 12;
        }
        if (I.Queue().Count() != 3) Code = 13;
        if (!I.Flush() || I.Output().size() != 3) Code = 14;
        if (Code == 0) F.Take();
        if (::testing::Test::HasFailure()) Code = 15;
    }
    if (std::filesystem::exists(Tmp)) Code = 16;
    return Code;
}

// A write error (here: the file size limit) is an error, not a silently lost packet.
// Runs in a child process so that the limit does not touch the test program.
TEST_F(InterleaverTest, WriteErrorFailsTheAddAndKeepsTheQueueWhole) {
    EXPECT_EXIT(std::_Exit(WriteErrorChild(Dir.str(), TmpName())), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(TmpName()));
}

}  // namespace
