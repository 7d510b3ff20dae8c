// The clock of the decoded sound against the times of the packets, as the encode loop
// keeps audio in sync: a continuous stream of any rate and frame size, fed as packets
// for three hours with the times its container stores, is never synced; a real hole is
// filled once, at the packet after it, with its own length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "engine/convert/U_av_convert_50_Rules.h"
#include "engine/ffmpeg/U_AvUtils_50.h"
#include "engine/inputs/U_av_inputs_AudioClock.h"
#include "tests/support/AvTestSupport.h"

using namespace orv;

namespace {

constexpr std::int64_t ThreeHours = 3LL * 3600 * 1000000;

// A stream as a container stores it: packets of Frame samples (every other one of
// OtherFrame samples when that is not 0, as Vorbis mixes its block sizes), their times
// and durations in the container's time base.
struct TStreamCase {
    const char* Label;
    AVCodecID Codec;
    int Rate;
    int Frame;
    int OtherFrame;
    AVRational TimeBase;
};

void PrintTo(const TStreamCase& C, std::ostream* Os) { *Os << C.Label; }

// Where the title set puts a packet that starts at sample First and holds Samples:
// its time and its duration as the container stores them, made microseconds.
struct TPacketTimes {
    std::int64_t Start = 0;
    std::int64_t End = 0;
};
TPacketTimes PacketTimes(std::int64_t First, int Samples, int Rate, AVRational TimeBase) {
    const AVRational SampleBase{1, Rate}, Us{1, 1000000};
    const std::int64_t Pts = AvUtil.av_rescale_q(First, SampleBase, TimeBase);
    const std::int64_t Duration = AvUtil.av_rescale_q(Samples, SampleBase, TimeBase);
    TPacketTimes T;
    T.Start = AvUtil.av_rescale_q(Pts, TimeBase, Us);
    T.End = T.Start + AvUtil.av_rescale_q(Duration, TimeBase, Us);
    return T;
}

int FrameOf(const TStreamCase& C, std::int64_t Packet) {
    return C.OtherFrame != 0 && Packet % 2 == 1 ? C.OtherFrame : C.Frame;
}

class ContinuousAudio : public ::testing::TestWithParam<TStreamCase> {
protected:
    void SetUp() override { ASSERT_TRUE(test::EnsureAvLoaded()); }
};

TEST_P(ContinuousAudio, IsNeverSyncedInThreeHours) {
    const TStreamCase& C = GetParam();
    const std::int64_t Threshold = AudioSyncThreshold(C.Codec);
    ASSERT_GT(Threshold, 0);
    // The container's times are exact to one unit of its time base, and the decoded
    // sound is counted exactly: they never part by more, however long the film.
    const std::int64_t Allowed = AvUtil.av_rescale_q(1, C.TimeBase, AVRational{1, 1000000}) + 1;
    TAudioClock Clock;
    std::int64_t Samples = 0, Worst = 0, Packets = 0;
    for (TPacketTimes T; T.End < ThreeHours; ++Packets) {
        const int N = FrameOf(C, Packets);
        T = PacketTimes(Samples, N, C.Rate, C.TimeBase);
        Clock.Add(N, C.Rate);
        Samples += N;
        const std::int64_t Before = Clock.Time();
        const std::int64_t Added = Clock.Sync(T.End, Threshold);
        ASSERT_EQ(Added, 0) << "synced at " << Before / 1000.0 << " ms, packet " << Packets;
        Worst = std::max<std::int64_t>(Worst, std::llabs(T.End - Clock.Time()));
    }
    EXPECT_LE(Worst, Allowed);
    // The clock ends where the samples end, to the microsecond.
    EXPECT_EQ(Clock.Time(), AvUtil.av_rescale_q(Samples, AVRational{1, C.Rate}, AVRational{1, 1000000}));
}

const AVRational MkvBase{1, 1000}, TsBase{1, 90000}, Mp3Base{1, 14112000};

INSTANTIATE_TEST_SUITE_P(
    Streams, ContinuousAudio,
    ::testing::Values(TStreamCase{"Aac44kMp4", AV_CODEC_ID_AAC, 44100, 1024, 0, {1, 44100}},
                      TStreamCase{"Aac44kMkv", AV_CODEC_ID_AAC, 44100, 1024, 0, MkvBase},
                      TStreamCase{"Aac44kTs", AV_CODEC_ID_AAC, 44100, 1024, 0, TsBase},
                      TStreamCase{"Aac48kMp4", AV_CODEC_ID_AAC, 48000, 1024, 0, {1, 48000}},
                      TStreamCase{"Aac22kMp4", AV_CODEC_ID_AAC, 22050, 1024, 0, {1, 22050}},
                      TStreamCase{"Aac11kMp4", AV_CODEC_ID_AAC, 11025, 1024, 0, {1, 11025}},
                      TStreamCase{"Aac7350Mp4", AV_CODEC_ID_AAC, 7350, 1024, 0, {1, 7350}},
                      TStreamCase{"Aac47952Mp4", AV_CODEC_ID_AAC, 47952, 1024, 0, {1, 47952}},
                      TStreamCase{"LatmAac44kTs", AV_CODEC_ID_AAC_LATM, 44100, 1024, 0, TsBase},
                      TStreamCase{"Mp3_44kMp3", AV_CODEC_ID_MP3, 44100, 1152, 0, Mp3Base},
                      TStreamCase{"Mp3_44kAvi", AV_CODEC_ID_MP3, 44100, 1152, 0, {1152, 44100}},
                      TStreamCase{"Mp3_48kMkv", AV_CODEC_ID_MP3, 48000, 1152, 0, MkvBase},
                      TStreamCase{"Mp3_22kMkv", AV_CODEC_ID_MP3, 22050, 576, 0, MkvBase},
                      TStreamCase{"Mp3_11kMp3", AV_CODEC_ID_MP3, 11025, 576, 0, Mp3Base},
                      TStreamCase{"Mp3_8kMp3", AV_CODEC_ID_MP3, 8000, 576, 0, Mp3Base},
                      TStreamCase{"Mp2_44kTs", AV_CODEC_ID_MP2, 44100, 1152, 0, TsBase},
                      TStreamCase{"Mp2_32kTs", AV_CODEC_ID_MP2, 32000, 1152, 0, TsBase},
                      TStreamCase{"Mp2_22kMpg", AV_CODEC_ID_MP2, 22050, 1152, 0, TsBase},
                      TStreamCase{"Ac3_48kMkv", AV_CODEC_ID_AC3, 48000, 1536, 0, MkvBase},
                      TStreamCase{"Ac3_44kTs", AV_CODEC_ID_AC3, 44100, 1536, 0, TsBase},
                      TStreamCase{"Ac3_32kMp4", AV_CODEC_ID_AC3, 32000, 1536, 0, {1, 32000}},
                      TStreamCase{"Dts48kMkv", AV_CODEC_ID_DTS, 48000, 512, 0, MkvBase},
                      TStreamCase{"Dts44kTs", AV_CODEC_ID_DTS, 44100, 512, 0, TsBase},
                      TStreamCase{"Vorbis44kOgg", AV_CODEC_ID_VORBIS, 44100, 1024, 128, {1, 44100}},
                      TStreamCase{"Vorbis48kMkv", AV_CODEC_ID_VORBIS, 48000, 1024, 128, MkvBase},
                      TStreamCase{"AdpcmIma22kAvi", AV_CODEC_ID_ADPCM_IMA_WAV, 22050, 1017, 0, {1017, 22050}},
                      TStreamCase{"Wma2_44kAsf", AV_CODEC_ID_WMAV2, 44100, 2048, 0, MkvBase}),
    [](const ::testing::TestParamInfo<TStreamCase>& I) { return std::string(I.param.Label); });

// A hole of HoleUs in the packets' times, hours into a stream.
struct THoleCase {
    const char* Label;
    TStreamCase Stream;
    std::int64_t HoleUs;
    bool Filled;
};

void PrintTo(const THoleCase& C, std::ostream* Os) { *Os << C.Label; }

class AudioHole : public ::testing::TestWithParam<THoleCase> {
protected:
    void SetUp() override { ASSERT_TRUE(test::EnsureAvLoaded()); }
};

TEST_P(AudioHole, IsFilledOnceAtItsPlace) {
    const THoleCase& H = GetParam();
    const TStreamCase& C = H.Stream;
    const std::int64_t Threshold = AudioSyncThreshold(C.Codec);
    const std::int64_t HoleSamples = H.HoleUs * C.Rate / 1000000;
    const std::int64_t HolePacket = 2LL * 3600 * C.Rate / C.Frame;
    const double Precision = static_cast<double>(AvUtil.av_rescale_q(1, C.TimeBase, AVRational{1, 1000000}) + 1);
    TAudioClock Clock;
    std::int64_t Position = 0;  // in the container, holes included
    int Syncs = 0;
    for (std::int64_t Packet = 0; Packet < HolePacket + 20000; ++Packet) {
        if (Packet == HolePacket) Position += HoleSamples;
        const int N = FrameOf(C, Packet);
        const TPacketTimes T = PacketTimes(Position, N, C.Rate, C.TimeBase);
        Position += N;
        // The sound before this packet ends where the hole begins.
        const std::int64_t SoundEnd = Clock.Time();
        Clock.Add(N, C.Rate);
        const std::int64_t Added = Clock.Sync(T.End, Threshold);
        if (Added == 0) continue;
        ++Syncs;
        EXPECT_EQ(Packet, HolePacket);
        // Filled where the sound stopped, with the hole's own length (to the container's
        // precision).
        EXPECT_NEAR(static_cast<double>(T.Start - SoundEnd), static_cast<double>(Added), Precision);
        EXPECT_NEAR(static_cast<double>(Added), static_cast<double>(HoleSamples) * 1e6 / C.Rate, Precision);
        EXPECT_EQ(Clock.Time(), T.End);
    }
    EXPECT_EQ(Syncs, H.Filled ? 1 : 0);
}

const TStreamCase Mp3Stream{"", AV_CODEC_ID_MP3, 44100, 1152, 0, Mp3Base};
const TStreamCase AacStream{"", AV_CODEC_ID_AAC, 44100, 1024, 0, {1, 44100}};
const TStreamCase Ac3Stream{"", AV_CODEC_ID_AC3, 48000, 1536, 0, TsBase};
const TStreamCase VorbisStream{"", AV_CODEC_ID_VORBIS, 44100, 1024, 128, {1, 44100}};

INSTANTIATE_TEST_SUITE_P(Holes, AudioHole,
                         ::testing::Values(THoleCase{"Mp3Of30ms", Mp3Stream, 30000, true},
                                           THoleCase{"Mp3Of20ms", Mp3Stream, 20000, false},
                                           THoleCase{"AacOf300ms", AacStream, 300000, true},
                                           THoleCase{"AacOf5s", AacStream, 5000000, true},
                                           THoleCase{"Ac3Of34ms", Ac3Stream, 34000, true},
                                           THoleCase{"Ac3Of31ms", Ac3Stream, 31000, false},
                                           THoleCase{"VorbisOf200ms", VorbisStream, 200000, true},
                                           THoleCase{"VorbisOf100ms", VorbisStream, 100000, false}),
                         [](const ::testing::TestParamInfo<THoleCase>& I) { return std::string(I.param.Label); });

TEST(AudioClock, CountsSamplesExactly) {
    TAudioClock C;
    EXPECT_EQ(C.Time(), 0);
    // One 44.1 kHz AAC frame is 23219.95 us: the nearest microsecond, never a loss that adds up.
    C.Add(1024, 44100);
    EXPECT_EQ(C.Time(), 23220);
    for (int i = 1; i < 44100; ++i) C.Add(1024, 44100);
    EXPECT_EQ(C.Time(), 1024LL * 1000000);
    // Halves go to the even microsecond: 1 sample at 2 MHz is 0.5 us, 3 are 1.5 us.
    TAudioClock H;
    H.Add(1, 2000000);
    EXPECT_EQ(H.Time(), 0);
    H.Add(2, 2000000);
    EXPECT_EQ(H.Time(), 2);
    // Nothing is counted without a rate.
    H.Add(1000, 0);
    H.Add(-5, 48000);
    EXPECT_EQ(H.Time(), 2);
}

TEST(AudioClock, ANewRateGoesOnFromTheTimeReached) {
    TAudioClock C;
    C.Add(22050, 44100);
    EXPECT_EQ(C.Time(), 500000);
    C.Add(24000, 48000);
    EXPECT_EQ(C.Time(), 1000000);
    C.Add(1, 44100);
    EXPECT_EQ(C.Time(), 1000023);
}

TEST(AudioClock, SyncMovesTheClockOnlyPastTheThreshold) {
    TAudioClock C;
    C.Add(48000, 48000);
    // Within the threshold, or a codec without sync: nothing, the clock stays.
    EXPECT_EQ(C.Sync(1024000, 24000), 0);
    EXPECT_EQ(C.Sync(1024001, 0), 0);
    EXPECT_EQ(C.Time(), 1000000);
    // Sound ahead of its packets is never a hole.
    EXPECT_EQ(C.Sync(900000, 24000), 0);
    // Past it: the hole's length, and the clock stands at the packet's end.
    EXPECT_EQ(C.Sync(1024001, 24000), 24001);
    EXPECT_EQ(C.Time(), 1024001);
    C.Add(480, 48000);
    EXPECT_EQ(C.Time(), 1034001);
    C.MoveTo(5);
    EXPECT_EQ(C.Time(), 5);
}

}  // namespace
