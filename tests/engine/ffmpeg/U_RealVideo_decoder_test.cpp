// The RealVideo codec records: header forms, the init record and the size message
// (hand-built headers where the ffmpeg tool cannot make the kind), decoding RV20
// byte-equal to the ffmpeg tool, the 400 x 300 substitution, the output buffer and
// the failure messages.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AvRegistry.h"
#include "engine/ffmpeg/U_RealVideo_decoder.h"
#include "tests/engine/ffmpeg/AddedDecoders_Support.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::test;

namespace {

// Writes the low N bytes of V big-endian at At, growing B when needed: PutBE(b, 12, 320, 2) stores
// 01 40.
void PutBE(std::vector<std::uint8_t>& B, size_t At, std::uint32_t V, int N) {
    if (B.size() < At + static_cast<size_t>(N)) B.resize(At + static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) B[At + static_cast<size_t>(i)] = static_cast<std::uint8_t>(V >> (8 * (N - 1 - i)));
}

// A whole header as files store it, Size bytes long.
std::vector<std::uint8_t> WholeHeader(const char* SubFormat, int W, int H, std::uint32_t Flags, std::uint32_t Version,
                                      size_t Size) {
    // Layout: a 4-byte size, VIDO, the sub-format, 2-byte width and height at 12 and 14, 12 bits
    // per pixel at 16, a frame-rate word at 20, flags at 26 and version at 30; bytes 18-19 and
    // 24-25 stay zero, and a complete header is 34 bytes.
    std::vector<std::uint8_t> b(Size, 0);
    PutBE(b, 0, static_cast<std::uint32_t>(Size), 4);
    std::memcpy(b.data() + 4, "VIDO", 4);
    std::memcpy(b.data() + 8, SubFormat, 4);
    PutBE(b, 12, static_cast<std::uint32_t>(W), 2);
    PutBE(b, 14, static_cast<std::uint32_t>(H), 2);
    PutBE(b, 16, 12, 2);
    PutBE(b, 20, 25 << 16, 4);
    PutBE(b, 26, Flags, 4);
    PutBE(b, 30, Version, 4);
    // Writing the version grows b to 34 bytes, so this cut turns a Size below 34 into a truncated
    // header, while a larger Size leaves zeros after the version.
    b.resize(Size);
    return b;
}

TAvCodecContextPtr Context(AVCodecID Id, int W, int H, const std::vector<std::uint8_t>& Extra) {
    TAvCodecContextPtr c(AvCodec.avcodec_alloc_context3(nullptr));
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->codec_id = Id;
    c->width = W;
    c->height = H;
    if (!Extra.empty()) {
        // The extradata is followed by the library's zeroed padding; with an empty Extra the
        // context gets none.
        c->extradata = static_cast<std::uint8_t*>(AvUtil.av_mallocz(Extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(c->extradata, Extra.data(), Extra.size());
        c->extradata_size = static_cast<int>(Extra.size());
    }
    return c;
}

// A library that records the calls it gets.
struct TCalls {
    // Init, Message and LastOut keep the last value each call received; InitStatus is what Init
    // returns, so a test can make it fail.
    std::vector<std::string> Log;
    TRVInitRecord Init;
    TRVSizeMessage Message;
    std::uint32_t InitStatus = 0;
    TRVTransformOut LastOut;
};

class TRecordingLibrary : public TRVLibrary {
public:
    explicit TRecordingLibrary(TCalls& C) : C_(C) {}
    std::uint32_t Init(const TRVInitRecord& R) override {
        C_.Log.push_back("init");
        C_.Init = R;
        return C_.InitStatus;
    }
    std::uint32_t Transform(const std::uint8_t*, std::uint8_t* Out, std::size_t Capacity, const TRVTransformIn& In,
                            TRVTransformOut& O) override {
        // The line carries DataLength and SliceCount, so tests can check exactly what reached the
        // library.
        C_.Log.push_back("transform " + std::to_string(In.DataLength) + " " + std::to_string(In.SliceCount));
        // Copied before the fill, so LastOut shows the sizes the decoder passed in.
        C_.LastOut = O;
        // Fills at most Capacity bytes with a 4:2:0 picture's size; empty input reports no
        // picture.
        std::memset(Out, 0x42, std::min<std::size_t>(Capacity, O.Width * O.Height * 3 / 2));
        return In.DataLength ? RVOk : RVNoPicture;
    }
    std::uint32_t CustomMessage(const TRVSizeMessage& M) override {
        C_.Log.push_back("message");
        C_.Message = M;
        return 0;
    }
    std::uint32_t HiveMessage(std::uint32_t) override { return 0; }
    void Free() override { C_.Log.push_back("free"); }

private:
    TCalls& C_;
};

TRVDecoderCodec Recording(TCalls& Calls, const TRVDecoderCodec& Like) {
    // Keeps Like's kind but swaps its loader for one building a recording library; Calls is
    // captured by reference, so it must outlive the codec and every decoder it opens.
    return TRVDecoderCodec(Like.Kind(), [&Calls](const TRVKind&, const TRVHeader&, int) {
        return std::make_unique<TRecordingLibrary>(Calls);
    });
}

class RealVideo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureAvLoaded());
        // Registrations are cleared before and after each test, so no test's decoders reach the
        // next.
        ClearRegisteredAdditions();
    }
    void TearDown() override { ClearRegisteredAdditions(); }

    // Every picture of a file's video through the layer's decoder found for its codec id.
    std::vector<TAvFramePtr> DecodeAll(const std::string& File, const std::vector<std::uint8_t>* Extra = nullptr) {
        TAvCodecContextPtr c = StreamContext(File, AVMEDIA_TYPE_VIDEO);
        AVCodecParameters* par = AvCodec.avcodec_parameters_alloc();
        AvCodec.avcodec_parameters_from_context(par, c.get());
        // With Extra, the stream's extradata in the parameters is replaced by a padded copy, so
        // the same packets decode under another header form; the parameters' own copy is freed
        // first.
        if (Extra) {
            AvUtil.av_free(par->extradata);
            par->extradata = static_cast<std::uint8_t*>(AvUtil.av_mallocz(Extra->size() + AV_INPUT_BUFFER_PADDING_SIZE));
            std::memcpy(par->extradata, Extra->data(), Extra->size());
            par->extradata_size = static_cast<int>(Extra->size());
        }
        TAvDecoder d(par);
        AvCodec.avcodec_parameters_free(&par);
        std::vector<TAvFramePtr> out;
        if (d.Open() < 0) return out;
        // Drains every ready picture, after each packet and after the null packet that flushes; a
        // failed open yields no pictures.
        auto take = [&] {
            TAvFramePtr f = MakeAvFrame();
            while (d.ReceiveFrame(f.get()) >= 0) {
                out.push_back(std::move(f));
                f = MakeAvFrame();
            }
        };
        for (const auto& p : StreamPackets(File, AVMEDIA_TYPE_VIDEO)) {
            EXPECT_GE(d.SendPacket(p.get()), 0);
            take();
        }
        d.SendPacket(nullptr);
        take();
        return out;
    }
};

}  // namespace

TEST_F(RealVideo, RecordsAndRegistrationOrder) {
    const auto& r = RealVideoCodecs();
    const std::pair<const char*, AVCodecID> want[] = {
        {"Real Video 8", AV_CODEC_ID_RV20}, {"Real Video 9", AV_CODEC_ID_RV30}, {"Real Video 10", AV_CODEC_ID_RV40}};
    // Index 0 to 2 is RV20, RV30, RV40; later tests pick records by these indices.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].Name(), want[i].first);
        EXPECT_EQ(r[i].Id(), want[i].second);
        EXPECT_EQ(r[i].Type(), AVMEDIA_TYPE_VIDEO);
    }
    EXPECT_EQ(TRVDecoderCodec::Capabilities, 32);
    RegisterRealVideoDecoders();
    const auto all = RegisteredAdditions();
    ASSERT_EQ(all.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(all[i].Name, want[i].first);
    // FindDecoder hands back the record itself, not a copy.
    EXPECT_EQ(FindDecoder(AV_CODEC_ID_RV30).Own, &r[1]);
}

TEST_F(RealVideo, HeaderForms) {
    TRVHeader h;
    // The whole header.
    auto whole = WholeHeader("RV30", 320, 240, 0x10081000, 0x30202002, 40);
    ASSERT_TRUE(ParseRVHeader(whole, 1, 1, h));
    EXPECT_FALSE(h.Short);
    EXPECT_EQ(h.HeaderSize, 40u);
    EXPECT_EQ(h.Kind, RVFourCC('V', 'I', 'D', 'O'));
    EXPECT_EQ(h.SubFormat, RVFourCC('R', 'V', '3', '0'));
    EXPECT_EQ(h.Width, 320);
    EXPECT_EQ(h.Height, 240);
    EXPECT_EQ(h.BitsPerPixel, 12);
    EXPECT_EQ(h.FrameRate, 25u << 16);
    EXPECT_EQ(h.SubFormatFlags, 0x10081000u);
    EXPECT_EQ(h.Version, 0x30202002u);
    // LibraryData runs from the flags at byte 26 to the end, 14 bytes here.
    EXPECT_EQ(h.LibraryData, std::vector<std::uint8_t>(whole.begin() + 26, whole.end()));
    // Cut short of 34 bytes: refused, whatever its length but 8.
    for (size_t n : {20u, 33u}) EXPECT_FALSE(ParseRVHeader(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)), 1, 1, h)) << n;
    EXPECT_FALSE(ParseRVHeader(std::vector<std::uint8_t>(7, 0x10), 1, 1, h));
    EXPECT_FALSE(ParseRVHeader({}, 1, 1, h));
    // Flags and version alone: the size is the context's.
    const std::vector<std::uint8_t> shortHeader = {0x00, 0x00, 0x00, 0x08, 0x20, 0x10, 0x30, 0x01};
    // Width and height come from the arguments, the context's size; the flags are the first
    // big-endian word (8) and the version the second.
    ASSERT_TRUE(ParseRVHeader(shortHeader, 176, 144, h));
    EXPECT_TRUE(h.Short);
    EXPECT_EQ(h.SubFormatFlags, 8u);
    EXPECT_EQ(h.Version, 0x20103001u);
    EXPECT_EQ(h.Width, 176);
    EXPECT_EQ(h.Height, 144);
    // ... and followed by the reference sizes, as the library's demuxers give RV30 headers.
    const std::vector<std::uint8_t> withSizes = {0x10, 0x0A, 0x10, 0x00, 0x30, 0x20, 0x20, 0x02, 80, 60, 40, 30};
    // Twelve bytes still parse as a short header, and LibraryData is then the whole input,
    // reference sizes included.
    ASSERT_TRUE(ParseRVHeader(withSizes, 320, 240, h));
    EXPECT_TRUE(h.Short);
    EXPECT_EQ(h.Version, 0x30202002u);
    EXPECT_EQ(h.LibraryData, withSizes);
}

TEST_F(RealVideo, InitRecordAndSizeMessageBeforeTheFirstPacket) {
    TCalls calls;
    const TRVDecoderCodec rv30 = Recording(calls, RealVideoCodecs()[1]);
    auto extra = WholeHeader("RV30", 320, 240, 0x10081000, 0x20200002, 82);
    // Its low half, 0x52, is the 82-byte length.
    PutBE(extra, 0, 0x00030052, 4);  // the first word's bits 16-18: three more sizes
    // Each 2-byte value lands in the low half of a 32-bit word: 0x10 at 34 completes the word at
    // 32, 0x11 at 38 the word at 36, up to the word at 52.
    for (int i = 0; i < 6; ++i) PutBE(extra, 34 + 4 * static_cast<size_t>(i), 0x10 + static_cast<std::uint32_t>(i), 2);
    TAvCodecContextPtr c = Context(AV_CODEC_ID_RV30, 320, 240, extra);
    TRVDecoderContext ctx;
    ASSERT_EQ(RVDecoderInit(ctx, rv30, c.get()), 0);
    const auto rec = calls.Init.Bytes();
    // Little-endian fields: 11, width 320, height 240, six zero bytes, the flags 0x10081000, 1,
    // and the version 0x20200002.
    const std::array<std::uint8_t, 24> wantRecord = {11, 0, 0x40, 0x01, 0xF0, 0x00, 0, 0, 0, 0, 0, 0,
                                                     0x00, 0x10, 0x08, 0x10, 1, 0, 0, 0, 0x02, 0x00, 0x20, 0x20};
    EXPECT_EQ(rec, wantRecord);
    ASSERT_EQ(calls.Log, (std::vector<std::string>{"init", "message"}));
    EXPECT_EQ(calls.Message.Id, 0x24u);
    // The main size plus the three announced in bits 16-18, matching the eight values below as
    // four width-height pairs.
    EXPECT_EQ(calls.Message.Count, 4u);
    // Width, height, then the 32-bit values at 32, 36, ... 52 times four.
    const std::array<std::uint32_t, 8> values = {320, 240, 0x00020010 * 4, 0x11 * 4, 0x12 * 4, 0x13 * 4, 0x14 * 4, 0x15 * 4};
    // The word at 32 takes the version's last two bytes, 00 02, and the first value, 00 10, hence
    // 0x00020010 × 4.
    EXPECT_EQ(calls.Message.Values, values);
    // Buffer: 320 x 240 rounded to 16, times 1.5.
    EXPECT_EQ(ctx.OutputBuffer.size(), 320u * 240 * 3 / 2);
    EXPECT_EQ(c->pix_fmt, AV_PIX_FMT_YUV420P);
    // Two slices and 10 bytes of data.
    std::vector<std::uint8_t> pkt(1 + 16 + 10, 0);
    // The first byte is the slice count minus one; two 8-byte slice entries follow, then the 10
    // data bytes, 27 bytes in all.
    pkt[0] = 1;
    TAvPacketPtr p = MakeAvPacket();
    AvCodec.av_new_packet(p.get(), static_cast<int>(pkt.size()));
    std::memcpy(p->data, pkt.data(), pkt.size());
    TRVPicture pic;
    int got = 0;
    // The whole packet is reported used; the library sees the 10 data bytes and the stored count
    // 1, and got is the picture's byte size.
    EXPECT_EQ(RVDecoderDecode(ctx, c.get(), pic, got, *p), static_cast<int>(pkt.size()));
    EXPECT_EQ(got, 320 * 240 * 3 / 2);
    EXPECT_EQ(calls.Log.back(), "transform 10 1");
    EXPECT_EQ(calls.LastOut.Width, 320u);
    EXPECT_EQ(pic.LineSize[0], 320);
    // The U plane starts right after the 76800-byte Y plane.
    EXPECT_EQ(pic.Data[1] - pic.Data[0], 320 * 240);
    RVDecoderClose(ctx);
    EXPECT_EQ(calls.Log.back(), "free");

    // No message for RV40, for an older version, or for a shorter header.
    struct Case {
        const char* Sub;
        std::uint32_t Version;
        size_t Size;
    };
    // Each case changes one thing from the first part: sub-format RV40, version 0x20200001, or 81
    // bytes; none gets the size message. The same context is initialised again after each close.
    for (const Case& k : {Case{"RV40", 0x20200002, 82}, Case{"RV30", 0x20200001, 82}, Case{"RV30", 0x20200002, 81}}) {
        calls = TCalls{};
        auto e = WholeHeader(k.Sub, 320, 240, 0, k.Version, k.Size);
        TAvCodecContextPtr c2 = Context(AV_CODEC_ID_RV30, 320, 240, e);
        ASSERT_EQ(RVDecoderInit(ctx, rv30, c2.get()), 0);
        EXPECT_EQ(calls.Log, (std::vector<std::string>{"init"})) << k.Sub << " " << k.Size;
        RVDecoderClose(ctx);
    }
}

TEST_F(RealVideo, PacketsOfOneByteAndCutPacketsGiveNoPicture) {
    TCalls calls;
    const TRVDecoderCodec rv20 = Recording(calls, RealVideoCodecs()[0]);
    // An 8-byte short header: flags 8, version 0x20103001.
    TAvCodecContextPtr c = Context(AV_CODEC_ID_RV20, 64, 48, {0, 0, 0, 8, 0x20, 0x10, 0x30, 0x01});
    TRVDecoderContext ctx;
    ASSERT_EQ(RVDecoderInit(ctx, rv20, c.get()), 0);
    TRVPicture pic;
    int got = 0;
    TAvPacketPtr one = MakeAvPacket();
    AvCodec.av_new_packet(one.get(), 1);
    one->data[0] = 0;
    // A one-byte packet holds only the count byte; nothing is used and no picture comes out.
    EXPECT_EQ(RVDecoderDecode(ctx, c.get(), pic, got, *one), 0);
    EXPECT_EQ(got, 0);
    // Six slices announced, but only 12 bytes.
    TAvPacketPtr cut = MakeAvPacket();
    AvCodec.av_new_packet(cut.get(), 12);
    std::memset(cut->data, 0, 12);
    // Count byte 5 means six slices, whose 48-byte table cannot fit in 12 bytes; the packet is
    // still reported used in full.
    cut->data[0] = 5;
    EXPECT_EQ(RVDecoderDecode(ctx, c.get(), pic, got, *cut), 12);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(calls.Log, (std::vector<std::string>{"init"})) << "nothing reached the library";
    RVDecoderClose(ctx);
}

TEST_F(RealVideo, AContextLargerThanTheHeaderGetsNoPictureInsteadOfAnOverflow) {
    TAvLogCapture log;
    TCalls calls;
    const TRVDecoderCodec rv30 = Recording(calls, RealVideoCodecs()[1]);
    // The context says 352 x 288 but the header 176 x 144; the buffer follows the header, 176 ×
    // 144 × 1.5 = 38016 bytes, the figure in the log message.
    TAvCodecContextPtr c = Context(AV_CODEC_ID_RV30, 352, 288, WholeHeader("RV30", 176, 144, 0, 0x30202002, 34));
    TRVDecoderContext ctx;
    ASSERT_EQ(RVDecoderInit(ctx, rv30, c.get()), 0);
    EXPECT_EQ(ctx.OutputBuffer.size(), 176u * 144 * 3 / 2);
    TAvPacketPtr p = MakeAvPacket();
    AvCodec.av_new_packet(p.get(), 20);
    // Count byte 0: one slice, an 8-byte entry and 11 bytes of data.
    std::memset(p->data, 0, 20);  // one slice
    TRVPicture pic;
    int got = 0;
    EXPECT_EQ(RVDecoderDecode(ctx, c.get(), pic, got, *p), 20);
    EXPECT_EQ(got, 0);
    // The planes stay unset when the picture does not fit.
    EXPECT_EQ(pic.Data[0], nullptr);
    EXPECT_TRUE(log.Contains("Real Video picture 352x288 does not fit the decoder's buffer of 38016 bytes")) << log.All();
    RVDecoderClose(ctx);
}

TEST_F(RealVideo, Rv20DecodesByteEqualToTheLibraryInBothHeaderForms) {
    std::string why;
    const std::string dir = DecoderMediaDir(&why);
    // Without the media directory the test is reported as missing rather than failed.
    if (dir.empty()) ORV_MISSING((::testing::Message() << why).GetString());
    RegisterRealVideoDecoders();
    const auto yuv = ReadBytes(dir + "rv.yuv");
    // One 176 x 144 picture is 38016 bytes; the reference file must hold whole pictures.
    const size_t picture = 176 * 144 * 3 / 2;
    ASSERT_EQ(yuv.size() % picture, 0u);
    // The demuxer's short header, and the whole header made from it.
    TAvCodecContextPtr c = StreamContext(dir + "rv.rm", AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(c->extradata_size, 8);
    // The 26-byte prefix plus the demuxer's 8 bytes of flags and version makes a 34-byte whole
    // header with the same flags and version as the short one.
    std::vector<std::uint8_t> whole = WholeHeader("RV20", 176, 144, 0, 0, 26);
    whole.insert(whole.end(), c->extradata, c->extradata + 8);
    ASSERT_EQ(whole.size(), 34u);
    const std::vector<std::uint8_t>* const forms[] = {nullptr, &whole};
    // WholeHeader wrote 26 as the size; forms holds a pointer, so the size word corrected here is
    // the one decoded.
    PutBE(whole, 0, 34, 4);
    for (const std::vector<std::uint8_t>* extra : forms) {
        SCOPED_TRACE(extra ? "whole header" : "short header");
        const auto frames = DecodeAll(dir + "rv.rm", extra);
        ASSERT_EQ(frames.size(), yuv.size() / picture);
        std::vector<std::uint8_t> got;
        for (const auto& f : frames) {
            EXPECT_EQ(f->format, AV_PIX_FMT_YUV420P);
            AppendPicture(f.get(), got);
        }
        EXPECT_TRUE(got == yuv) << "pictures differ from the ffmpeg tool's";
    }
    // Read through an input file, the layer finds the record for the stream.
    TAv_input_file in;
    TLogCollector log(in);
    TFileCluster files;
    files.AddFile(dir + "rv.rm", -1);
    in.SetFiles(files);
    ASSERT_TRUE(in.Open()) << log.All();
    ASSERT_TRUE(in.OpenDecoders()) << log.All();
    EXPECT_EQ(in.Decoder(0)->CodecName(), "Real Video 8");
}

TEST_F(RealVideo, A400By300StreamComesOutAs352By288Pictures) {
    std::string why;
    const std::string dir = DecoderMediaDir(&why);
    if (dir.empty()) ORV_MISSING((::testing::Message() << why).GetString());
    RegisterRealVideoDecoders();
    const auto frames = DecodeAll(dir + "rv400.rm");
    // Each packet of the 400 x 300 stream must give exactly one picture, every one 352 x 288.
    EXPECT_EQ(frames.size(), StreamPackets(dir + "rv400.rm", AVMEDIA_TYPE_VIDEO).size()) << "one picture per packet";
    ASSERT_FALSE(frames.empty());
    for (const auto& f : frames) {
        EXPECT_EQ(f->width, 352);
        EXPECT_EQ(f->height, 288);
    }
}

TEST_F(RealVideo, KindsTheToolCannotMakeOpenOverTheLibrarysDecoders) {
    // RV30 as the library's demuxers give it: flags, version and one reference size.
    const std::vector<std::uint8_t> rv30 = {0x10, 0x02, 0x10, 0x00, 0x30, 0x20, 0x20, 0x02, 80, 60};
    TAvCodecContextPtr c = Context(AV_CODEC_ID_RV30, 320, 240, rv30);
    TRVDecoderContext ctx;
    // The stock records, not recording ones, must accept these header forms.
    EXPECT_EQ(RVDecoderInit(ctx, RealVideoCodecs()[1], c.get()), 0);
    RVDecoderClose(ctx);
    // RV40 with a short header.
    TAvCodecContextPtr c40 = Context(AV_CODEC_ID_RV40, 320, 240, {0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00});
    EXPECT_EQ(RVDecoderInit(ctx, RealVideoCodecs()[2], c40.get()), 0);
    // A short header carries no size, so the buffer follows the context: 320 × 240 × 1.5.
    EXPECT_EQ(ctx.OutputBuffer.size(), 320u * 240 * 3 / 2);
    RVDecoderClose(ctx);
}

TEST_F(RealVideo, FailuresGiveTheirMessages) {
    TAvLogCapture log;
    TRVDecoderContext ctx;
    // A 20-byte whole header ends before the flags and is refused.
    TAvCodecContextPtr c = Context(AV_CODEC_ID_RV30, 320, 240, WholeHeader("RV30", 320, 240, 0, 0x30202002, 20));
    EXPECT_LT(RVDecoderInit(ctx, RealVideoCodecs()[1], c.get()), 0);
    EXPECT_TRUE(log.Contains("RV extradata missing, must be 34 bytes.")) << log.All();

    // Version byte 0x10 is refused as unknown.
    TAvCodecContextPtr rv10 = Context(AV_CODEC_ID_RV10, 320, 240, {0, 0, 0, 0, 0x10, 0, 0, 0});
    EXPECT_LT(RVDecoderInit(ctx, RealVideoCodecs()[0], rv10.get()), 0);
    EXPECT_TRUE(log.Contains("unknown real video version")) << log.All();

    // The real loader with library name rv30 and AV_CODEC_ID_NONE as the last field finds no
    // library, and the message reports load code 0.
    const TRVDecoderCodec absent(TRVKind{"Real Video 9", AV_CODEC_ID_RV30, "rv30", AV_CODEC_ID_NONE}, AvRVLibraryLoader());
    TAvCodecContextPtr ok = Context(AV_CODEC_ID_RV30, 320, 240, {0x10, 0x02, 0x10, 0x00, 0x30, 0x20, 0x20, 0x02, 80, 60});
    EXPECT_LT(RVDecoderInit(ctx, absent, ok.get()), 0);
    EXPECT_TRUE(log.Contains("Real video support DLL (rv30) not found - load code 0")) << log.All();

    TCalls calls;
    // Init returns this status; the message prints it in hex, and Free is never called.
    calls.InitStatus = 0x80004005;
    EXPECT_LT(RVDecoderInit(ctx, Recording(calls, RealVideoCodecs()[1]), ok.get()), 0);
    EXPECT_TRUE(log.Contains("Could not open Real Video Decoder, code 80004005")) << log.All();
    EXPECT_EQ(calls.Log, (std::vector<std::string>{"init"})) << "no instance to free";

    // The library's RV20 decoder refuses a version it does not know.
    TAvCodecContextPtr bare = Context(AV_CODEC_ID_RV20, 320, 240, {0x00, 0x00, 0x00, 0x08, 0x50, 0x10, 0x30, 0x01});
    EXPECT_LT(RVDecoderInit(ctx, RealVideoCodecs()[0], bare.get()), 0);
    EXPECT_TRUE(log.Contains("Could not open Real Video Decoder, code ")) << log.All();

    // Through the layer the open fails.
    RegisterDecoder(absent);
    AVCodecParameters* par = AvCodec.avcodec_parameters_alloc();
    AvCodec.avcodec_parameters_from_context(par, ok.get());
    TAvDecoder d(par);
    AvCodec.avcodec_parameters_free(&par);
    EXPECT_LT(d.Open(), 0);
}
