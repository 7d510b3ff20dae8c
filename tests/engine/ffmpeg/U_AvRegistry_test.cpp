// The program's own reader and writer layer: registration order, lookups that ask
// the own additions first, and an own format read end to end through an input file
// (probe, demuxer, parser, decoder), and an own output receiving packets in order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AvOutput.h"
#include "engine/ffmpeg/U_AvRegistry.h"
#include "engine/ffmpeg/U_AvStreamIO.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// A tiny container: "ORVTEST1", then records of stream (1 byte), time in ms (8 bytes,
// little-endian), size (4 bytes, little-endian) and the payload.
constexpr char Magic[] = "ORVTEST1";
// Header of each record: 1 stream byte + 8 time bytes + 4 size bytes = 13.
constexpr int RecordHeader = 13;

struct Record {
    std::uint8_t Stream;
    std::int64_t Ms;
    std::string Payload;
};

std::string Container(const std::vector<Record>& Records) {
    // The magic's 8 bytes without the terminating null.
    std::string s(Magic, 8);
    for (const auto& r : Records) {
        s += static_cast<char>(r.Stream);
        for (int i = 0; i < 8; ++i) s += static_cast<char>((static_cast<std::uint64_t>(r.Ms) >> (8 * i)) & 0xFF);
        for (int i = 0; i < 4; ++i) s += static_cast<char>((r.Payload.size() >> (8 * i)) & 0xFF);
        s += r.Payload;
    }
    return s;
}

class TestDemuxer : public TOwnDemuxer {
public:
    // Fails with AVERROR_INVALIDDATA unless the magic is there. The record's stream byte is used
    // as the stream index, so stream 0 is the stereo 8 kHz 16-bit audio and stream 1 the text
    // subtitles, both counted in milliseconds.
    int ReadHeader(AVFormatContext* C) override {
        char m[8];
        if (AvFormat.avio_read(C->pb, reinterpret_cast<unsigned char*>(m), 8) != 8 || std::memcmp(m, Magic, 8) != 0)
            return AVERROR_INVALIDDATA;
        AVStream* a = AvFormat.avformat_new_stream(C, nullptr);
        a->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        a->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        a->codecpar->format = AV_SAMPLE_FMT_S16;
        a->codecpar->sample_rate = 8000;
        AvUtil.av_channel_layout_default(&a->codecpar->ch_layout, 2);
        a->time_base = AVRational{1, 1000};
        AVStream* s = AvFormat.avformat_new_stream(C, nullptr);
        s->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        s->codecpar->codec_id = AV_CODEC_ID_TEXT;
        s->time_base = AVRational{1, 1000};
        C->start_time = 0;
        // The duration is in AV_TIME_BASE microseconds: 4000000 is 4 s, which the input file
        // reports as 00:00:04.000.
        C->duration = 4000000;
        return 0;
    }
    int ReadPacket(AVFormatContext* C, AVPacket* P) override {
        // The position is taken before the header is read, so pos is where the record starts.
        const std::int64_t pos = AvioTell(C->pb);
        unsigned char h[RecordHeader];
        // A short header or a short payload ends reading with AVERROR_EOF.
        if (AvFormat.avio_read(C->pb, h, RecordHeader) != RecordHeader) return AVERROR_EOF;
        std::int64_t ms = 0;
        for (int i = 0; i < 8; ++i) ms |= static_cast<std::int64_t>(h[1 + i]) << (8 * i);
        int size = h[9] | h[10] << 8 | h[11] << 16 | h[12] << 24;
        int r = AvCodec.av_new_packet(P, size);
        if (r < 0) return r;
        if (AvFormat.avio_read(C->pb, P->data, size) != size) return AVERROR_EOF;
        P->stream_index = h[0];
        P->pts = P->dts = ms;
        P->pos = pos;
        return 0;
    }
    // Scans records from the first one at byte 8, stopping at Limit. It returns the time of the
    // first record of Stream that starts at or after *Pos and moves *Pos to that record's start,
    // or AV_NOPTS_VALUE if none is found.
    std::int64_t ReadTimestamp(AVFormatContext* C, int Stream, std::int64_t* Pos, std::int64_t Limit) override {
        std::int64_t p = 8;
        AvFormat.avio_seek(C->pb, p, SEEK_SET);
        TAvPacketPtr pkt = MakeAvPacket();
        while (p < Limit && ReadPacket(C, pkt.get()) == 0) {
            if (p >= *Pos && pkt->stream_index == Stream) {
                *Pos = p;
                return pkt->pts;
            }
            p = AvioTell(C->pb);
            // Each skipped packet is unreferenced before the next read reuses pkt.
            AvCodec.av_packet_unref(pkt.get());
        }
        return AV_NOPTS_VALUE;
    }
    // Only the audio goes through the parser; subtitle packets pass on as they were read.
    bool NeedsParsing(int Stream) const override { return Stream == 0; }
};

class TestFormat : public TOwnInputFormat {
public:
    std::string Name() const override { return "orvtest"; }
    std::string LongName() const override { return "Test container"; }
    int Probe(const TProbeData& D) const override {
        // Probe is const, so the counters are mutable. The tests read them to see that the own
        // probe ran and which file name it was given.
        ++Probes;
        LastName = D.FileName;
        // Only a buffer that starts with the magic scores; "ORVTESTX" scores 0.
        return D.BufSize >= 8 && std::memcmp(D.Buf, Magic, 8) == 0 ? AVPROBE_SCORE_MAX : 0;
    }
    std::unique_ptr<TOwnDemuxer> CreateDemuxer() const override { return std::make_unique<TestDemuxer>(); }
    mutable int Probes = 0;
    mutable std::string LastName;
};

// Cuts the audio into frames of 8 bytes (two stereo samples), whatever the packet sizes.
class TestParserInstance : public TOwnParserInstance {
public:
    int Parse(AVCodecContext* C, const std::uint8_t** Frame, int* FrameSize, const std::uint8_t* Data,
              int Size) override {
        *Frame = nullptr;
        *FrameSize = 0;
        // Every call takes all of its input into Held_ and returns Size, so the caller never has
        // to send bytes again. At most one frame comes out per call.
        if (Size > 0) Held_.insert(Held_.end(), Data, Data + Size);
        // With data, a frame is exactly 8 bytes. On a flush (Size 0) whatever is left, up to 8
        // bytes, comes out, so the last frame may be shorter. With 6-byte packets Held_ goes 6
        // (nothing out), 12 (8 out, 4 kept), 10 (8 out, 2 kept), 8 (8 out, 0 kept).
        const size_t want = Size > 0 ? 8 : std::min<size_t>(8, Held_.size());
        if (want > 0 && Held_.size() >= want) {
            // Out_ keeps the returned bytes alive until the next call, since *Frame points into
            // it.
            Out_.assign(Held_.begin(), Held_.begin() + static_cast<long>(want));
            Held_.erase(Held_.begin(), Held_.begin() + static_cast<long>(want));
            *Frame = Out_.data();
            *FrameSize = static_cast<int>(want);
            // An 8-byte frame holds two stereo 16-bit samples.
            C->frame_size = 2;
        }
        return Size;
    }

private:
    std::vector<std::uint8_t> Held_, Out_;
};

class TestParser : public TOwnParser {
public:
    std::string Name() const override { return "orvtest_parser"; }
    std::vector<AVCodecID> CodecIds() const override { return {AV_CODEC_ID_PCM_S16LE}; }
    std::unique_ptr<TOwnParserInstance> Create() const override { return std::make_unique<TestParserInstance>(); }
};

// Turns interleaved 16-bit stereo into planar frames.
class TestDecoder : public TOwnDecoder {
public:
    // The decoder opens only for PCM_S16LE contexts.
    int Open(AVCodecContext* C) override { return C->codec_id == AV_CODEC_ID_PCM_S16LE ? 0 : AVERROR(EINVAL); }
    int SendPacket(AVCodecContext*, const AVPacket* P) override {
        // A null packet starts draining: once the queue is empty, ReceiveFrame reports AVERROR_EOF
        // instead of EAGAIN.
        if (!P) {
            Draining_ = true;
            return 0;
        }
        // The bytes are copied, so the packet may be freed after this returns.
        Queue_.emplace_back(P->data, P->data + P->size);
        return 0;
    }
    int ReceiveFrame(AVCodecContext*, AVFrame* F) override {
        if (Queue_.empty()) return Draining_ ? AVERROR_EOF : AVERROR(EAGAIN);
        std::vector<std::uint8_t> d = std::move(Queue_.front());
        Queue_.erase(Queue_.begin());
        F->format = AV_SAMPLE_FMT_S16P;
        F->sample_rate = 8000;
        AvUtil.av_channel_layout_default(&F->ch_layout, 2);
        // Each queued packet becomes one frame of size / 4 samples, 4 bytes being one stereo
        // 16-bit sample: an 8-byte packet gives 2.
        F->nb_samples = static_cast<int>(d.size() / 4);
        int r = AvUtil.av_frame_get_buffer(F, 0);
        if (r < 0) return r;
        for (int i = 0; i < F->nb_samples; ++i)
            for (int ch = 0; ch < 2; ++ch) std::memcpy(F->data[ch] + 2 * i, &d[static_cast<size_t>(4 * i + 2 * ch)], 2);
        return 0;
    }

private:
    std::vector<std::vector<std::uint8_t>> Queue_;
    bool Draining_ = false;
};

class TestCodec : public TOwnCodec {
public:
    // Name and id come from the caller, so one class can stand in for the library's WMAPRO decoder
    // under "wma3" and also serve as the PCM decoder.
    TestCodec(std::string N, AVCodecID I) : Name_(std::move(N)), Id_(I) {}
    std::string Name() const override { return Name_; }
    std::string LongName() const override { return "test decoder"; }
    AVMediaType Type() const override { return AVMEDIA_TYPE_AUDIO; }
    AVCodecID Id() const override { return Id_; }
    std::unique_ptr<TOwnDecoder> CreateDecoder() const override { return std::make_unique<TestDecoder>(); }

private:
    std::string Name_;
    AVCodecID Id_;
};

struct MuxLog {
    std::vector<std::string> Calls;
};

class TestMuxer : public TOwnMuxer {
public:
    // Holds a reference to the output's Log, so every muxer the output creates records into one
    // shared list.
    explicit TestMuxer(MuxLog& L) : Log_(L) {}
    int WriteHeader(AVFormatContext* C) override {
        Log_.Calls.push_back("header " + std::to_string(C->nb_streams));
        return 0;
    }
    int WritePacket(AVFormatContext*, AVPacket* P) override {
        Log_.Calls.push_back("packet " + std::to_string(P->stream_index) + " " + std::to_string(P->pts));
        return 0;
    }
    int WriteTrailer(AVFormatContext*) override {
        Log_.Calls.push_back("trailer");
        return 0;
    }

private:
    MuxLog& Log_;
};

class TestOutput : public TOwnOutputFormat {
public:
    std::string Name() const override { return "dvd_mux"; }
    std::string LongName() const override { return "test DVD output"; }
    std::unique_ptr<TOwnMuxer> CreateMuxer() const override { return std::make_unique<TestMuxer>(Log); }
    // Mutable because CreateMuxer is const and must pass out a reference to it.
    mutable MuxLog Log;
};

// Stands in for the title-set demuxer: chosen by the name of a title set's IFO file.
class TitleSetFormat : public TestFormat {
public:
    std::string Name() const override { return "IFO/VOB/BUP"; }
    // Chooses by file name, not by bytes: any name ending in ".IFO" scores the maximum. Demuxing
    // is the same as TestFormat's.
    int Probe(const TProbeData& D) const override {
        return D.FileName.size() > 4 && D.FileName.substr(D.FileName.size() - 4) == ".IFO" ? AVPROBE_SCORE_MAX : 0;
    }
};

class Registry : public ::testing::Test {
protected:
    // The registry holds pointers to these member objects, so it is cleared in SetUp and again in
    // TearDown. TearDown runs before the fixture's members are destroyed.
    void SetUp() override {
        ASSERT_TRUE(EnsureAvLoaded());
        ClearRegisteredAdditions();
    }
    void TearDown() override { ClearRegisteredAdditions(); }

    TestFormat Format;
    TestParser Parser;
    TestCodec Wma{"wma3", AV_CODEC_ID_WMAPRO}, Pcm{"orv_pcm_test", AV_CODEC_ID_PCM_S16LE};
    TestOutput Output;
};

TEST_F(Registry, KeepsRegistrationOrderAndRegistersEachAdditionOnce) {
    EXPECT_TRUE(RegisterInputFormat(Format));
    EXPECT_TRUE(RegisterParser(Parser));
    EXPECT_TRUE(RegisterDecoder(Wma));
    EXPECT_TRUE(RegisterDecoder(Pcm));
    EXPECT_TRUE(RegisterOutputFormat(Output));
    // Asked again: nothing changes.
    EXPECT_FALSE(RegisterInputFormat(Format));
    EXPECT_FALSE(RegisterDecoder(Wma));
    TestCodec sameName{"wma3", AV_CODEC_ID_WMAV2};
    EXPECT_FALSE(RegisterDecoder(sameName));
    // The five additions come back in registration order, across all kinds.
    const auto all = RegisteredAdditions();
    ASSERT_EQ(all.size(), 5u);
    const std::vector<std::pair<TAdditionKind, std::string>> expected = {
        {TAdditionKind::InputFormat, "orvtest"}, {TAdditionKind::Parser, "orvtest_parser"},
        {TAdditionKind::Decoder, "wma3"},        {TAdditionKind::Decoder, "orv_pcm_test"},
        {TAdditionKind::OutputFormat, "dvd_mux"}};
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].Kind, expected[i].first) << i;
        EXPECT_EQ(all[i].Name, expected[i].second) << i;
    }
}

TEST_F(Registry, OwnAdditionsAreAskedFirstThenTheLibrarys) {
    // Before registration the library answers.
    EXPECT_EQ(FindDecoder(AV_CODEC_ID_WMAPRO).Name(), "wmapro");
    EXPECT_FALSE(FindOutputFormat("dvd_mux"));
    EXPECT_FALSE(FindInputFormat("orvtest"));
    RegisterInputFormat(Format);
    RegisterDecoder(Wma);
    RegisterOutputFormat(Output);
    TDecoderRef d = FindDecoder(AV_CODEC_ID_WMAPRO);
    // The own decoder wins for its id, and no library decoder is given with it.
    EXPECT_EQ(d.Own, &Wma);
    EXPECT_EQ(d.Av, nullptr);
    EXPECT_EQ(FindDecoderByName("wma3").Own, &Wma);
    // Ids and names that have no own addition still go to the library.
    EXPECT_EQ(FindDecoder(AV_CODEC_ID_MP2).Name(), "mp2");
    EXPECT_EQ(FindOutputFormat("dvd_mux").Own, &Output);
    EXPECT_EQ(FindOutputFormat("matroska").Name(), "matroska");
    EXPECT_FALSE(FindOutputFormat("no_such_output"));
    EXPECT_EQ(FindInputFormat("orvtest").Own, &Format);
    EXPECT_EQ(FindInputFormat("avi").Name(), "avi");
}

TEST_F(Registry, OwnFormatIsReadEndToEndThroughAnInputFile) {
    RegisterInputFormat(Format);
    RegisterParser(Parser);
    RegisterDecoder(Pcm);
    // 400 records: audio payloads of 6 bytes (not whole frames) and a subtitle every 50th.
    std::vector<Record> records;
    std::string audio;
    for (int i = 0; i < 400; ++i) {
        if (i % 50 == 25) {
            records.push_back(Record{1, i * 10, "subtitle " + std::to_string(i)});
            continue;
        }
        std::string p;
        for (int k = 0; k < 6; ++k) p += static_cast<char>((i * 7 + k * 13) & 0xFF);
        audio += p;
        records.push_back(Record{0, i * 10, p});
    }
    TempDir dir;
    const std::string file = dir.file("movie.tst");
    WriteFile(file, Container(records));

    TAv_input_file in;
    TLogCollector log(in);
    TFileCluster files;
    files.AddFile(file, -1);
    in.SetFiles(files);
    ASSERT_TRUE(in.Open()) << log.All();
    // The own probe must have run, and with the file's name.
    EXPECT_GT(Format.Probes, 0);
    EXPECT_EQ(Format.LastName, file);
    EXPECT_EQ(in.FormatName(), "orvtest");
    ASSERT_NE(in.OwnDemuxer(), nullptr);
    EXPECT_EQ(in.StreamCount(), 2);
    EXPECT_EQ(in.AudioCount, 1);
    EXPECT_EQ(in.SubtitleCount, 1);
    EXPECT_EQ(in.Duration, 4000000);
    EXPECT_TRUE(log.Contains(EVT_INFO, "2 Stream(s) found - est. duration 00:00:04.000")) << log.All();

    ASSERT_TRUE(in.OpenDecoders());
    TAvDecoder* dec = in.Decoder(0);
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(dec->CodecName(), "orv_pcm_test");

    std::string parsed;
    std::vector<std::uint8_t> decoded;
    int subtitles = 0;
    std::int64_t lastPts = -1;
    TAvPacketPtr pkt = MakeAvPacket();
    while (in.ReadPacket(pkt.get())) {
        if (pkt->stream_index == 1) {
            ++subtitles;
            continue;
        }
        // Whole frames of 8 bytes (the last one may be shorter), time stamps never going back.
        EXPECT_TRUE(pkt->size == 8 || parsed.size() + static_cast<size_t>(pkt->size) == audio.size());
        // Packets without a time stamp are left out of the ordering check.
        if (pkt->pts != AV_NOPTS_VALUE) {
            EXPECT_GE(pkt->pts, lastPts);
            lastPts = pkt->pts;
        }
        parsed.append(reinterpret_cast<const char*>(pkt->data), static_cast<size_t>(pkt->size));
        ASSERT_GE(dec->DecodeAudio(pkt.get(), decoded), 0);
    }
    // A null packet flushes the decoder, so every queued frame comes out.
    ASSERT_GE(dec->DecodeAudio(nullptr, decoded), 0);
    // Reading ended at the end of the file, not on another error.
    EXPECT_EQ(in.LastResult, AVERROR_EOF);
    EXPECT_EQ(subtitles, 8);
    EXPECT_TRUE(parsed == audio);
    // The own decoder's planar samples come out interleaved again.
    EXPECT_TRUE(std::string(decoded.begin(), decoded.end()) == audio);
    // What the parser learnt describes the stream.
    EXPECT_EQ(in.FormatContext->streams[0]->codecpar->frame_size, 2);
}

// 1000 records of 33 bytes (13 header + 20 payload), record i at i × 10 ms.
TEST_F(Registry, OwnFormatSeeksThroughItsTimeStamps) {
    RegisterInputFormat(Format);
    std::vector<Record> records;
    for (int i = 0; i < 1000; ++i) records.push_back(Record{0, i * 10, std::string(20, static_cast<char>(i))});
    TempDir dir;
    WriteFile(dir.file("long.tst"), Container(records));
    TAv_input_file in;
    TFileCluster files;
    files.AddFile(dir.file("long.tst"), -1);
    in.SetFiles(files);
    ASSERT_TRUE(in.Open());
    TAvPacketPtr pkt = MakeAvPacket();
    ASSERT_TRUE(in.ReadPacket(pkt.get()));
    // Seek takes microseconds: 5000000 is 5 s, the time of record 500 (5000 ms).
    ASSERT_TRUE(in.Seek(5000000));  // 5 s: record 500
    ASSERT_TRUE(in.ReadPacket(pkt.get()));
    // At or before the wanted time, within the last 2 KiB of records before it.
    EXPECT_LE(pkt->pts, 5000);
    // 2048 / 33 = 62 records of 10 ms: 5000 − 620 − 10 = 4370 is the earliest time allowed.
    EXPECT_GE(pkt->pts, 5000 - 2048 / 33 * 10 - 10);
    ASSERT_TRUE(in.Seek(0));
    ASSERT_TRUE(in.ReadPacket(pkt.get()));
    EXPECT_EQ(pkt->pts, 0);
}

TEST_F(Registry, OwnProbeSeesTheBytesAndAnUnknownFileIsStillRefused) {
    RegisterInputFormat(Format);
    TempDir dir;
    // The magic's last byte differs, so the own probe scores 0 and no other format is meant to
    // take the file.
    WriteFile(dir.file("notmine.tst"), std::string("ORVTESTX") + std::string(100, '\0'));
    TAv_input_file in;
    TLogCollector log(in);
    TFileCluster files;
    files.AddFile(dir.file("notmine.tst"), -1);
    in.SetFiles(files);
    EXPECT_FALSE(in.Open());
    EXPECT_GT(Format.Probes, 0);
    EXPECT_TRUE(log.Contains(EVT_ERROR, "Cannot determine format of input file")) << log.All();
}

TEST_F(Registry, TitleSetFormatReadsTheVobPartsOfTheTitleSet) {
    TitleSetFormat titleSet;
    RegisterInputFormat(titleSet);
    std::vector<Record> records;
    // Record lengths vary with the number in the text, so the cut at byte 1000 falls inside a
    // record and reading must carry on across the two VOB files.
    for (int i = 0; i < 100; ++i) records.push_back(Record{1, i * 10, "part of the title " + std::to_string(i)});
    const std::string data = Container(records);
    TempDir dir;
    // The IFO's content does not matter: TitleSetFormat probes by name alone.
    WriteFile(dir.file("VTS_01_0.IFO"), "DVDVIDEO-VTS");
    WriteFile(dir.file("VTS_01_0.VOB"), "menu");
    WriteFile(dir.file("VTS_01_1.VOB"), data.substr(0, 1000));
    WriteFile(dir.file("VTS_01_2.VOB"), data.substr(1000));
    TAv_input_file in;
    TLogCollector log(in);
    TFileCluster files;
    files.AddFile(dir.file("VTS_01_0.IFO"), -1);
    in.SetFiles(files);
    ASSERT_TRUE(in.Open()) << log.All();
    EXPECT_EQ(in.FormatName(), "IFO/VOB/BUP");
    // Only the title's VOBs, VTS_01_1 and VTS_01_2, are read; VTS_01_0.VOB is left out. Files
    // still holds just the IFO that was given.
    ASSERT_EQ(in.ReadFiles.Count(), 2);
    EXPECT_EQ(in.ReadFiles.GetItem(1).FileName, dir.file("VTS_01_2.VOB"));
    EXPECT_EQ(in.Files.Count(), 1);
    int n = 0;
    TAvPacketPtr pkt = MakeAvPacket();
    while (in.ReadPacket(pkt.get())) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pkt->data), static_cast<size_t>(pkt->size)),
                  "part of the title " + std::to_string(n));
        ++n;
    }
    EXPECT_EQ(n, 100);
}

TEST_F(Registry, OwnOutputReceivesThePacketsInOrder) {
    RegisterOutputFormat(Output);
    auto out = TAvOutput::Create("dvd_mux");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->IsOwn());
    AvFormat.avformat_new_stream(out->Context(), nullptr);
    AvFormat.avformat_new_stream(out->Context(), nullptr);
    TAvPacketPtr pkt = MakeAvPacket();
    // Writing before the header fails.
    EXPECT_LT(out->WritePacket(pkt.get()), 0);  // before the header
    ASSERT_EQ(out->WriteHeader(), 0);
    for (int i : {1, 0, 1, 0}) {
        pkt->stream_index = i;
        // pts = stream × 100 + calls logged so far: 101, 2, 103, 4. The log shows the packets
        // arrive unchanged and in the order given, not sorted by stream or time.
        pkt->pts = i * 100 + static_cast<int>(Output.Log.Calls.size());
        ASSERT_EQ(out->WritePacket(pkt.get()), 0);
    }
    ASSERT_EQ(out->WriteTrailer(), 0);
    EXPECT_EQ(Output.Log.Calls, (std::vector<std::string>{"header 2", "packet 1 101", "packet 0 2", "packet 1 103",
                                                          "packet 0 4", "trailer"}));
}

TEST_F(Registry, LibraryOutputWritesThroughTheProgramsStream) {
    TMemoryStream mem;
    {
        auto out = TAvOutput::Create("matroska");
        ASSERT_NE(out, nullptr);
        EXPECT_FALSE(out->IsOwn());
        TAvStreamIO io(mem, true, AvOutputBufferSize);
        out->Context()->pb = io.Context();
        AVStream* st = AvFormat.avformat_new_stream(out->Context(), nullptr);
        st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        st->codecpar->sample_rate = 8000;
        AvUtil.av_channel_layout_default(&st->codecpar->ch_layout, 1);
        st->time_base = AVRational{1, 8000};
        ASSERT_EQ(out->WriteHeader(), 0);
        for (int i = 0; i < 20; ++i) {
            TAvPacketPtr pkt = MakeAvPacket();
            ASSERT_EQ(AvCodec.av_new_packet(pkt.get(), 1600), 0);
            std::memset(pkt->data, i, 1600);
            // Rescaled into st->time_base as it stands after WriteHeader, since a muxer may change
            // a stream's time base when writing its header. Each packet is 800 mono 16-bit samples
            // (1600 bytes), 0.1 s at 8 kHz.
            pkt->pts = pkt->dts = AvUtil.av_rescale_q(i * 800, AVRational{1, 8000}, st->time_base);
            pkt->duration = AvUtil.av_rescale_q(800, AVRational{1, 8000}, st->time_base);
            ASSERT_EQ(out->WritePacket(pkt.get()), 0);
        }
        ASSERT_EQ(out->WriteTrailer(), 0);
    }
    TempDir dir;
    WriteFile(dir.file("out.mkv"), std::string(mem.Data().begin(), mem.Data().end()));
    const TProbeMap probe = FfProbe(dir.file("out.mkv"), true);
    EXPECT_EQ(probe.at("format.nb_streams"), "1");
    EXPECT_EQ(probe.at("streams.stream.0.codec_name"), "pcm_s16le");
    // Packet 19 exists and 20 does not: exactly 20 packets, 20 × 0.1 s = 2 s.
    EXPECT_TRUE(probe.count("packets.packet.19.size"));
    EXPECT_FALSE(probe.count("packets.packet.20.size"));
    EXPECT_NEAR(std::stod(probe.at("format.duration")), 2.0, 0.01);
}

}  // namespace
