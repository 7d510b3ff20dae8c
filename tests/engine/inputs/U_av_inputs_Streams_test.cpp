// How an input classifies its streams and derives the main video's geometry and
// timing, with streams declared exactly as wanted by a small own input format.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// One declared stream. SpecDemuxer reads only the video fields for video and only the audio fields
// for audio. The defaults give 25 fps in a 1/25 time base, an unknown sample aspect of 0/1, and
// stereo at 48 kHz.
struct StreamSpec {
    AVMediaType Type;
    AVCodecID Codec = AV_CODEC_ID_NONE;
    int Width = 0, Height = 0;
    AVRational Sar{0, 1};
    AVRational RealRate{25, 1}, AverageRate{25, 1}, TimeBase{1, 25};
    int Channels = 2, SampleRate = 48000;
};

// A packet to deliver: its stream and whether it carries time stamps.
struct PacketSpec {
    int Stream;
    bool Timed;
};

// Declares the streams of Specs and delivers Packets (position = their number); the
// file is "ORVSTRM1" and nothing else.
class SpecDemuxer : public TOwnDemuxer {
public:
    // Holds references to the format's vectors, so the format must outlive every demuxer it makes.
    // Changing Format.Specs or Format.Packets before Open changes what the next demuxer declares.
    SpecDemuxer(const std::vector<StreamSpec>& S, const std::vector<PacketSpec>& P) : Specs_(S), Packets_(P) {}
    // Adds one stream per spec in order, so a stream's index is its position in Specs.
    int ReadHeader(AVFormatContext* C) override {
        for (const auto& s : Specs_) {
            AVStream* st = AvFormat.avformat_new_stream(C, nullptr);
            st->codecpar->codec_type = s.Type;
            st->codecpar->codec_id = s.Codec;
            st->time_base = s.TimeBase;
            if (s.Type == AVMEDIA_TYPE_VIDEO) {
                st->codecpar->width = s.Width;
                st->codecpar->height = s.Height;
                st->codecpar->sample_aspect_ratio = s.Sar;
                st->codecpar->format = AV_PIX_FMT_YUV420P;
                st->r_frame_rate = s.RealRate;
                st->avg_frame_rate = s.AverageRate;
            }
            if (s.Type == AVMEDIA_TYPE_AUDIO) {
                st->codecpar->sample_rate = s.SampleRate;
                // With Channels 0 the layout stays empty, which is what
                // AudioWithoutChannelsOrRateGetsTheDefaults needs.
                if (s.Channels > 0) AvUtil.av_channel_layout_default(&st->codecpar->ch_layout, s.Channels);
            }
        }
        // Start and duration are left unknown, so the input has to find them itself; the log then
        // reports the duration as unknown.
        C->start_time = AV_NOPTS_VALUE;
        C->duration = AV_NOPTS_VALUE;
        return 0;
    }
    int ReadPacket(AVFormatContext*, AVPacket* P) override {
        if (Next_ >= Packets_.size()) return AVERROR_EOF;
        const PacketSpec& s = Packets_[Next_];
        int r = AvCodec.av_new_packet(P, 1);
        if (r < 0) return r;
        P->stream_index = s.Stream;
        // Position and time stamp both carry the packet number, so a test can tell from pos where
        // reading stopped. With a 1/25 time base, pts n lies n × 40 ms in.
        P->pos = static_cast<std::int64_t>(Next_);
        P->pts = P->dts = s.Timed ? static_cast<std::int64_t>(Next_) : AV_NOPTS_VALUE;
        ++Next_;
        return 0;
    }

private:
    const std::vector<StreamSpec>& Specs_;
    const std::vector<PacketSpec>& Packets_;
    // Counted per demuxer, so every Open starts again at packet 0.
    size_t Next_ = 0;
};

class SpecFormat : public TOwnInputFormat {
public:
    std::string Name() const override { return "orvstreams"; }
    std::string LongName() const override { return "declared streams"; }
    int Probe(const TProbeData& D) const override {
        // Only a file that opens with these 8 bytes is claimed, at the highest score so that no
        // other format wins it.
        return D.BufSize >= 8 && std::memcmp(D.Buf, "ORVSTRM1", 8) == 0 ? AVPROBE_SCORE_MAX : 0;
    }
    std::unique_ptr<TOwnDemuxer> CreateDemuxer() const override {
        return std::make_unique<SpecDemuxer>(Specs, Packets);
    }
    std::vector<StreamSpec> Specs;
    std::vector<PacketSpec> Packets;
};

class DeclaredStreams : public ::testing::Test {
protected:
    // Clearing first drops any format an earlier test left registered. TearDown clears again so
    // this format is not seen outside the fixture.
    void SetUp() override {
        ASSERT_TRUE(EnsureAvLoaded());
        ClearRegisteredAdditions();
        RegisterInputFormat(Format);
        WriteFile(Dir.file("streams.bin"), "ORVSTRM1");
    }
    void TearDown() override { ClearRegisteredAdditions(); }

    // Each call replaces the input and its log collector, so one test can open several
    // declarations in turn; the collector is made after the input it attaches to. Packets come
    // from Format.Packets as set before the call.
    bool Open(const std::vector<StreamSpec>& Specs) {
        Format.Specs = Specs;
        In = std::make_unique<TAv_input_file>();
        Log = std::make_unique<TLogCollector>(*In);
        TFileCluster f;
        f.AddFile(Dir.file("streams.bin"), -1);
        In->SetFiles(f);
        return In->Open();
    }

    static StreamSpec Video(int W, int H) {
        StreamSpec s{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4};
        s.Width = W;
        s.Height = H;
        return s;
    }
    static StreamSpec Audio(int Channels = 2, int Rate = 48000) {
        StreamSpec s{AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP2};
        s.Channels = Channels;
        s.SampleRate = Rate;
        return s;
    }

    TempDir Dir;
    SpecFormat Format;
    std::unique_ptr<TAv_input_file> In;
    std::unique_ptr<TLogCollector> Log;
};

TEST_F(DeclaredStreams, MainVideoIsTheLargestAndTheFirstOnATie) {
    // 720 × 576 and 576 × 720 have the same area, so the earlier one, index 1, stays the main
    // video; 352 × 288 is smaller.
    ASSERT_TRUE(Open({Video(352, 288), Video(720, 576), Video(576, 720)}));
    EXPECT_EQ(In->VideoCount, 3);
    EXPECT_EQ(In->VideoStream, 1);
    ASSERT_TRUE(Open({Video(720, 576), Video(352, 288)}));
    EXPECT_EQ(In->VideoStream, 0);
    EXPECT_EQ(In->Width, 720);
    // A first video without a size still is the main video until a larger one comes.
    ASSERT_TRUE(Open({Video(0, 0), Audio()}));
    EXPECT_EQ(In->VideoStream, 0);
    // Height 0 yields aspect 0, as in the aspect rule.
    EXPECT_EQ(In->AspectRatio, 0);
}

TEST_F(DeclaredStreams, Mpeg2At480WideWithoutAspectIsFourToThree) {
    StreamSpec v = Video(480, 576);
    v.Codec = AV_CODEC_ID_MPEG2VIDEO;
    ASSERT_TRUE(Open({v}));
    EXPECT_NEAR(In->AspectRatio, 4.0 / 3.0, 1e-4);
    EXPECT_EQ(In->SampleAspectNum, 8);
    EXPECT_EQ(In->SampleAspectDen, 5);
    // A denominator of 0 counts as 1:1, so the aspect is plain width / height and the kept sample
    // aspect has denominator 1.
    v.Sar = AVRational{1, 0};
    v.Codec = AV_CODEC_ID_MPEG4;
    ASSERT_TRUE(Open({v}));
    EXPECT_NEAR(In->AspectRatio, 480.0 / 576.0, 1e-9);
    EXPECT_EQ(In->SampleAspectDen, 1);
}

TEST_F(DeclaredStreams, FrameRatesAndTheFilmSource) {
    StreamSpec ntsc = Video(720, 480);
    ntsc.RealRate = {30000, 1001};
    ntsc.AverageRate = {30000, 1001};
    ntsc.TimeBase = {1, 90000};
    ASSERT_TRUE(Open({ntsc}));
    EXPECT_EQ(In->FrameRateNum, 30000);
    EXPECT_EQ(In->FrameRateDen, 1001);
    EXPECT_EQ(In->FrameDuration, 33366);
    EXPECT_FALSE(Log->Contains(EVT_INFO, "film source"));

    StreamSpec film = Video(352, 240);
    film.RealRate = {15, 1};
    // Average 30 against a time base of 1/15 makes 15 a film rate. The rate then becomes
    // 24000/1001, one frame becomes 41708 µs, and the decoder's time base becomes 1001/24000.
    film.AverageRate = {30, 1};
    film.TimeBase = {1, 15};
    ASSERT_TRUE(Open({film}));
    EXPECT_TRUE(Log->Contains(EVT_INFO, "video stream comes from film source: 30.00 (30/1) -> 15.00 (15/1)"))
        << Log->All();
    EXPECT_EQ(In->FrameRateNum, 24000);
    EXPECT_EQ(In->FrameRateDen, 1001);
    EXPECT_EQ(In->FrameDuration, 41708);
    EXPECT_EQ(In->CodecContext(0)->time_base.num, 1001);
    EXPECT_EQ(In->CodecContext(0)->time_base.den, 24000);

    // A rate with numerator 0 never divides by zero.
    StreamSpec zero = Video(352, 288);
    zero.RealRate = {0, 1};
    zero.AverageRate = {0, 0};
    zero.TimeBase = {1, 1000};
    ASSERT_TRUE(Open({zero}));
    // Real 0/1 and average 0/0 fall through to the time base 1/1000. That gives 1000 fps, and
    // 1000000 / 1000 = 1000 µs per frame.
    EXPECT_EQ(In->FrameRateNum, 1000);
    EXPECT_EQ(In->FrameDuration, 1000);
}

TEST_F(DeclaredStreams, AudioWithoutChannelsOrRateGetsTheDefaults) {
    ASSERT_TRUE(Open({Audio(0, 0)}));
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Stream #0 (audio): Cannot get # of channels, assuming 2")) << Log->All();
    // The defaults go into both the stream's parameters and the decoder context.
    EXPECT_EQ(In->AudioStream(0)->codecpar->ch_layout.nb_channels, 2);
    EXPECT_EQ(In->AudioStream(0)->codecpar->sample_rate, 48000);
    EXPECT_EQ(In->CodecContext(0)->ch_layout.nb_channels, 2);
    EXPECT_EQ(In->CodecContext(0)->sample_rate, 48000);
    EXPECT_FALSE(In->HasVideo);
    EXPECT_TRUE(Log->Contains(EVT_INFO, "1 Stream(s) found - est. duration unknown")) << Log->All();
    EXPECT_EQ(In->StartPosition, 0);
}

TEST_F(DeclaredStreams, AtMostEightAudioAndThirtyTwoSubtitleStreams) {
    std::vector<StreamSpec> specs;
    // The indices are audio 0-9, subtitles 10-43 and data 44. Audio 8 and 9 go past the eight.
    // Subtitles 42 and 43 go past the thirty-two, so the last kept one is 10 + 31 = 41. Data is
    // never kept; type 2 is its value in the media type enum.
    for (int i = 0; i < 10; ++i) specs.push_back(Audio());
    for (int i = 0; i < 34; ++i) specs.push_back(StreamSpec{AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_DVD_SUBTITLE});
    specs.push_back(StreamSpec{AVMEDIA_TYPE_DATA, AV_CODEC_ID_NONE});
    ASSERT_TRUE(Open(specs));
    EXPECT_EQ(In->StreamCount(), 45);
    EXPECT_EQ(In->AudioCount, 8);
    EXPECT_EQ(In->AudioStreams[7], 7);
    EXPECT_EQ(In->SubtitleCount, 32);
    EXPECT_EQ(In->SubtitleStreams[31], 41);
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Stream #8 (audio): skipped")) << Log->All();
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Stream #43 (subtitle): skipped")) << Log->All();
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Stream #44 (data): skipped (codec type 2)")) << Log->All();
    // A skipped stream is set to discard all, so its packets are dropped, while kept streams stay
    // at the default.
    EXPECT_EQ(In->FormatContext->streams[9]->discard, AVDISCARD_ALL);
    EXPECT_EQ(In->FormatContext->streams[0]->discard, AVDISCARD_DEFAULT);
}

TEST_F(DeclaredStreams, DecodersThatDoNotExistAreReported) {
    StreamSpec none{AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_NONE};
    ASSERT_TRUE(Open({none, Audio()}));
    // One decoder that opens is enough for OpenDecoders to succeed. It fails, and DecodersOpen
    // stays false, only when none opens.
    EXPECT_TRUE(In->OpenDecoders());
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Unsupported decoder (id=0) for input stream #0")) << Log->All();
    EXPECT_TRUE(In->Decoder(1)->IsOpen());
    ASSERT_TRUE(Open({none}));
    EXPECT_FALSE(In->OpenDecoders());
    EXPECT_FALSE(In->DecodersOpen);
}

TEST_F(DeclaredStreams, ScanStartTimesStopsWhenEveryStreamHasTwelveTimedPackets) {
    StreamSpec sub{AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_DVD_SUBTITLE};
    // Video and subtitle packets alternate at pos 0, 1, 2 and so on, so video sits at the even
    // positions and its 12th packet is pos 22. The next read gives 23, so reading goes on from
    // where the scan stopped.
    for (int i = 0; i < 30; ++i) Format.Packets.insert(Format.Packets.end(), {PacketSpec{0, true}, PacketSpec{1, true}});
    ASSERT_TRUE(Open({Video(352, 288), sub}));
    EXPECT_TRUE(In->ScanStartTimes());
    // The 12th video packet is packet 22; the subtitle stream is not waited for.
    TAvPacketPtr pkt = MakeAvPacket();
    ASSERT_TRUE(In->ReadPacket(pkt.get()));
    EXPECT_EQ(pkt->pos, 23);
}

TEST_F(DeclaredStreams, ScanStartTimesGivesUpWhenOneStreamReachesFortyEight) {
    // The audio packets carry no time, so audio never reaches twelve timed packets. The scan stops
    // after the 48th video packet, at pos 94, and reports failure.
    for (int i = 0; i < 60; ++i)
        Format.Packets.insert(Format.Packets.end(), {PacketSpec{0, true}, PacketSpec{1, false}});
    ASSERT_TRUE(Open({Video(352, 288), Audio()}));
    EXPECT_FALSE(In->ScanStartTimes());
    EXPECT_FALSE(In->StartTimesScanned);
    TAvPacketPtr pkt = MakeAvPacket();
    ASSERT_TRUE(In->ReadPacket(pkt.get()));
    EXPECT_EQ(pkt->pos, 95);  // after the 48th video packet
}

// Packets are stamped with their number in 1/25 s: packet n lies at n x 40 ms.
TEST_F(DeclaredStreams, ScanStartTimesWaitsForAStreamThatBeginsLate) {
    // 150 video packets come before the first audio packet, which is at pos 151. Passing 48 video
    // packets does not end the scan here, while the audio has delivered nothing yet; contrast the
    // untimed audio above.
    for (int i = 0; i < 150; ++i) Format.Packets.push_back(PacketSpec{0, true});
    for (int i = 0; i < 30; ++i) Format.Packets.insert(Format.Packets.end(), {PacketSpec{0, true}, PacketSpec{1, true}});
    ASSERT_TRUE(Open({Video(352, 288), Audio()}));
    EXPECT_TRUE(In->ScanStartTimes());
    EXPECT_EQ(In->FirstPtsBase, 0);
    EXPECT_EQ(In->GetFirstPts(0), 0);
    EXPECT_EQ(In->GetFirstPts(1), 151 * 40000);  // the first sound, 6.04 s in
}

TEST_F(DeclaredStreams, ScanStartTimesOfAStreamWithoutPacketsIsTheStart) {
    // The audio never appears, so the scan reads every packet, returns false and leaves the
    // audio's first time at the start.
    for (int i = 0; i < 100; ++i) Format.Packets.push_back(PacketSpec{0, true});
    ASSERT_TRUE(Open({Video(352, 288), Audio()}));
    EXPECT_FALSE(In->ScanStartTimes());
    EXPECT_EQ(In->GetFirstPts(1), 0);
    TAvPacketPtr pkt = MakeAvPacket();
    EXPECT_FALSE(In->ReadPacket(pkt.get()));  // read to the end
}

TEST_F(DeclaredStreams, ScanStartTimesLooksAHundredSecondsFar) {
    // 2600 video packets span 104 s. The scan stops at pos 2500, 100 s in, before the audio packet
    // at pos 2600. The silent stream's first time is where the scan stopped, 2500 × 40000 µs, and
    // reading resumes at pos 2501.
    for (int i = 0; i < 2600; ++i) Format.Packets.push_back(PacketSpec{0, true});
    Format.Packets.push_back(PacketSpec{1, true});
    ASSERT_TRUE(Open({Video(352, 288), Audio()}));
    EXPECT_FALSE(In->ScanStartTimes());
    // The sound begins after all that was read: too late for its delay to be applied.
    EXPECT_EQ(In->GetFirstPts(1), 2500 * 40000);
    TAvPacketPtr pkt = MakeAvPacket();
    ASSERT_TRUE(In->ReadPacket(pkt.get()));
    EXPECT_EQ(pkt->pos, 2501);
}

TEST_F(DeclaredStreams, ScanStartTimesWithoutPacketsFindsNothing) {
    // With no packets at all the scan fails, and the base and every first time stay 0.
    ASSERT_TRUE(Open({Video(352, 288), Audio()}));
    EXPECT_FALSE(In->ScanStartTimes());
    EXPECT_EQ(In->FirstPtsBase, 0);
    EXPECT_EQ(In->GetFirstPts(0), 0);
    EXPECT_EQ(In->GetFirstDts(1), 0);
}

}  // namespace
