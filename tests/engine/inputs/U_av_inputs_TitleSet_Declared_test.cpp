// A title set over inputs of a small own format whose streams and packet times are
// declared exactly: stream limits, missing and extreme time stamps, delays, sizes,
// external subtitles and the palette of a DVD source.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs_TitleSet.h"
#include "engine/inputs/U_av_inputs_TitleSetHooks.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// Short name for the library's no-time value, used to declare packets without a stamp.
constexpr std::int64_t NoTime = AV_NOPTS_VALUE;

// A declared stream. The default time base of 1/1000 makes a pts a count of milliseconds, and a
// BitRate of 0 leaves the audio bit rate for the title set to assume.
struct DeclStream {
    AVMediaType Type;
    AVCodecID Codec = AV_CODEC_ID_NONE;
    AVRational TimeBase{1, 1000};
    int Channels = 2;
    std::int64_t BitRate = 0;
};

// Pts is in the stream's time base, or NoTime for none. A Duration of 0 declares no packet
// duration.
struct DeclPacket {
    int Stream;
    std::int64_t Pts;
    std::int64_t Duration = 0;
};

// Duration is in microseconds and goes to the format context; NoTime leaves it unknown.
struct DeclInput {
    std::vector<DeclStream> Streams;
    std::vector<DeclPacket> Packets;
    std::int64_t Duration = NoTime;
};

DeclInput Decl(std::vector<DeclStream> Streams) {
    DeclInput d;
    d.Streams = std::move(Streams);
    return d;
}

// Video ticks at 1/25, so pts n lies n × 40 ms in.
DeclStream Video() { return DeclStream{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4, {1, 25}}; }
DeclStream Audio(AVCodecID Codec = AV_CODEC_ID_MP2, int Channels = 2, std::int64_t BitRate = 0) {
    return DeclStream{AVMEDIA_TYPE_AUDIO, Codec, {1, 1000}, Channels, BitRate};
}
DeclStream Subtitle() { return DeclStream{AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_DVD_SUBTITLE}; }

// The file holds "ORVTSET1" and one byte: the number of its declaration.
class DeclDemuxer : public TOwnDemuxer {
public:
    // Holds a reference to the whole vector rather than to one element, because Add pushes new
    // declarations while earlier inputs are still reading.
    explicit DeclDemuxer(const std::vector<DeclInput>& Inputs) : Inputs_(Inputs) {}
    // Reads the 8-byte mark and the declaration number; a short file, or a number past the end of
    // the list, is rejected as invalid data. Streams are created in declaration order, with video
    // fixed at 720 × 576 and 25 fps and audio at 48 kHz.
    int ReadHeader(AVFormatContext* C) override {
        unsigned char head[9] = {};
        if (AvFormat.avio_read(C->pb, head, 9) != 9 || head[8] >= Inputs_.size()) return AVERROR_INVALIDDATA;
        Id_ = head[8];
        for (const auto& s : In().Streams) {
            AVStream* st = AvFormat.avformat_new_stream(C, nullptr);
            st->codecpar->codec_type = s.Type;
            st->codecpar->codec_id = s.Codec;
            st->time_base = s.TimeBase;
            if (s.Type == AVMEDIA_TYPE_VIDEO) {
                st->codecpar->width = 720;
                st->codecpar->height = 576;
                st->codecpar->format = AV_PIX_FMT_YUV420P;
                st->r_frame_rate = st->avg_frame_rate = AVRational{25, 1};
            }
            if (s.Type == AVMEDIA_TYPE_AUDIO) {
                st->codecpar->sample_rate = 48000;
                st->codecpar->bit_rate = s.BitRate;
                AvUtil.av_channel_layout_default(&st->codecpar->ch_layout, s.Channels);
            }
        }
        C->start_time = AV_NOPTS_VALUE;
        C->duration = In().Duration;
        return 0;
    }
    int ReadPacket(AVFormatContext*, AVPacket* P) override {
        if (Next_ >= In().Packets.size()) return AVERROR_EOF;
        // Pts and dts both take the declared time, so NoTime passes through unchanged.
        const DeclPacket& d = In().Packets[Next_++];
        int r = AvCodec.av_new_packet(P, 1);
        if (r < 0) return r;
        P->stream_index = d.Stream;
        P->pts = P->dts = d.Pts;
        P->duration = d.Duration;
        return 0;
    }

private:
    // By number: the list grows while earlier inputs are open.
    const DeclInput& In() const { return Inputs_[Id_]; }
    const std::vector<DeclInput>& Inputs_;
    size_t Id_ = 0;
    size_t Next_ = 0;
};

class DeclFormat : public TOwnInputFormat {
public:
    std::string Name() const override { return "orvtitleset"; }
    std::string LongName() const override { return "declared title-set input"; }
    int Probe(const TProbeData& D) const override {
        return D.BufSize >= 8 && std::memcmp(D.Buf, "ORVTSET1", 8) == 0 ? AVPROBE_SCORE_MAX : 0;
    }
    std::unique_ptr<TOwnDemuxer> CreateDemuxer() const override { return std::make_unique<DeclDemuxer>(Inputs); }
    std::vector<DeclInput> Inputs;
};

class Declared : public ::testing::Test {
protected:
    // The packet, title set and log collector are new for each test, and Format is registered
    // before any input is added.
    void SetUp() override {
        ASSERT_TRUE(EnsureAvLoaded());
        ClearRegisteredAdditions();
        RegisterInputFormat(Format);
        Pkt = MakeAvPacket();
        Ts = std::make_unique<Tav_titleset>();
        Log = std::make_unique<TLogCollector>(*Ts);
    }
    void TearDown() override {
        // The title set is destroyed first, closing its inputs while their format is still
        // registered.
        Ts.reset();
        ClearRegisteredAdditions();
    }

    // Declares an input and adds it to the title set, all its streams kept.
    TAv_input_file* Add(DeclInput Input, TAv_input_file* Predecessor = nullptr) {
        // The declaration's index becomes the byte after the mark, so each file finds its own
        // entry in Format.Inputs.
        const size_t id = Format.Inputs.size();
        Format.Inputs.push_back(std::move(Input));
        const std::string file = Dir.file("in" + std::to_string(id) + ".bin");
        WriteFile(file, std::string("ORVTSET1") + static_cast<char>(id));
        TFileCluster files;
        files.AddFile(file, -1);
        const int first = Ts->Streams.Count();
        // Only the streams this input added are switched to kept, whatever AddInputFile chose for
        // them. The tests treat nullptr as a failed add.
        TAv_input_file* in = Ts->AddInputFile(files, 0, 0, Predecessor, AvTimeMissing);
        for (int i = first; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
        return in;
    }

    // Replaces the title set and the log but keeps the declarations, so later ids go on counting.
    void NewTitleset() {
        Ts = std::make_unique<Tav_titleset>();
        Log = std::make_unique<TLogCollector>(*Ts);
    }

    TAV_Input_Stream* Read(std::int64_t& Delta, bool& End) {
        // Preset to -1, so a call that leaves Delta unset shows in the comparison.
        Delta = -1;
        return Ts->ReadNextPacket(Pkt.get(), Delta, End);
    }

    TempDir Dir;
    DeclFormat Format;
    TAvPacketPtr Pkt;
    std::unique_ptr<Tav_titleset> Ts;
    std::unique_ptr<TLogCollector> Log;
};

TEST_F(Declared, CreatedEmptyWithABlackAndWhitePalette) {
    // A new title set holds two palette colours, black and white, compared in their low 24 bits.
    EXPECT_EQ(Ts->Palette.Count(), 2);
    EXPECT_EQ(Ts->Palette.GetColor(0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(Ts->Palette.GetColor(1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Ts->ThreadCount, 1);
    EXPECT_EQ(Ts->FrameRate, 0.0f);
    std::int64_t delta = 0;
    bool end = true;
    // With no input there is nothing to read: the call returns nullptr and clears end instead of
    // setting it.
    EXPECT_EQ(Ts->ReadNextPacket(Pkt.get(), delta, end), nullptr);
    EXPECT_FALSE(end);
    // AddClock takes 90 kHz ticks, returns microseconds truncated, and sums into Clock. 3003 /
    // 90000 s is 33366.7 µs and 3600 ticks are 40000 µs, 73366 in all.
    EXPECT_EQ(Ts->AddClock(3003), 33366);
    EXPECT_EQ(Ts->AddClock(3600), 40000);
    EXPECT_EQ(Ts->Clock, 73366);
}

TEST_F(Declared, DvdStreamNumbers) {
    // Video, two kept audio streams, a discarded third one and a subtitle stream.
    ASSERT_NE(Add(Decl({Video(), Audio(), Audio(), Audio(), Subtitle()})), nullptr) << Log->All();
    Ts->Streams[3].Discard = true;
    // Video takes 0xC0, audio counts up from 0x80 and subtitles from 0x20. The discarded stream 3
    // gets no number and is not counted. No stream is a default subtitle, so the default
    // sub-picture stays -1.
    EXPECT_EQ(Ts->NumberDvdStreams(), 4);
    const std::vector<int> expected = {0xC0, 0x80, 0x81, -1, 0x20};
    for (int i = 0; i < 5; ++i)
        if (expected[i] >= 0) {
            EXPECT_EQ(Ts->Streams[i].DvdStreamId, expected[i]) << i;
        }
    EXPECT_EQ(Ts->VobuCollection->DefaultSubpictureStream, -1);
}

TEST_F(Declared, NinthAudioAndThirtyThirdSubtitleStreamAreRefused) {
    // Two inputs that are not parts of one film: 10 audio and 34 subtitle streams in all.
    DeclInput a = Decl({Video()}), b = Decl({Video()});
    for (int i = 0; i < 5; ++i) a.Streams.push_back(Audio());
    for (int i = 0; i < 5; ++i) b.Streams.push_back(Audio());
    for (int i = 0; i < 17; ++i) a.Streams.push_back(Subtitle());
    for (int i = 0; i < 17; ++i) b.Streams.push_back(Subtitle());
    ASSERT_NE(Add(a), nullptr) << Log->All();
    ASSERT_NE(Add(b), nullptr) << Log->All();
    // Input a holds streams 0-22 (video 0, audio 1-5, subtitles 6-22), and input b holds 23-45 in
    // the same layout.
    ASSERT_EQ(Ts->Streams.Count(), 46);
    // Marking a refused stream as default must not make it the default sub-picture stream.
    Ts->Streams[45].DefaultSubtitle = true;  // the 34th subtitle stream

    // Kept: 2 videos, 8 audio and 32 subtitle streams.
    EXPECT_EQ(Ts->NumberDvdStreams(), 42);
    std::vector<int> audio, subtitles;
    for (int i = 0; i < Ts->Streams.Count(); ++i) {
        const TAV_Input_Stream& s = Ts->Streams[i];
        if (s.Discard) continue;
        if (s.CodecType() == AVMEDIA_TYPE_AUDIO) audio.push_back(s.DvdStreamId);
        if (s.CodecType() == AVMEDIA_TYPE_SUBTITLE) subtitles.push_back(s.DvdStreamId);
        if (s.CodecType() == AVMEDIA_TYPE_VIDEO) {
            EXPECT_EQ(s.DvdStreamId, 0xC0);
        }
    }
    ASSERT_EQ(audio.size(), 8u);
    ASSERT_EQ(subtitles.size(), 32u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(audio[i], 0x80 + i);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(subtitles[i], 0x20 + i);
    // Input b: video 23, audio 24-28 (the 4th and 5th refused), subtitles 29-45 (44 and 45 refused).
    EXPECT_TRUE(Ts->Streams[27].Discard);
    EXPECT_TRUE(Ts->Streams[28].Discard);
    EXPECT_FALSE(Ts->Streams[26].Discard);
    EXPECT_TRUE(Ts->Streams[44].Discard);
    EXPECT_TRUE(Ts->Streams[45].Discard);
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Audio stream #27 discarded: a DVD carries at most 8 audio streams"))
        << Log->All();
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Subtitle stream #45 discarded: a DVD carries at most 32 subtitle streams"))
        << Log->All();
    EXPECT_EQ(Ts->VobuCollection->DefaultSubpictureStream, -1);
}

// The streams of a are 0-3 and those of b are 4-8, where 4-7 continue 0-3 and the extra audio
// stream 8 continues nothing.
TEST_F(Declared, ContinuationsTakeTheirFirstPartsNumbers) {
    TAv_input_file* a = Add(Decl({Video(), Audio(), Audio(), Subtitle()}));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(Add(Decl({Video(), Audio(), Audio(), Subtitle(), Audio()}), a), nullptr);
    // The third audio stream of the second part has no partner.
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Added file has a stream that doesn't match its predecessor"))
        << Log->All();
    EXPECT_EQ(Ts->Streams[8].Predecessor, nullptr);
    Ts->Streams[2].Discard = true;  // the first part's second audio stream is not carried
    Ts->Streams[7].DefaultSubtitle = true;
    // Continuations share their first part's numbers, so 4, 5 and 7 add nothing new. 6 continues
    // the discarded stream 2 and 8 continues nothing, giving C0, 80, 20, 81 and 82: five in all.
    EXPECT_EQ(Ts->NumberDvdStreams(), 5);
    EXPECT_EQ(Ts->Streams[4].DvdStreamId, 0xC0);
    EXPECT_EQ(Ts->Streams[5].DvdStreamId, 0x80);
    // Its continuation is carried as a stream of its own.
    EXPECT_EQ(Ts->Streams[6].DvdStreamId, 0x81);
    EXPECT_EQ(Ts->Streams[7].DvdStreamId, 0x20);
    EXPECT_EQ(Ts->Streams[8].DvdStreamId, 0x82);
    // A continuation never changes the default sub-picture stream.
    EXPECT_EQ(Ts->VobuCollection->DefaultSubpictureStream, -1);
}

// One packet read and the stream's state after it.
struct TimingRow {
    const char* What;
    int Stream;
    std::int64_t Delta, Current, Next, Duration;
    bool Advanced, HasDuration;
};

TEST_F(Declared, TimesOfPacketsWithAndWithoutStamps) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    // Stream 4's 9e15 ms equal 9e18 µs, just under the int64 maximum of about 9.22e18.
    DeclInput in = Decl({Video(), Audio(), Subtitle(), Audio(), Audio()});
    in.Packets = {
        {0, 0}, {0, 1}, {0, NoTime}, {0, 2}, {0, 1},                // video, 1/25
        {1, 100}, {1, 124}, {1, 148, 24},                           // audio, 1/1000
        {2, NoTime}, {2, 500}, {2, 900},                            // subtitles
        {3, NoTime}, {3, NoTime},                                   // audio that never has a time
        {4, 9000000000000000}, {4, -9000000000000000}, {4, 9000000000000000},  // extreme times
    };
    ASSERT_NE(Add(in), nullptr) << Log->All();
    ASSERT_EQ(Ts->InputFiles[0].FrameDuration, 40000);

    // Video pts 2 lies 80000 µs after the start, spread over the three frames before it, so the
    // mean duration is 80000 / 3 = 26666. Pts 1 after that would go back, so the expected 106666
    // is used and 40000 restored. Audio's CurrentTime counts from its first time, 100 ms, which is
    // kept in FirstTime. Audio without a stamp steps by 32000. Stream 4's earlier time is replaced
    // by the expected one, and its last span stops at the maximum.
    const TimingRow rows[] = {
        {"first video packet: no gap", 0, 0, 0, 40000, 40000, true, false},
        {"next frame: the mean so far", 0, 40000, 40000, 80000, 40000, true, false},
        {"no time: the expected one", 0, 0, 80000, 120000, 40000, false, false},
        {"same time again", 0, 0, 80000, 106666, 26666, true, false},
        {"going back: the expected time", 0, 0, 106666, 146666, 40000, false, false},
        {"first audio packet: 32 ms", 1, 0, 0, 32000, 32000, true, false},
        {"then the mean", 1, 24000, 24000, 48000, 24000, true, false},
        {"own duration", 1, 24000, 48000, 72000, 24000, true, true},
        {"subtitle without time", 2, 0, AvTimeMissing, AvTimeMissing, 0, false, false},
        {"first subtitle time: no gap", 2, 0, 500000, AvTimeMissing, 0, true, false},
        {"next subtitle", 2, 400000, 900000, AvTimeMissing, 0, true, false},
        {"untimed audio starts at 0", 3, 0, 0, 32000, 32000, false, false},
        {"and goes on", 3, 0, 32000, 64000, 32000, false, false},
        {"huge first time", 4, 0, 0, 32000, 32000, true, false},
        {"an earlier time", 4, 0, 32000, 64000, 32000, false, false},
        {"a span beyond 64 bits stops at the limit", 4, Max - 32000, Max, Max, Max / 2, true, false},
    };
    for (const auto& r : rows) {
        std::int64_t delta;
        bool end = true;
        TAV_Input_Stream* s = Read(delta, end);
        ASSERT_NE(s, nullptr) << r.What;
        EXPECT_FALSE(end) << r.What;
        EXPECT_EQ(s->Index, r.Stream) << r.What;
        EXPECT_EQ(delta, r.Delta) << r.What;
        EXPECT_EQ(s->CurrentTime, r.Current) << r.What;
        EXPECT_EQ(s->NextTime, r.Next) << r.What;
        EXPECT_EQ(s->PacketDuration, r.Duration) << r.What;
        EXPECT_EQ(s->TimeAdvanced, r.Advanced) << r.What;
        EXPECT_EQ(s->HasDuration, r.HasDuration) << r.What;
    }
    // After the last packet, one more call returns a stream with end set to mark the input's end;
    // the call after that returns nullptr.
    std::int64_t delta;
    bool end = false;
    TAV_Input_Stream* last = Read(delta, end);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(end);
    EXPECT_EQ(Read(delta, end), nullptr);
    // All five video packets count, including the untimed one and the one that goes back.
    EXPECT_EQ(Ts->Streams[0].PacketCount, 5);
    EXPECT_EQ(Ts->Streams[1].FirstTime, 100000);
}

TEST_F(Declared, AStreamNotReadYetIsChosenFirst) {
    DeclInput a = Decl({Video()}), b = Decl({Audio()});
    // Video steps 40 ms, and audio steps 24 ms with its own duration.
    for (int i = 0; i < 10; ++i) a.Packets.push_back({0, i});           // 40 ms apart
    for (int i = 0; i < 20; ++i) b.Packets.push_back({0, i * 24, 24});  // 24 ms apart
    TAv_input_file* va = Add(a);
    TAv_input_file* ab = Add(b);
    ASSERT_TRUE(va && ab);
    std::vector<const TAv_input_file*> order;
    std::vector<std::int64_t> times;
    std::int64_t delta;
    bool end;
    while (TAV_Input_Stream* s = Read(delta, end)) {
        if (end) continue;
        order.push_back(s->InputFile);
        times.push_back(s->CurrentTime);
    }
    // 10 + 20 packets, end markers excluded. The check below lets each time fall at most 40000 µs,
    // one video frame, behind the time read before it.
    ASSERT_EQ(order.size(), 30u);
    // Both start missing: the first stream stays chosen on the tie; then the unread audio.
    EXPECT_EQ(order[0], va);
    EXPECT_EQ(order[1], ab);
    // From then on the stream furthest behind is read.
    for (size_t i = 2; i < times.size(); ++i) EXPECT_GE(times[i], times[i - 1] - 40000) << i;
}

TEST_F(Declared, AContinuationInputIsNotReadBeforeItsFirstPartEnds) {
    // The second part's audio continues nothing, yet its input must still wait.
    DeclInput a = Decl({Video()}), b = Decl({Audio(), Video()});
    for (int i = 0; i < 5; ++i) a.Packets.push_back({0, i});
    for (int i = 0; i < 5; ++i) b.Packets.insert(b.Packets.end(), {{0, i * 40, 40}, {1, i}});
    TAv_input_file* pa = Add(a);
    TAv_input_file* pb = Add(b, pa);
    ASSERT_TRUE(pa && pb);
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Added file has a stream that doesn't match its predecessor"));
    EXPECT_EQ(Ts->Streams[2].Predecessor, &Ts->Streams[0]);
    std::vector<std::pair<const TAv_input_file*, bool>> seq;
    std::int64_t delta;
    bool end;
    while (TAV_Input_Stream* s = Read(delta, end)) seq.emplace_back(s->InputFile, end);
    // 5 packets of a, a's end, 10 packets of b and b's end make 17 calls.
    ASSERT_EQ(seq.size(), 17u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seq[i], std::make_pair(static_cast<const TAv_input_file*>(pa), false)) << i;
    EXPECT_EQ(seq[5], std::make_pair(static_cast<const TAv_input_file*>(pa), true));
    for (int i = 6; i < 16; ++i) EXPECT_EQ(seq[i].first, pb) << i;
    EXPECT_TRUE(seq[16].second);
}

// Per stream: the first pts given to the input, the delay before CheckStreamDelays and the delay
// expected after, all in µs. Warning is a message expected in the log; when it is null, the log
// must stay empty.
struct DelayRow {
    const char* What;
    std::vector<std::int64_t> FirstPts, DelayBefore, DelayAfter;
    const char* Warning;
};

TEST_F(Declared, StreamDelaysAreRelativeToTheEarliestStream) {
    // Delays are measured from the earliest start with user delays included. In row 3, stream 2
    // starts at -200000, so the others move up 200000 and it becomes 0. In row 4, 100000000 + 7 µs
    // prints as 100000.01 ms, which is too big, so the user's 7 is kept; row 5 shows that 90 s is
    // still applied.
    const DelayRow rows[] = {
        {"audio 0.4 s late", {0, 400000, 0}, {0, 0, 0}, {0, 400000, 0}, nullptr},
        {"all late together", {500000, 900000, 500000}, {0, 0, 0}, {0, 400000, 0}, nullptr},
        {"user delays count", {0, 0, 0}, {0, 0, -200000}, {200000, 200000, 0}, nullptr},
        {"100 s late keeps its delay", {0, 0, 100000000}, {0, 0, 7}, {0, 0, 7},
         "Stream #2 delay (100000.01 ms) is too big, your video file is not correctly multiplexed."},
        {"exactly 90 s is applied", {0, 90000000, 0}, {0, 0, 0}, {0, 90000000, 0}, nullptr},
    };
    TAv_input_file* in = Add(Decl({Video(), Audio(), Audio()}));
    ASSERT_NE(in, nullptr);
    for (const auto& r : rows) {
        // Each row starts with an empty log, so a warning from an earlier row is not counted.
        Log->Lines.clear();
        for (int i = 0; i < 3; ++i) {
            in->SetFirstPts(i, r.FirstPts[i]);
            Ts->Streams[i].Delay = r.DelayBefore[i];
        }
        EXPECT_TRUE(Ts->CheckStreamDelays());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Ts->Streams[i].Delay, r.DelayAfter[i]) << r.What << " #" << i;
        if (r.Warning) {
            EXPECT_TRUE(Log->Contains(EVT_WARNING, r.Warning)) << r.What << "\n" << Log->All();
        } else {
            EXPECT_TRUE(Log->Lines.empty()) << r.What << "\n" << Log->All();
        }
    }
}

TEST_F(Declared, AudioSizeBitRateAndDurations) {
    DeclInput film = Decl({Video(), Audio(AV_CODEC_ID_MP2, 2)});
    film.Duration = 60000000;
    ASSERT_NE(Add(film), nullptr);
    // MP2 stereo without a bit rate counts as 192000 bit/s, so 60 s × 192000 / 8 = 1440000 bytes.
    EXPECT_EQ(Ts->AudioSize(), 1440000);
    EXPECT_EQ(Ts->AudioBitRate(), 192000);
    EXPECT_EQ(Ts->TotalDuration(), 60000000);
    EXPECT_EQ(Ts->ExpectedDuration(), 60000000);

    NewTitleset();
    DeclInput loud = Decl({Video(), Audio(AV_CODEC_ID_MP3, 6), Audio(AV_CODEC_ID_AC3, 6, 448000)});
    loud.Duration = 10000000;
    ASSERT_NE(Add(loud), nullptr);
    // The six-channel MP3 without a bit rate counts as 448000, added to the AC-3's declared
    // 448000.
    EXPECT_EQ(Ts->AudioBitRate(), 896000);
    // (4480000 + 4480000) / 8 = 1120000 bytes over 10 s.
    EXPECT_EQ(Ts->AudioSize(), (10000LL * 448 + 10000LL * 448000 / 1000) / 8);

    // A video without a known duration counts as nothing.
    NewTitleset();
    ASSERT_NE(Add(Decl({Video(), Audio()})), nullptr);
    EXPECT_EQ(Ts->InputFiles[0].GetDuration(), AvTimeMissing);
    EXPECT_EQ(Ts->ExpectedDuration(), 0);
    EXPECT_EQ(Ts->TotalDuration(), 0);
    EXPECT_EQ(Ts->AudioSize(), 0);
}

TEST_F(Declared, ExternalSubtitleFilesBecomeSubpictureStreams) {
    DeclInput film = Decl({Video(), Audio(), Subtitle()});
    film.Packets = {{0, 0}, {1, 0, 24}, {2, 100}, {0, 1}, {1, 24, 24}};
    TAv_input_file* in = Add(film);
    ASSERT_NE(in, nullptr);
    const std::string a = Dir.file("film.de.srt"), b = Dir.file("film.fr.srt");
    WriteFile(a, "1\n00:00:01,000 --> 00:00:02,000\nEins\n\n2\n00:00:03,000 --> 00:00:04,000\nZwei\n");
    WriteFile(b, "1\n00:00:02,500 --> 00:00:03,500\nUn\n");
    TTypeSettingEntry* style = Ts->TypeSettings.Add();
    // 572 is the style's resolution before preparation; PrepareSubtitleStreams(false) changes it.
    ASSERT_EQ(style->RenderResY(), 572);
    // apply returns a setup callback, which AddSubtitleFile runs on the new reader to set the file
    // and the language and delay of its stream 0.
    auto apply = [](const std::string& File, const char* Language, std::int64_t Delay) {
        return [=](TAbstractSubtitleFile& R) {
            R.SetFiles(File);
            R.SetLanguage(0, Language);
            R.SetDelay(0, Delay);
        };
    };
    TAbstractSubtitleFile* ra = Ts->AddSubtitleFile(SFF_SRT, apply(a, "de", 1500000));
    TAbstractSubtitleFile* rb = Ts->AddSubtitleFile(SFF_SRT, apply(b, "fr", -500000));
    ASSERT_TRUE(ra && rb);
    // An unknown subtitle format is refused and not added to SubtitleFiles.
    EXPECT_EQ(Ts->AddSubtitleFile(SFF_UNKNOWN, apply(b, "fr", 0)), nullptr);
    EXPECT_EQ(Ts->SubtitleFiles.Count(), 2);
    // With a single input, the subtitle files belong to it.
    EXPECT_EQ(Ts->SubtitleFileInput(1), in);
    // The second file's stream 0 is the title's default.
    Ts->SetDefaultSubtitleFileStream(rb, 0);

    ASSERT_TRUE(Ts->PrepareSubtitleStreams(false)) << Log->All();
    // Styles are laid out for the NTSC picture.
    EXPECT_EQ(style->RenderResY(), 476);
    EXPECT_EQ(style->RenderResX(), 720);
    ASSERT_EQ(Ts->Streams.Count(), 5);
    // The input's demuxer keeps only the streams it made.
    ASSERT_EQ(in->StreamCount(), 3);
    const struct {
        int Index;
        const char* Language;
        std::int64_t Delay;
        const TAbstractSubtitleFile* File;
    } added[] = {{3, "de", 1500000, ra}, {4, "fr", -500000, rb}};
    // Each external stream is attributed to the input yet has its own AVStream outside the
    // demuxer's. It has a time base denominator of 90000, the DVD subtitle codec, and the
    // three-letter language from LanguageCode2To3. The de file gives two frames and the fr file
    // one, each tagged with its stream.
    for (const auto& e : added) {
        const TAV_Input_Stream& s = Ts->Streams[e.Index];
        EXPECT_TRUE(s.External);
        EXPECT_FALSE(s.Discard);
        EXPECT_EQ(s.InputFile, in);
        EXPECT_EQ(s.InputIndex, 0);
        EXPECT_EQ(s.Delay, e.Delay);
        ASSERT_NE(s.Stream, nullptr);
        for (unsigned k = 0; k < in->FormatContext->nb_streams; ++k) EXPECT_NE(s.Stream, in->FormatContext->streams[k]);
        EXPECT_EQ(s.Stream->time_base.den, 90000);
        EXPECT_EQ(s.CodecType(), AVMEDIA_TYPE_SUBTITLE);
        EXPECT_EQ(s.Stream->codecpar->codec_id, AV_CODEC_ID_DVD_SUBTITLE);
        std::string code3;
        ASSERT_TRUE(LanguageCode2To3(e.Language, code3));
        const AVDictionaryEntry* lang = AvUtil.av_dict_get(s.Stream->metadata, "language", nullptr, 0);
        ASSERT_NE(lang, nullptr);
        EXPECT_EQ(std::string(lang->value), code3);
        int frames = 0;
        for (int i = 0; i < Ts->SubtitleFrames.Count(); ++i)
            if (Ts->SubtitleFrames.GetItem(i)->Owner() == e.File) {
                EXPECT_EQ(Ts->SubtitleFrames.GetItem(i)->OutputStream, e.Index);
                ++frames;
            }
        EXPECT_EQ(frames, e.File == ra ? 2 : 1);
    }
    EXPECT_EQ(Ts->SubtitleFrames.CursorIndex(), 0);
    // 90000 ticks are 1 s, the first cue as the file states it. The stream delays are not folded
    // into the frame times, or the first cue would fall at 2 s.
    EXPECT_EQ(Ts->SubtitleFrames.NextTime(), 1000 * 90);

    EXPECT_FALSE(Ts->Streams[3].DefaultSubtitle);
    EXPECT_TRUE(Ts->Streams[4].DefaultSubtitle);
    // The input's own subtitle stream 2 takes 0x20 and the external streams follow. The default fr
    // stream gets 0x22, so the default sub-picture is 2.
    EXPECT_EQ(Ts->NumberDvdStreams(), 5);
    EXPECT_EQ(Ts->Streams[2].DvdStreamId, 0x20);
    EXPECT_EQ(Ts->Streams[3].DvdStreamId, 0x21);
    EXPECT_EQ(Ts->Streams[4].DvdStreamId, 0x22);
    EXPECT_EQ(Ts->VobuCollection->DefaultSubpictureStream, 2);

    // External delays are the user's and stay; the earliest of all is the reference.
    EXPECT_TRUE(Ts->CheckStreamDelays());
    // The earliest start is fr's -500000, so the input's video moves to 500000.
    EXPECT_EQ(Ts->Streams[0].Delay, 500000);
    EXPECT_EQ(Ts->Streams[3].Delay, 1500000);
    EXPECT_EQ(Ts->Streams[4].Delay, -500000);

    // Reading delivers the input's own packets only.
    int packets = 0;
    std::int64_t delta;
    bool end;
    while (TAV_Input_Stream* s = Read(delta, end)) {
        if (end) continue;
        EXPECT_FALSE(s->External);
        ++packets;
    }
    // Five packets, exactly the declared ones.
    EXPECT_EQ(packets, 5);

    // ClearSubtitles drops both the files and their frames.
    Ts->ClearSubtitles();
    EXPECT_EQ(Ts->SubtitleFrames.Count(), 0);
    EXPECT_EQ(Ts->SubtitleFiles.Count(), 0);
}

TEST_F(Declared, SubtitleFilesThatDoNotLoadFailThePreparation) {
    // Before any input a subtitle file has no video to belong to.
    EXPECT_EQ(Ts->AddSubtitleFile(SFF_SRT, nullptr), nullptr);
    EXPECT_TRUE(Log->Contains(EVT_ERROR, "add an input first")) << Log->All();

    ASSERT_NE(Add(Decl({Video()})), nullptr);
    const std::string good = Dir.file("good.srt");
    WriteFile(good, "1\n00:00:01,000 --> 00:00:02,000\nText\n");
    ASSERT_NE(Ts->AddSubtitleFile(SFF_SRT, [&](TAbstractSubtitleFile& R) { R.SetFiles(good); }), nullptr);
    // Adding a file that does not exist succeeds; the files are only loaded during preparation.
    // There one failed file fails the whole preparation and leaves no frames, not even the good
    // file's.
    ASSERT_NE(Ts->AddSubtitleFile(SFF_SRT, [&](TAbstractSubtitleFile& R) { R.SetFiles(Dir.file("gone.srt")); }),
              nullptr);
    EXPECT_FALSE(Ts->PrepareSubtitleStreams(true));
    EXPECT_EQ(Ts->SubtitleFrames.Count(), 0);
}

// A DVD source: its demuxer knows the colours of the source's title.
class PaletteDemuxer : public TOwnDemuxer, public TSourcePaletteProvider {
public:
    explicit PaletteDemuxer(bool Has) : Has_(Has) {}
    int ReadHeader(AVFormatContext* C) override {
        AVStream* st = AvFormat.avformat_new_stream(C, nullptr);
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = AV_CODEC_ID_MPEG2VIDEO;
        st->codecpar->width = 720;
        st->codecpar->height = 576;
        st->time_base = AVRational{1, 90000};
        st->r_frame_rate = st->avg_frame_rate = AVRational{25, 1};
        return 0;
    }
    int ReadPacket(AVFormatContext*, AVPacket*) override { return AVERROR_EOF; }
    bool SourcePalette(std::array<std::uint32_t, 16>& Colors) const override {
        // Colour i is 0x101010 × i + 1, so colour 15 is 0xF0F0F1.
        for (int i = 0; i < 16; ++i) Colors[static_cast<size_t>(i)] = 0x101010u * static_cast<std::uint32_t>(i) + 1;
        return Has_;
    }

private:
    bool Has_;
};

class PaletteFormat : public TOwnInputFormat {
public:
    // This name is what FormatName returns for the input in the test below.
    std::string Name() const override { return "IFO/VOB/BUP"; }
    std::string LongName() const override { return "DVD title set"; }
    int Probe(const TProbeData& D) const override {
        return D.BufSize >= 8 && std::memcmp(D.Buf, "ORVDVDP1", 8) == 0 ? AVPROBE_SCORE_MAX : 0;
    }
    std::unique_ptr<TOwnDemuxer> CreateDemuxer() const override { return std::make_unique<PaletteDemuxer>(Has); }
    bool Has = true;
};

TEST_F(Declared, ADvdSourceGivesItsPalette) {
    PaletteFormat dvd;
    RegisterInputFormat(dvd);
    // Only the IFO file, which carries the mark, is added; the VOB of 2048 zero bytes sits beside
    // it.
    WriteFile(Dir.file("VTS_01_0.IFO"), "ORVDVDP1");
    WriteFile(Dir.file("VTS_01_1.VOB"), std::string(2048, '\0'));
    for (bool has : {true, false}) {
        dvd.Has = has;
        // A fresh title set for each case, so each starts from the two-colour palette.
        NewTitleset();
        TFileCluster files;
        files.AddFile(Dir.file("VTS_01_0.IFO"), -1);
        TAv_input_file* in = Ts->AddInputFile(files, 0, 0, nullptr, AvTimeMissing);
        ASSERT_NE(in, nullptr) << Log->All();
        EXPECT_EQ(in->FormatName(), "IFO/VOB/BUP");
        if (has) {
            ASSERT_EQ(Ts->Palette.Count(), 16);
            for (int i = 0; i < 16; ++i) EXPECT_EQ(Ts->Palette.GetColor(i), 0x101010u * static_cast<std::uint32_t>(i) + 1);
            // The palette also reaches the VOBU collection.
            EXPECT_EQ(Ts->VobuCollection->PaletteColor(15) & 0xFFFFFF, 0xF0F0F1u);
        } else {
            EXPECT_EQ(Ts->Palette.Count(), 2);
        }
    }
}

}  // namespace
