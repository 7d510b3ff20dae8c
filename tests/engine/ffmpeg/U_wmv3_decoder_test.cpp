// The Windows Media codec records: the records and their registration, the media
// types built from a stream, decoding through the library's decoders byte-equal to
// the ffmpeg tool, the six-channel order, the caller's buffer size, packet memory
// kept by a decoder object, and the failure messages.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>

#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AvRegistry.h"
#include "engine/ffmpeg/U_wmv3_decoder.h"
#include "tests/engine/ffmpeg/AddedDecoders_Support.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::test;

namespace {

// Records of the same codec over kinds the ffmpeg tool can make.
TWMDecoderCodec TestVideo() {
    // The kind is named "wvp2" but is built over the WMV2 codec id and tag, which the ffmpeg tool
    // can encode. The same id is the kind's last field, the one set to AV_CODEC_ID_NONE in the
    // failure test to mean the library has no decoder for it. The pictures come out as BGR24, and
    // the kind has the delay capability.
    return TWMDecoderCodec(TWMKind{"wvp2", "test video", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_WMV2, MakeFourCC('W', 'M', 'V', '2'),
                                   AV_CODEC_CAP_DELAY, AV_PIX_FMT_BGR24, AV_CODEC_ID_WMV2},
                           AvObjectSource());
}
// The id and tag come from the caller, so one "wma3" kind covers both the two-channel ASF audio
// and the six-channel FLAC test stream. It has no capabilities, and its pixel format is NONE
// because it is audio.
TWMDecoderCodec TestAudio(AVCodecID Id, std::uint32_t Tag) {
    return TWMDecoderCodec(TWMKind{"wma3", "test audio", AVMEDIA_TYPE_AUDIO, Id, Tag, 0, AV_PIX_FMT_NONE, Id},
                           AvObjectSource());
}

// Each test starts and ends with no registered additions, so the records one test registers never
// reach the next. An empty media directory means the test media are absent, and the test is
// reported as missing with the reason DecoderMediaDir gave rather than failing.
class WMDecoders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureAvLoaded());
        ClearRegisteredAdditions();
        std::string why;
        Dir = DecoderMediaDir(&why);
        if (Dir.empty()) ORV_MISSING((::testing::Message() << why).GetString());
    }
    void TearDown() override { ClearRegisteredAdditions(); }
    std::string Dir;
};

// Every packet through the codec operations with a sample buffer of Capacity bytes
// (guarded behind it); what every call delivered, in order.
struct TDirectRun {
    // Every call's output, appended in the order the calls delivered it.
    std::vector<std::uint8_t> Samples;
    int RepeatedPackets = 0;  // calls that consumed nothing but delivered output
};

// Each packet is offered until a call reports it consumed (a positive return, which must be the
// whole packet). Each call before that must deliver output, since offering a packet again without
// progress would loop. After the last packet, draining repeats while WMDecoderDrain reports
// output. Each call's bytes are copied out before the next call reuses the buffer.
TDirectRun DecodeDirect(TWMDecoderContext& Ctx, AVCodecContext* C, const std::vector<TAvPacketPtr>& Packets, int Capacity) {
    TDirectRun run;
    // The 256 bytes past Capacity are a guard, filled with 0xAB. For a Capacity of 1000 the buffer
    // is 1256 bytes and indices 1000 to 1255 must still read 0xAB after every call.
    std::vector<std::uint8_t> buf(static_cast<size_t>(Capacity) + 256, 0xAB);
    auto take = [&](const TWMOutput& O) {
        EXPECT_LE(O.Size, Capacity);
        // Only O.Size bytes are taken, so a call that delivered nothing appends nothing.
        run.Samples.insert(run.Samples.end(), buf.begin(), buf.begin() + O.Size);
        for (size_t i = static_cast<size_t>(Capacity); i < buf.size(); ++i)
            if (buf[i] != 0xAB) {
                ADD_FAILURE() << "written past the caller's buffer";
                break;
            }
    };
    for (const auto& p : Packets) {
        for (int calls = 0;; ++calls) {
            TWMOutput o;
            o.Samples = buf.data();
            o.Capacity = Capacity;
            const int used = WMDecoderDecode(Ctx, C, o, *p);
            take(o);
            if (used > 0) {
                EXPECT_EQ(used, p->size);
                break;
            }
            EXPECT_GT(o.Size, 0) << "a packet offered again must bring output";
            ++run.RepeatedPackets;
            // The bound of 1000 calls stops a decoder that keeps delivering without ever taking
            // the packet.
            if (calls > 1000) {
                ADD_FAILURE() << "the packet is never taken";
                return run;
            }
        }
    }
    // The drain gets a fresh output record with the same buffer and capacity; its Size is refilled
    // by each drain call.
    TWMOutput o;
    o.Samples = buf.data();
    o.Capacity = Capacity;
    while (WMDecoderDrain(Ctx, C, o)) take(o);
    return run;
}

// A six-channel 16-bit sample frame is 12 bytes, so the frame count is the size over 12; for
// example, 12000 bytes are 1000 frames. The reference bytes, in the library's channel order, are
// turned into the order the direct decode delivers.
std::vector<std::uint8_t> Reordered(const std::vector<std::uint8_t>& Native) {
    std::vector<std::uint8_t> r(Native.size());
    ReorderSixChannels(Native.data(), r.data(), Native.size() / 12);
    return r;
}

// Every frame of a stream decoded by the layer's decoder.
struct TLayerRun {
    // The pictures or samples of every frame, appended in decoding order, for comparison with the
    // tool's reference file.
    std::vector<std::uint8_t> Bytes;
    // The frames are kept so later checks can read their format and convert one of them.
    std::vector<TAvFramePtr> Frames;
};

}  // namespace

// The second record is registered first, and the lookups by codec id must return the records
// themselves, compared by address.
TEST_F(WMDecoders, RecordsAndRegistrationOrder) {
    const auto& r = WMDecoderCodecs();
    EXPECT_EQ(r[0].Name(), "wvp2");
    EXPECT_EQ(r[0].Type(), AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(r[0].Id(), AV_CODEC_ID_VC1IMAGE);
    EXPECT_EQ(r[0].Kind().Tag, MakeFourCC('W', 'V', 'P', '2'));
    EXPECT_EQ(r[0].Kind().Capabilities, AV_CODEC_CAP_DELAY);
    EXPECT_EQ(r[0].Kind().PixelFormat, AV_PIX_FMT_BGR24);
    EXPECT_EQ(r[1].Name(), "wma3");
    EXPECT_EQ(r[1].Type(), AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(r[1].Id(), AV_CODEC_ID_WMAPRO);
    EXPECT_EQ(r[1].Kind().Tag, 0x0162u);
    EXPECT_EQ(r[1].Kind().Capabilities, 0);
    // Registering twice still leaves two additions, so a repeated registration adds nothing.
    RegisterWMDecoders();
    RegisterWMDecoders();
    const auto all = RegisteredAdditions();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Name, "wma3");
    EXPECT_EQ(all[1].Name, "wvp2");
    EXPECT_EQ(FindDecoder(AV_CODEC_ID_WMAPRO).Own, &r[1]);
    EXPECT_EQ(FindDecoder(AV_CODEC_ID_VC1IMAGE).Own, &r[0]);
}

TEST_F(WMDecoders, MediaTypesDescribeTheStream) {
    // A decoder object that keeps the types it is given.
    struct TSeen {
        TWMMediaType In, Out;
    };
    // The object is a local class, which cannot capture, so it records the types it is given in a
    // static.
    static TSeen Seen;
    class TTypeObject : public TWMDecoderObject {
    public:
        // The comma expression stores the type and then returns Ok.
        TWMResult SetInputType(const TWMMediaType& T) override { return Seen.In = T, TWMResult::Ok; }
        TWMResult SetOutputType(const TWMMediaType& T) override { return Seen.Out = T, TWMResult::Ok; }
        TWMResult GetInputSizeInfo(std::uint32_t& S) override { return S = 0, TWMResult::Ok; }
        // Only 16 bytes of output are asked for, so the check at the end can show the picture
        // buffer is sized from the picture and not from this answer.
        TWMResult GetOutputSizeInfo(std::uint32_t& S) override { return S = 16, TWMResult::Ok; }
        TWMResult GetInputStatus(bool& A) override { return A = true, TWMResult::Ok; }
        // No input is ever taken; this object exists only to see the media types.
        TWMResult ProcessInput(std::shared_ptr<TWMMediaBuffer>, bool) override { return TWMResult::False; }
        TWMResult ProcessOutput(TWMMediaBuffer&, bool&) override { return TWMResult::False; }
        TWMResult Flush() override { return TWMResult::Ok; }
        TWMResult Discontinuity() override { return TWMResult::Ok; }
    };
    // The first callable accepts every kind, and the second makes a new recording object.
    TWMObjectSource src{[](const TWMKind&) { return true; },
                        [](const TWMKind&, int) { return std::make_unique<TTypeObject>(); }};
    // These are the same 18 extra bytes as in the production record test; they must appear
    // unchanged after the 18-byte wave header.
    const std::uint8_t extra[18] = {0x10, 0x00, 0x3F, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x00, 0, 0};

    TWMDecoderCodec audio(WMDecoderCodecs()[1].Kind(), src);
    TAvCodecContextPtr a(AvCodec.avcodec_alloc_context3(nullptr));
    // The wave header is built from the channel count, sample rate, bit rate, block align and bits
    // per coded sample set here, followed by the extra data.
    AvUtil.av_channel_layout_default(&a->ch_layout, 6);
    a->sample_rate = 48000;
    a->bit_rate = 384000;
    a->block_align = 8917;
    a->bits_per_coded_sample = 24;
    a->extradata = static_cast<std::uint8_t*>(AvUtil.av_mallocz(sizeof extra + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(a->extradata, extra, sizeof extra);
    a->extradata_size = sizeof extra;
    TWMDecoderContext ctx;
    ASSERT_EQ(WMDecoderInit(ctx, audio, a.get()), 0);
    EXPECT_TRUE(ctx.IsAudio);
    EXPECT_EQ(Seen.In.MajorType, MediaTypeAudio);
    EXPECT_EQ(Seen.In.SubType, (TGuid{0x00000162, 0, 0x10, {0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}}));
    EXPECT_TRUE(Seen.In.FixedSizeSamples);
    EXPECT_TRUE(Seen.In.TemporalCompression);
    EXPECT_EQ(Seen.In.FormatType, FormatWaveFormatEx);
    const std::vector<std::uint8_t> wave = {0x62, 0x01, 6, 0, 0x80, 0xBB, 0, 0, 0x80, 0xBB, 0, 0,  // tag, channels, rate, bytes/s
                                            0xD5, 0x22, 24, 0, 18, 0};                            // align, bits, extra size
    // The 18-byte header plus the 18 extra bytes make 36.
    ASSERT_EQ(Seen.In.Format.size(), 18u + sizeof extra);
    EXPECT_TRUE(std::equal(wave.begin(), wave.end(), Seen.In.Format.begin()));
    EXPECT_TRUE(std::equal(extra, extra + sizeof extra, Seen.In.Format.begin() + 18));
    EXPECT_EQ(Seen.Out.SubType, MediaSubtypePcm);
    EXPECT_FALSE(Seen.Out.TemporalCompression);
    const std::vector<std::uint8_t> pcm = {1, 0, 6, 0, 0x80, 0xBB, 0, 0, 0x00, 0xCA, 0x08, 0, 12, 0, 16, 0, 0, 0};
    EXPECT_EQ(Seen.Out.Format, pcm);
    WMDecoderClose(ctx);

    // The same context is reused after WMDecoderClose, this time for a video record.
    TWMDecoderCodec video(WMDecoderCodecs()[0].Kind(), src);
    TAvCodecContextPtr v(AvCodec.avcodec_alloc_context3(nullptr));
    v->width = 320;
    v->height = 240;
    v->extradata = static_cast<std::uint8_t*>(AvUtil.av_mallocz(5 + AV_INPUT_BUFFER_PADDING_SIZE));
    // The five extra bytes must come back as the header's Extra, and the header size of 45 counts
    // them.
    std::memcpy(v->extradata, "\x01\x02\x03\x04\x05", 5);
    v->extradata_size = 5;
    ASSERT_EQ(WMDecoderInit(ctx, video, v.get()), 0);
    EXPECT_EQ(v->pix_fmt, AV_PIX_FMT_BGR24);
    EXPECT_EQ(v->coded_width, 320);
    EXPECT_EQ(Seen.In.SubType, FourCCGuid(MakeFourCC('W', 'V', 'P', '2')));
    EXPECT_FALSE(Seen.In.FixedSizeSamples);
    TVideoInfo in, out;
    ASSERT_TRUE(ParseVideoInfo(Seen.In.Format, in));
    EXPECT_EQ(in.Source.Right, 320);
    EXPECT_EQ(in.Target.Bottom, 240);
    EXPECT_EQ(in.HeaderSize, 45u);
    EXPECT_EQ(in.Width, 320);
    EXPECT_EQ(in.Height, 240);
    EXPECT_EQ(in.BitCount, 24);
    EXPECT_EQ(in.Compression, MakeFourCC('W', 'V', 'P', '2'));
    EXPECT_EQ(in.Extra, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(ParseVideoInfo(Seen.Out.Format, out));
    EXPECT_EQ(Seen.Out.SubType, MediaSubtypeRgb24);
    // A BGR24 picture of 320 × 240 takes 3 bytes per pixel: 230400 bytes.
    EXPECT_EQ(Seen.Out.SampleSize, 320u * 240 * 3);
    EXPECT_EQ(out.Height, -240) << "rows top-down";
    EXPECT_EQ(out.SizeImage, 320u * 240 * 3);
    // The object asked for 16 bytes of output: the picture buffer still holds a picture.
    EXPECT_EQ(ctx.OutputSize, 16u);
    EXPECT_EQ(ctx.OutputBuffer.size(), 320u * 240 * 3);
}

// Both test records are registered, so the layer opens the ASF streams with them. Every packet is
// sent to its stream's decoder and every ready frame is received; a null packet then flushes each
// decoder. The pictures and samples must equal what the ffmpeg tool wrote for the same file.
TEST_F(WMDecoders, AsfStreamsDecodeByteEqualToTheLibrary) {
    const TWMDecoderCodec video = TestVideo();
    const TWMDecoderCodec audio = TestAudio(AV_CODEC_ID_WMAV2, 0x0161);
    RegisterDecoder(audio);
    RegisterDecoder(video);
    TAv_input_file in;
    TLogCollector log(in);
    TFileCluster files;
    files.AddFile(Dir + "wm.asf", -1);
    in.SetFiles(files);
    ASSERT_TRUE(in.Open()) << log.All();
    ASSERT_TRUE(in.OpenDecoders()) << log.All();
    std::map<int, TLayerRun> runs;
    // Every frame the decoder has ready is received. Each frame is moved into Frames, so a new
    // frame is made for the next call.
    auto receive = [&](int S) {
        TAvDecoder* d = in.Decoder(S);
        TAvFramePtr f = MakeAvFrame();
        while (d->ReceiveFrame(f.get()) >= 0) {
            if (d->Type() == AVMEDIA_TYPE_VIDEO) {
                AppendPicture(f.get(), runs[S].Bytes);
            } else {
                EXPECT_EQ(f->format, AV_SAMPLE_FMT_S16);
                // Four bytes per sample frame are taken: S16 samples over the two channels of this
                // stream.
                runs[S].Bytes.insert(runs[S].Bytes.end(), f->data[0], f->data[0] + f->nb_samples * 4);
            }
            runs[S].Frames.push_back(std::move(f));
            f = MakeAvFrame();
        }
    };
    // Each stream's decoder type chooses which index records it; with two streams of one type the
    // later index is kept.
    int video_stream = -1, audio_stream = -1;
    for (int s = 0; s < in.StreamCount(); ++s) {
        ASSERT_NE(in.Decoder(s), nullptr);
        (in.Decoder(s)->Type() == AVMEDIA_TYPE_VIDEO ? video_stream : audio_stream) = s;
    }
    ASSERT_GE(video_stream, 0);
    ASSERT_GE(audio_stream, 0);
    // The layer reports the record's name even though the record was built over the WMV2 id.
    EXPECT_EQ(in.Decoder(video_stream)->CodecName(), "wvp2");
    EXPECT_EQ(in.Decoder(audio_stream)->CodecName(), "wma3");
    TAvPacketPtr pkt = MakeAvPacket();
    while (in.ReadPacket(pkt.get())) {
        ASSERT_GE(in.Decoder(pkt->stream_index)->SendPacket(pkt.get()), 0);
        receive(pkt->stream_index);
    }
    for (int s : {video_stream, audio_stream}) {
        in.Decoder(s)->SendPacket(nullptr);
        receive(s);
    }
    const auto bgr = ReadBytes(Dir + "wm.bgr");
    const auto pcm = ReadBytes(Dir + "wm.s16");
    // One BGR24 picture of 176 × 144 takes 76032 bytes, so the reference size divided by that is
    // its picture count.
    EXPECT_EQ(runs[video_stream].Frames.size(), bgr.size() / (176 * 144 * 3));
    EXPECT_TRUE(runs[video_stream].Bytes == bgr) << "pictures differ from the ffmpeg tool's";
    EXPECT_EQ(runs[video_stream].Frames[0]->format, AV_PIX_FMT_BGR24);
    EXPECT_EQ(runs[audio_stream].Bytes.size(), pcm.size());
    EXPECT_TRUE(runs[audio_stream].Bytes == pcm) << "samples differ from the ffmpeg tool's";
    // The pictures reach the engine as YUV 4:2:0 like any decoder's.
    TAvFramePtr yuv = MakeAvFrame();
    // Frame 3 is converted, so at least four pictures must have been decoded.
    ASSERT_EQ(in.Decoder(video_stream)->ConvertPicture(runs[video_stream].Frames[3].get(), yuv.get(), 0, 0), 0);
    EXPECT_EQ(yuv->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(yuv->width, 176);
}

TEST_F(WMDecoders, SixChannelsArriveFrontLeftCentreFrontRightBackLeftBackRightLfe) {
    const TWMDecoderCodec six = TestAudio(AV_CODEC_ID_FLAC, 0xF1AC);
    const auto native = ReadBytes(Dir + "six.s16");
    // More than 12000 bytes means more than 1000 six-channel frames of 12 bytes.
    ASSERT_GT(native.size(), 12000u);
    TAvCodecContextPtr c = StreamContext(Dir + "six.mkv", AVMEDIA_TYPE_AUDIO);
    ASSERT_EQ(c->ch_layout.nb_channels, 6);
    const auto packets = StreamPackets(Dir + "six.mkv", AVMEDIA_TYPE_AUDIO);
    TWMDecoderContext ctx;
    ASSERT_EQ(WMDecoderInit(ctx, six, c.get()), 0);
    // A capacity of 192000 bytes holds 16000 frames.
    const TDirectRun run = DecodeDirect(ctx, c.get(), packets, 192000);
    WMDecoderClose(ctx);
    EXPECT_TRUE(run.Samples == Reordered(native));

    // Through the layer the frames say which channel is which, in the library's order.
    RegisterDecoder(six);
    // A second context is taken from the file for the layer's decoder; the first one was given to
    // WMDecoderInit and closed.
    TAvCodecContextPtr c2 = StreamContext(Dir + "six.mkv", AVMEDIA_TYPE_AUDIO);
    AVCodecParameters* par = AvCodec.avcodec_parameters_alloc();
    AvCodec.avcodec_parameters_from_context(par, c2.get());
    TAvDecoder d(par);
    AvCodec.avcodec_parameters_free(&par);
    ASSERT_EQ(d.Open(), 0);
    std::vector<std::uint8_t> got;
    TAvFramePtr f = MakeAvFrame();
    for (const auto& p : packets) {
        ASSERT_GE(d.SendPacket(p.get()), 0);
        while (d.ReceiveFrame(f.get()) >= 0) {
            // Each frame's channel layout must be the library's default six-channel layout.
            AVChannelLayout want{};
            AvUtil.av_channel_layout_default(&want, 6);
            EXPECT_EQ(AvUtil.av_channel_layout_compare(&f->ch_layout, &want), 0);
            got.insert(got.end(), f->data[0], f->data[0] + f->nb_samples * 12);
            // The engine's resampler takes them.
            SwrContext* swr = nullptr;
            AVChannelLayout stereo{};
            AvUtil.av_channel_layout_default(&stereo, 2);
            // A resampler from the frame's layout and format to stereo S16 is built for every
            // frame. It must accept them in init, and it is freed without converting anything.
            ASSERT_GE(AvCodec.swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 48000, &f->ch_layout,
                                                  static_cast<AVSampleFormat>(f->format), 48000, 0, nullptr),
                      0);
            EXPECT_GE(AvCodec.swr_init(swr), 0);
            AvCodec.swr_free(&swr);
        }
    }
    // A null packet flushes the decoder, and the remaining frames are appended.
    d.SendPacket(nullptr);
    while (d.ReceiveFrame(f.get()) >= 0) got.insert(got.end(), f->data[0], f->data[0] + f->nb_samples * 12);
    // The layer's output matches the tool's bytes with no reordering: it is in the library's
    // order.
    EXPECT_TRUE(got == native);
}

// A capacity of 1000 is 83 × 12 + 4, and 24006 is 2000 × 12 + 6. With these, the six-channel
// buffer never ends on a frame boundary, and the larger one still ends mid-frame. All output must
// still arrive, in order and without loss.
TEST_F(WMDecoders, OutputNeverExceedsTheCallersBufferAndNothingIsLost) {
    struct Case {
        const char* File;
        AVCodecID Id;
        std::uint32_t Tag;
        int Capacity;
        const char* Reference;
    };
    for (const Case& k : {Case{"wm.asf", AV_CODEC_ID_WMAV2, 0x0161, 1000, "wm.s16"},
                          Case{"six.mkv", AV_CODEC_ID_FLAC, 0xF1AC, 1000, "six.s16"},
                          Case{"six.mkv", AV_CODEC_ID_FLAC, 0xF1AC, 12 * 2000 + 6, "six.s16"}}) {
        SCOPED_TRACE(std::string(k.File) + " " + std::to_string(k.Capacity));
        const TWMDecoderCodec codec = TestAudio(k.Id, k.Tag);
        TAvCodecContextPtr c = StreamContext(Dir + k.File, AVMEDIA_TYPE_AUDIO);
        TWMDecoderContext ctx;
        ASSERT_EQ(WMDecoderInit(ctx, codec, c.get()), 0);
        const TDirectRun run = DecodeDirect(ctx, c.get(), StreamPackets(Dir + k.File, AVMEDIA_TYPE_AUDIO), k.Capacity);
        WMDecoderClose(ctx);
        auto want = ReadBytes(Dir + k.Reference);
        // Only the six-channel reference is turned into the order the direct decode delivers.
        if (c->ch_layout.nb_channels == 6) want = Reordered(want);
        // A packet's output larger than the buffer comes over the following calls, which
        // consume nothing until it is all out.
        EXPECT_GT(run.RepeatedPackets, 0);
        EXPECT_TRUE(run.Samples == want);
    }
}

// The kept-buffer object shows how packet memory lives. The first packet is kept and gives no
// output. The second packet's arrival lets the first one's 64 bytes out and drops the last
// reference to them, which frees the counted memory. The third packet brings out the second's 32
// bytes, which must still read 0x77 after the caller zeroed its own vector.
TEST_F(WMDecoders, PacketMemoryHandedToTheObjectStaysValidWhileItIsKept) {
    // An object that keeps each input buffer until the next packet arrives, then gives
    // out the kept bytes.
    class TKeepingObject : public TWMDecoderObject {
    public:
        TWMResult SetInputType(const TWMMediaType&) override { return TWMResult::Ok; }
        TWMResult SetOutputType(const TWMMediaType&) override { return TWMResult::Ok; }
        TWMResult GetInputSizeInfo(std::uint32_t& S) override { return S = 0, TWMResult::Ok; }
        TWMResult GetOutputSizeInfo(std::uint32_t& S) override { return S = 1024, TWMResult::Ok; }
        TWMResult GetInputStatus(bool& A) override { return A = true, TWMResult::Ok; }
        TWMResult ProcessInput(std::shared_ptr<TWMMediaBuffer> B, bool) override {
            Kept_.push_back(std::move(B));
            // The first input is answered with False and every later one with Ok, which lets one
            // kept buffer out.
            return Kept_.size() > 1 ? TWMResult::Ok : TWMResult::False;
        }
        TWMResult ProcessOutput(TWMMediaBuffer& Out, bool& Incomplete) override {
            Incomplete = false;
            std::uint8_t *src = nullptr, *dst = nullptr;
            std::uint32_t n = 0;
            // The oldest kept buffer is copied whole into the output, then released by the pop.
            Kept_.front()->GetBufferAndLength(&src, &n);
            Out.GetBufferAndLength(&dst, nullptr);
            std::memcpy(dst, src, n);
            Out.SetLength(n);
            Kept_.pop_front();
            return TWMResult::Ok;
        }
        // Flushing drops every kept buffer.
        TWMResult Flush() override { return Kept_.clear(), TWMResult::Ok; }
        TWMResult Discontinuity() override { return TWMResult::Ok; }

    private:
        std::deque<std::shared_ptr<TWMMediaBuffer>> Kept_;
    };
    const TWMDecoderCodec codec(TWMKind{"wma3", "keeping", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_WMAV2, 0x0161, 0,
                                        AV_PIX_FMT_NONE, AV_CODEC_ID_WMAV2},
                                TWMObjectSource{[](const TWMKind&) { return true; },
                                                [](const TWMKind&, int) { return std::make_unique<TKeepingObject>(); }});
    TAvCodecContextPtr c = StreamContext(Dir + "wm.asf", AVMEDIA_TYPE_AUDIO);
    TWMDecoderContext ctx;
    ASSERT_EQ(WMDecoderInit(ctx, codec, c.get()), 0);

    // A counted packet whose memory tells when it is freed.
    static bool Freed = false;
    Freed = false;
    std::uint8_t* mem = static_cast<std::uint8_t*>(AvUtil.av_malloc(64 + AV_INPUT_BUFFER_PADDING_SIZE));
    for (int i = 0; i < 64; ++i) mem[i] = static_cast<std::uint8_t>(i * 3);
    TAvPacketPtr first = MakeAvPacket();
    // The packet's memory is counted through the custom free callback, which sets Freed before
    // freeing.
    first->buf = AvUtil.av_buffer_create(mem, 64 + AV_INPUT_BUFFER_PADDING_SIZE,
                                         [](void*, std::uint8_t* Data) {
                                             Freed = true;
                                             AvUtil.av_free(Data);
                                         },
                                         nullptr, 0);
    first->data = mem;
    first->size = 64;
    std::vector<std::uint8_t> out(1024);
    TWMOutput o;
    o.Samples = out.data();
    o.Capacity = 1024;
    ASSERT_EQ(WMDecoderDecode(ctx, c.get(), o, *first), 64);
    EXPECT_EQ(o.Size, 0);
    // Dropping the test's packet leaves the object's reference as the only thing keeping the
    // memory.
    first.reset();  // the demuxer is done with the packet
    EXPECT_FALSE(Freed) << "the object still holds the packet's bytes";

    // A packet without counted memory: the object keeps a copy.
    std::vector<std::uint8_t> plain(32, 0x77);
    TAvPacketPtr second = MakeAvPacket();
    second->data = plain.data();
    second->size = 32;
    ASSERT_EQ(WMDecoderDecode(ctx, c.get(), o, *second), 32);
    ASSERT_EQ(o.Size, 64);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], static_cast<std::uint8_t>(i * 3)) << i;
    EXPECT_TRUE(Freed) << "released with the object's last reference";
    // The caller's memory is zeroed before the third packet, so 0x77 in the output shows the
    // object kept its own copy.
    std::fill(plain.begin(), plain.end(), 0);
    TAvPacketPtr third = MakeAvPacket();
    // The third packet's content does not matter; its arrival lets the second packet's bytes out.
    AvCodec.av_new_packet(third.get(), 8);
    ASSERT_EQ(WMDecoderDecode(ctx, c.get(), o, *third), 8);
    ASSERT_EQ(o.Size, 32);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 32), std::vector<std::uint8_t>(32, 0x77));
    WMDecoderClose(ctx);
}

// Each bad setup makes WMDecoderInit return a negative value and log its message, which the
// capture collects; the messages are compared as they are spelled.
TEST_F(WMDecoders, FailuresGiveTheirMessages) {
    TAvLogCapture log;
    TAvCodecContextPtr c = StreamContext(Dir + "wm.asf", AVMEDIA_TYPE_AUDIO);
    TWMDecoderContext ctx;
    // No extra data.
    TAvCodecContextPtr bare(AvCodec.avcodec_alloc_context3(nullptr));
    bare->sample_rate = 44100;
    AvUtil.av_channel_layout_default(&bare->ch_layout, 2);
    // This context has a rate and a layout but no extra data.
    EXPECT_LT(WMDecoderInit(ctx, WMDecoderCodecs()[1], bare.get()), 0);
    EXPECT_TRUE(log.Contains("Demux problem: Some extradata are required for Wmv decoding")) << log.All();
    // The library has no decoder for the kind.
    const TWMDecoderCodec absent(TWMKind{"wma3", "absent", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_WMAV2, 0x0161, 0,
                                         AV_PIX_FMT_NONE, AV_CODEC_ID_NONE},
                                 AvObjectSource());
    // The kind's library id is NONE, so no decoder exists for it.
    EXPECT_LT(WMDecoderInit(ctx, absent, c.get()), 0);
    EXPECT_TRUE(log.Contains("Wmxdmod.dll can't be loaded")) << log.All();
    // No object from the factory.
    const TWMDecoderCodec noObject(TWMKind{"wma3", "none", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_WMAV2, 0x0161, 0,
                                           AV_PIX_FMT_NONE, AV_CODEC_ID_WMAV2},
                                   TWMObjectSource{[](const TWMKind&) { return true; },
                                                   [](const TWMKind&, int) { return std::unique_ptr<TWMDecoderObject>(); }});
    // The factory returns an empty pointer.
    EXPECT_LT(WMDecoderInit(ctx, noObject, c.get()), 0);
    EXPECT_TRUE(log.Contains("WMV decoder class factory can't be instanciated")) << log.All();
    // The real "wvp2" record with extra data its decoder cannot use.
    TAvCodecContextPtr v(AvCodec.avcodec_alloc_context3(nullptr));
    v->width = 64;
    v->height = 48;
    v->extradata = static_cast<std::uint8_t*>(AvUtil.av_mallocz(4 + AV_INPUT_BUFFER_PADDING_SIZE));
    v->extradata_size = 4;
    // The real video record gets four zeroed extra bytes.
    EXPECT_LT(WMDecoderInit(ctx, WMDecoderCodecs()[0], v.get()), 0);
    EXPECT_TRUE(log.Contains("WM decoder has rejected the input format")) << log.All();
    // Through the layer the open fails and the stream has no decoder.
    RegisterDecoder(absent);
    AVCodecParameters* par = AvCodec.avcodec_parameters_alloc();
    AvCodec.avcodec_parameters_from_context(par, c.get());
    TAvDecoder d(par);
    AvCodec.avcodec_parameters_free(&par);
    // Lookup finds the registered record even though opening it then fails.
    EXPECT_EQ(d.Find().Own, &absent);
    EXPECT_LT(d.Open(), 0);
    // A packet of size 0 gives nothing.
    ASSERT_EQ(WMDecoderInit(ctx, TestAudio(AV_CODEC_ID_WMAV2, 0x0161), c.get()), 0);
    TAvPacketPtr empty = MakeAvPacket();
    std::vector<std::uint8_t> buf(4096);
    TWMOutput o;
    o.Samples = buf.data();
    o.Capacity = 4096;
    // A packet of size 0 consumes nothing and delivers nothing.
    EXPECT_EQ(WMDecoderDecode(ctx, c.get(), o, *empty), 0);
    EXPECT_EQ(o.Size, 0);
    WMDecoderClose(ctx);
}

TEST_F(WMDecoders, ProductionAudioRecordOpensOverTheLibrarysDecoder) {
    // WMA Pro extra data: 16 bits, 5.1 channel mask, decode flags.
    const std::uint8_t extra[18] = {0x10, 0x00, 0x3F, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x00, 0, 0};
    TAvCodecContextPtr a(AvCodec.avcodec_alloc_context3(nullptr));
    AvUtil.av_channel_layout_default(&a->ch_layout, 6);
    a->sample_rate = 48000;
    a->bit_rate = 384000;
    a->block_align = 8917;
    a->bits_per_coded_sample = 16;
    a->extradata = static_cast<std::uint8_t*>(AvUtil.av_mallocz(sizeof extra + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(a->extradata, extra, sizeof extra);
    a->extradata_size = sizeof extra;
    TWMDecoderContext ctx;
    // Unlike the media type test, this uses the real audio record, built over the library's own
    // decoder.
    ASSERT_EQ(WMDecoderInit(ctx, WMDecoderCodecs()[1], a.get()), 0);
    EXPECT_EQ(ctx.Channels, 6);
    // The input size must equal the block align set above.
    EXPECT_EQ(ctx.InputSize, 8917u);
    // The output size must hold whole frames of six 16-bit channels, 12 bytes each.
    EXPECT_EQ(ctx.OutputSize % 12, 0u);
    WMDecoderClose(ctx);
}
