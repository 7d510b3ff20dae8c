// DVD audio header readers and the DTS frame parser: the readers' tables on hand-made
// headers, and on streams the ffmpeg tool encodes, where the library's own parsers cut
// the frames and describe them (the reference); the DTS parser fed in every way a
// demuxer may cut its input, never losing, repeating or stalling on a byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_Parser.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/DvdSourceDiscs.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::test;

namespace {

using TBytes = std::vector<std::uint8_t>;

// Lets the readers, which take spans, see a test vector; the view holds only while the vector
// lives and is not resized.
std::span<const std::uint8_t> Span(const TBytes& B) { return {B.data(), B.size()}; }

// ---- the readers' tables ----------------------------------------------------------

TBytes Ac3(std::uint8_t Byte4, std::uint8_t Byte6, std::uint8_t Byte7 = 0) {
    // Builds an 8-byte AC-3 start: the sync word 0B77, crc1 bytes 12 34 (non-zero, as the refusal
    // test shows a zero crc1 is rejected), Byte4 with fscod in its top two bits and frmsizecod in
    // the low six, 0x40 for bsid 8 with bsmod 0, then Byte6 and Byte7 as the first BSI bits,
    // beginning with the 3-bit acmod.
    return {0x0B, 0x77, 0x12, 0x34, Byte4, 0x40, Byte6, Byte7};
}

TEST(AudioHeaders, Ac3RateSizeAndChannels) {
    struct TCase {
        TBytes Bytes;
        std::uint32_t Rate;
        std::uint16_t Kbits, Size, Channels;
    };
    // Rate and size follow from fscod and frmsizecod: code 28 is 384 kbit/s, and a 1536-sample
    // frame at 48 kHz is 384000 × 1536 / 8 / 48000 = 1536 bytes; at 44.1 kHz the same rate gives
    // 1671.8, so the odd code 29 rounds up to 1672. The LFE bit follows whichever mix fields acmod
    // brings in, which is why its mask moves from case to case.
    const std::vector<TCase> Cases = {
        {Ac3(0x1C, 0x40), 48000, 384, 1536, 2},           // fscod 0, frmsizecod 28; acmod 2
        {Ac3(0x00, 0x40), 48000, 32, 128, 2},             // the smallest frame
        {Ac3(0x40 | 0x1D, 0x40), 44100, 384, 1672, 2},    // 44.1 kHz, odd code: one word of padding
        {Ac3(0x80 | 0x08, 0x20), 32000, 64, 384, 1},      // 32 kHz mono
        {Ac3(0xC0 | 0x1C, 0x40), 0, 384, 0, 2},           // fscod 3: no rate, no size
        {Ac3(0x26, 0x40), 48000, 0, 0, 2},                // frmsizecod 38: outside the table
        {Ac3(0x1C, 0xE0 | 0x01), 48000, 384, 1536, 6},    // acmod 7 (3/2) with LFE at position 7
        {Ac3(0x1C, 0x40 | 0x04), 48000, 384, 1536, 3},    // acmod 2: LFE at position 5
        {Ac3(0x1C, 0x20 | 0x10), 48000, 384, 1536, 2},    // acmod 1 (mono): LFE at position 3
        {Ac3(0x1C, 0x00 | 0x04), 48000, 384, 1536, 2},    // acmod 0 (1+1): bit 5 is no LFE
    };
    for (const TCase& C : Cases) {
        TAudioHeader H;
        // Even fscod 3 and frmsizecod 38 are accepted; the reader writes zeros for what it cannot
        // derive rather than refusing the header.
        ASSERT_TRUE(ParseAc3Header(Span(C.Bytes), H));
        EXPECT_EQ(H.SampleRate, C.Rate);
        EXPECT_EQ(H.BitRate, C.Kbits);
        EXPECT_EQ(H.FrameSize, C.Size);
        EXPECT_EQ(H.Channels, C.Channels);
        // BlockValue is expected to depend on the channel count alone, Channels × 3072, so 6
        // channels give 18432 whatever the rate.
        EXPECT_EQ(H.BlockValue, C.Channels * 3072);
    }
}

TEST(AudioHeaders, RefusedHeadersLeaveTheFieldsAlone) {
    TAudioHeader H;
    // Seeded with 7 so the final check proves that none of the five refused calls wrote to H.
    H.SampleRate = 7;
    TBytes NoCrc = Ac3(0x1C, 0x40);
    // Zeroing both crc1 bytes makes an otherwise valid header fail.
    NoCrc[2] = NoCrc[3] = 0;
    EXPECT_FALSE(ParseAc3Header(Span(NoCrc), H));
    TBytes Short = Ac3(0x1C, 0x40);
    Short.resize(7);
    EXPECT_FALSE(ParseAc3Header(Span(Short), H));
    // Eleven bytes, enough for the core header, but the sync word ends in 02 instead of 01.
    EXPECT_FALSE(ParseDtsHeader(Span(TBytes{0x7F, 0xFE, 0x80, 0x02, 0, 0, 0, 0, 0, 0, 0}), H));
    // The right sync word with only six bytes, too few for the fields.
    EXPECT_FALSE(ParseDtsHeader(Span(TBytes{0x7F, 0xFE, 0x80, 0x01, 0, 0}), H));
    EXPECT_FALSE(ParseLpcmHeader(Span(TBytes{0x00, 0x01}), H));
    EXPECT_EQ(H.SampleRate, 7u);
}

// A DTS core header with the given fields (bytes 0-10).
TBytes DtsHeader(int Nblks, int FSize, int Amode, int Sfreq, int Rate, bool Lfe) {
    // Eleven bytes reach LFF in byte 10. The arguments are raw field values: FSize is the frame
    // length minus one and Nblks the block count minus one, so FSize 1005 gives a 1006-byte frame
    // and Nblks 15 gives 16 × 32 = 512 samples.
    TBytes B(11, 0);
    B[0] = 0x7F, B[1] = 0xFE, B[2] = 0x80, B[3] = 0x01;
    // FTYPE 1, SHORT 31, CPF 0, NBLKS 7 bits, FSIZE 14 bits, AMODE 6, SFREQ 4, RATE 5, 5 flags, ..., LFF 2.
    B[4] = static_cast<std::uint8_t>(0x80 | (31 << 2) | ((Nblks >> 6) & 1));
    // The low six NBLKS bits, then the top two of the 14-bit FSIZE.
    B[5] = static_cast<std::uint8_t>(((Nblks & 0x3F) << 2) | ((FSize >> 12) & 3));
    // FSIZE bits 11 to 4.
    B[6] = static_cast<std::uint8_t>((FSize >> 4) & 0xFF);
    // FSIZE's low four bits, then the upper four of the 6-bit AMODE.
    B[7] = static_cast<std::uint8_t>(((FSize & 0xF) << 4) | ((Amode >> 2) & 0xF));
    // AMODE's low two bits, the 4-bit SFREQ, then the top two bits of the 5-bit RATE.
    B[8] = static_cast<std::uint8_t>(((Amode & 3) << 6) | (Sfreq << 2) | ((Rate >> 3) & 3));
    // RATE's low three bits; the five flag bits below them stay zero.
    B[9] = static_cast<std::uint8_t>((Rate & 7) << 5);
    // LFF sits in bits 2-1 of byte 10, so 0x02 sets it to 1, which the reader counts as one more
    // channel.
    B[10] = static_cast<std::uint8_t>(Lfe ? 0x02 : 0x00);
    return B;
}

TEST(AudioHeaders, DtsFields) {
    struct TCase {
        TBytes Bytes;
        std::uint32_t Rate;
        std::uint16_t Kbits, Size, Channels, Samples;
    };
    // First case traced: FSIZE 2012 gives 2013 bytes, SFREQ 13 gives 48000 Hz, RATE 15 gives 768
    // kbit/s, AMODE 9 gives five channels and LFF a sixth, NBLKS 15 gives 512 samples. RATE 22 and
    // SFREQ 4 show that a code missing from the reader's tables yields 0, not a refusal.
    const std::vector<TCase> Cases = {
        {DtsHeader(15, 2012, 9, 13, 15, true), 48000, 768, 2013, 6, 512},
        {DtsHeader(15, 1005, 2, 13, 15, false), 48000, 768, 1006, 2, 512},
        {DtsHeader(15, 2011, 9, 13, 24, false), 48000, 1536, 2012, 5, 512},
        {DtsHeader(7, 1023, 0, 8, 22, false), 44100, 0, 1024, 1, 256},  // 1411.2 kbit/s has no DVD rate
        {DtsHeader(127, 16383, 17, 4, 0, true), 0, 0, 16384, 1, 4096},  // AMODE above 15: LFE only
    };
    for (const TCase& C : Cases) {
        TAudioHeader H;
        ASSERT_TRUE(ParseDtsHeader(Span(C.Bytes), H));
        EXPECT_EQ(H.SampleRate, C.Rate);
        EXPECT_EQ(H.BitRate, C.Kbits);
        EXPECT_EQ(H.FrameSize, C.Size);
        EXPECT_EQ(H.Channels, C.Channels);
        EXPECT_EQ(H.BlockValue, C.Samples);
    }
}

TEST(AudioHeaders, LpcmFields) {
    struct TCase {
        std::uint8_t Byte1;
        std::uint32_t Rate;
        int Bits;
        std::uint16_t Kbits, Channels;
    };
    // Byte1 as these cases use it: the top two bits choose 16, 20, 24 or 32 bits, the next two 48,
    // 96, 192 or 44.1 kHz, and the low three hold the channels minus one (0x45: 20 bits, 48 kHz,
    // six channels). BitRate is rate × bits × channels / 1000, truncated, so 44100 × 16 × 2 gives
    // 1411.
    const std::vector<TCase> Cases = {
        {0x01, 48000, 16, 1536, 2},
        {0x81, 48000, 24, 2304, 2},
        {0x45, 48000, 20, 5760, 6},
        {0x10, 96000, 16, 1536, 1},
        {0xE7, 192000, 32, 49152, 8},
        {0x31, 44100, 16, 1411, 2},
    };
    for (const TCase& C : Cases) {
        // Bytes 0 and 2 stay fixed, so only byte 1 varies between cases.
        const TBytes B = {0x00, C.Byte1, 0x80};
        TAudioHeader H;
        ASSERT_TRUE(ParseLpcmHeader(Span(B), H));
        EXPECT_EQ(H.SampleRate, C.Rate);
        EXPECT_EQ(LpcmBitsPerSample(Span(B)), C.Bits);
        EXPECT_EQ(H.BitRate, C.Kbits);
        EXPECT_EQ(H.Channels, C.Channels);
        // FrameSize and BlockValue are both expected to be the kbit/s divided by 48 in integer
        // arithmetic: 1536 gives 32, and 1411 gives 29.
        EXPECT_EQ(H.FrameSize, C.Kbits / 48);
        EXPECT_EQ(H.BlockValue, C.Kbits / 48);
    }
}

TEST(AudioHeaders, FindDtsSync) {
    // With no sync word in 20 bytes the search reports 16, the length minus four, and with only 12
    // bytes it reports -1; a sync word copied to offset 7 is found there.
    TBytes B(20, 0);
    EXPECT_EQ(FindDtsSync(B.data(), 20), 16);
    EXPECT_EQ(FindDtsSync(B.data(), 12), -1);
    const TBytes H = DtsHeader(15, 1005, 2, 13, 15, false);
    std::copy(H.begin(), H.begin() + 4, B.begin() + 7);
    EXPECT_EQ(FindDtsSync(B.data(), 20), 7);
}

// ---- the DTS parser on hand-made streams ------------------------------------------

// Frames of the given sizes: a header, then bytes that never form a sync word.
std::vector<TBytes> DtsFrames(const std::vector<int>& Sizes) {
    std::vector<TBytes> Frames;
    // Filler is drawn from 0 to 126, so it holds no 0x7F byte and no core sync word can appear
    // after a header; the fixed seed keeps every run identical.
    std::mt19937 Rng(7);
    for (int Size : Sizes) {
        // Size - 1 goes into FSIZE, so the header declares exactly Size bytes.
        TBytes F = DtsHeader(15, Size - 1, 2, 13, 15, false);
        while (static_cast<int>(F.size()) < Size) F.push_back(static_cast<std::uint8_t>(Rng() % 0x7F));
        Frames.push_back(F);
    }
    return Frames;
}

TBytes Join(const std::vector<TBytes>& Parts) {
    TBytes All;
    for (const TBytes& P : Parts) All.insert(All.end(), P.begin(), P.end());
    return All;
}

// Feeds the chunks as a demuxer's parsing loop does (the rest of a chunk again until
// it is used up), then flushes; the frames in order. Every call that is given input
// must use some or return a frame.
std::vector<TBytes> FeedChunks(const std::vector<TBytes>& Chunks) {
    TDtsFrameParser P;
    std::vector<TBytes> Out;
    auto Take = [&](const std::uint8_t* F, int N) {
        // Only non-empty frames are kept. F may point into the chunk or into the parser's own
        // buffer, so the bytes are copied before the next call.
        if (F && N > 0) Out.emplace_back(F, F + N);
    };
    for (const TBytes& C : Chunks) {
        // At moves only by what Parse reports used, so bytes the parser has taken into its buffer
        // are never handed to it again.
        int At = 0;
        while (At < static_cast<int>(C.size())) {
            const std::uint8_t* F = nullptr;
            int N = 0;
            const int Used = P.Parse(&F, &N, C.data() + At, static_cast<int>(C.size()) - At);
            EXPECT_GE(Used, 0);
            EXPECT_LE(Used, static_cast<int>(C.size()) - At);
            // A call that used nothing and returned nothing would leave At in place and loop
            // forever; the helper records a failure and stops instead.
            if (Used == 0 && N == 0) {
                ADD_FAILURE() << "a call with input used nothing and returned no frame";
                return Out;
            }
            Take(F, N);
            At += Used;
        }
    }
    // After the last chunk, calls with no input drain the frames the parser still holds, until one
    // returns none.
    for (;;) {
        const std::uint8_t* F = nullptr;
        int N = 0;
        P.Parse(&F, &N, nullptr, 0);
        if (N == 0) break;
        Take(F, N);
    }
    return Out;
}

// At holds ascending positions within All, so k positions give k + 1 chunks and an empty At gives
// All as a single chunk; Cut(All, {38, 1041}) yields [0, 38), [38, 1041) and [1041, end).
std::vector<TBytes> Cut(const TBytes& All, const std::vector<std::size_t>& At) {
    std::vector<TBytes> Chunks;
    std::size_t From = 0;
    for (std::size_t To : At) {
        Chunks.emplace_back(All.begin() + static_cast<std::ptrdiff_t>(From), All.begin() + static_cast<std::ptrdiff_t>(To));
        From = To;
    }
    Chunks.emplace_back(All.begin() + static_cast<std::ptrdiff_t>(From), All.end());
    return Chunks;
}

TEST(DtsParser, FramesInTheInputComeBackInPlace) {
    const auto Frames = DtsFrames({1006, 1006, 2013});
    const TBytes All = Join(Frames);
    TDtsFrameParser P;
    const std::uint8_t* F = nullptr;
    int N = 0;
    // A frame lying whole in the input comes back as a pointer into that input, not a copy, and
    // only its 1006 bytes are reported used, leaving the rest for later calls; Header() then
    // describes the frame just returned.
    EXPECT_EQ(P.Parse(&F, &N, All.data(), static_cast<int>(All.size())), 1006);
    EXPECT_EQ(F, All.data());
    EXPECT_EQ(N, 1006);
    EXPECT_EQ(P.Header().FrameSize, 1006);
    EXPECT_EQ(P.Header().SampleRate, 48000u);
}

TEST(DtsParser, FedOneByteAtATimeEachFrameComesOnceComplete) {
    const auto Frames = DtsFrames({1006, 2013, 1006});
    const TBytes All = Join(Frames);
    std::vector<TBytes> Bytes;
    // Single-byte chunks make the parser assemble every frame in its buffer; the frames must still
    // come out whole, in order, none split or doubled.
    for (std::uint8_t B : All) Bytes.push_back({B});
    EXPECT_EQ(FeedChunks(Bytes), Frames);
}

TEST(DtsParser, ASyncWordInsideAnIncompleteFrameAfterTheBufferEmptiesIsNotRepeated) {
    // Garbage, then a frame cut in its middle: the parser takes the frame's start into its
    // buffer and must report the garbage before it as used too.
    const auto Frames = DtsFrames({1006, 1006});
    TBytes All = TBytes(40, 0x11);
    const TBytes Stream = Join(Frames);
    All.insert(All.end(), Stream.begin(), Stream.end());
    // One cut, 500 bytes into the first frame.
    EXPECT_EQ(FeedChunks(Cut(All, {40 + 500})), Frames);
    // Two cuts inside the second frame, so the middle chunk completes nothing.
    EXPECT_EQ(FeedChunks(Cut(All, {40 + 1006 + 300, 40 + 1006 + 900})), Frames);
}

TEST(DtsParser, ASyncWordInTheLastThirteenBytesIsKept) {
    const auto Frames = DtsFrames({1006, 1006});
    TBytes All = TBytes(30, 0x22);
    const TBytes Stream = Join(Frames);
    All.insert(All.end(), Stream.begin(), Stream.end());
    // The first chunk ends 8 bytes into the first frame, the second 5 bytes into the next.
    EXPECT_EQ(FeedChunks(Cut(All, {38, 30 + 1011})), Frames);
}

TEST(DtsParser, ChangingFrameSizesAndNoiseInAnyCutting) {
    const auto Frames = DtsFrames({1006, 2013, 2013, 1006, 512, 4000, 1006});
    // Noise between some frames, of lengths that also fall below the header's 13 bytes.
    std::vector<TBytes> WithNoise;
    // Noise follows each frame at an even index: 1 to 30 bytes of 0x33, a value below 0x7F, so it
    // never forms a sync word.
    std::mt19937 Rng(11);
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        WithNoise.push_back(Frames[i]);
        if (i % 2 == 0) WithNoise.push_back(TBytes(1 + Rng() % 30, 0x33));
    }
    const TBytes All = Join(WithNoise);
    for (int Round = 0; Round < 200; ++Round) {
        std::vector<std::size_t> At;
        // Steps of 1 to 3000 bytes land the cuts inside headers, bodies and noise alike; one
        // generator drives both noise and cuts, so all 200 rounds are the same on every run.
        for (std::size_t Pos = 1 + Rng() % 3000; Pos < All.size(); Pos += 1 + Rng() % 3000) At.push_back(Pos);
        SCOPED_TRACE("round " + std::to_string(Round));
        ASSERT_EQ(FeedChunks(Cut(All, At)), Frames);
    }
}

TEST(DtsParser, ASyncWordThatBeginsNoFrameIsSkipped) {
    // A sync word whose frame size is smaller than a header cannot begin a frame.
    TBytes Fake = DtsHeader(15, 20, 2, 13, 15, false);
    // The fake header declares FSIZE 20, a 21-byte frame; with 0x44 filler it spans 40 bytes
    // before the real frame, and the parser must drop all 40.
    Fake.resize(40, 0x44);
    const auto Frames = DtsFrames({1006});
    const TBytes All = Join({Fake, Frames[0]});
    EXPECT_EQ(FeedChunks({All}), Frames);
    // Cuts at 10 and 20 fall inside the fake header and inside its filler.
    EXPECT_EQ(FeedChunks(Cut(All, {10, 20})), Frames);
}

// ---- against the library's parsers on encoded streams -----------------------------

class AudioStreams : public testing::Test {
protected:
    // Runs once for the suite: each encoding turns two seconds of a 700 Hz sine at 48 kHz into one
    // file in a shared temporary directory, deleted in TearDownTestSuite.
    static void SetUpTestSuite() {
        Dir_ = new TempDir();
        for (const auto& [Name, Args] : Encodings()) {
            std::vector<std::string> A = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "sine=frequency=700:sample_rate=48000:duration=2"};
            A.insert(A.end(), Args.begin(), Args.end());
            A.push_back(Dir_->file(Name));
            // Made_ can only go from true to false, so one failed encoding marks the whole suite;
            // the tests report it in SetUp.
            Made_ = Made_ && RunForOutput(A, nullptr, TToolStream::Null) == 0;
        }
    }
    static void TearDownTestSuite() {
        delete Dir_;
        Dir_ = nullptr;
    }
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(EnsureAvLoaded(&Msg)) << Msg;
        // The tool is checked before Made_, so a machine without ffmpeg reports the missing tool
        // rather than failed streams; under CI a missing tool is a failure.
        if (!ProgramOnPath("ffmpeg")) {
            if (RunningInCi()) FAIL() << "ffmpeg is missing";
            ORV_MISSING((::testing::Message() << "ffmpeg is missing").GetString());
        }
        ASSERT_TRUE(Made_) << "ffmpeg did not make the streams";
    }
    static std::vector<std::pair<std::string, std::vector<std::string>>> Encodings() {
        // ffmpeg's dca encoder is experimental and needs -strict -2; -ar resamples the 48 kHz
        // source for the 44.1 and 32 kHz AC-3 files.
        return {
            {"stereo48.ac3", {"-c:a", "ac3", "-ac", "2", "-b:a", "192k", "-f", "ac3"}},
            {"surround44.ac3", {"-ar", "44100", "-c:a", "ac3", "-ac", "6", "-b:a", "448k", "-f", "ac3"}},
            {"mono32.ac3", {"-ar", "32000", "-c:a", "ac3", "-ac", "1", "-b:a", "96k", "-f", "ac3"}},
            {"stereo768.dts", {"-c:a", "dca", "-strict", "-2", "-ac", "2", "-b:a", "768k", "-f", "dts"}},
            {"surround1536.dts", {"-c:a", "dca", "-strict", "-2", "-ac", "6", "-b:a", "1536k", "-f", "dts"}},
        };
    }
    static std::string File(const std::string& Name) { return Dir_->file(Name); }

    // What the library's parser makes of the whole file: each frame and the context it
    // leaves after that frame.
    struct TLibFrame {
        TBytes Bytes;
        int SampleRate;
        int Channels;
        std::int64_t BitRate;
        int Duration;
    };
    // Each call feeds all remaining input; once it is used up, null input flushes, and the first
    // flush call with no frame ends the loop. The context is read right after each frame so that
    // it describes that frame, and F points into parser memory, hence the copy. A failed
    // allocation yields no frames, which the callers' size checks catch.
    static std::vector<TLibFrame> LibraryFrames(AVCodecID Id, const TBytes& Data) {
        std::vector<TLibFrame> Out;
        AVCodecParserContext* P = AvCodec.av_parser_init(Id);
        TAvCodecContextPtr C(AvCodec.avcodec_alloc_context3(nullptr));
        if (!P || !C) return Out;
        const std::uint8_t* In = Data.data();
        int Left = static_cast<int>(Data.size());
        for (bool Flushed = false; !Flushed;) {
            std::uint8_t* F = nullptr;
            int N = 0;
            const int Used = AvCodec.av_parser_parse2(P, C.get(), &F, &N, Left > 0 ? In : nullptr, Left, AV_NOPTS_VALUE,
                                                      AV_NOPTS_VALUE, 0);
            if (Left == 0 && N == 0) Flushed = true;
            In += Used;
            Left -= Used;
            if (N > 0)
                Out.push_back({TBytes(F, F + N), C->sample_rate, C->ch_layout.nb_channels, C->bit_rate, P->duration});
        }
        AvCodec.av_parser_close(P);
        return Out;
    }

    static TempDir* Dir_;
    static bool Made_;
};

TempDir* AudioStreams::Dir_ = nullptr;
// Starts true so the && in SetUpTestSuite keeps any failure.
bool AudioStreams::Made_ = true;

TBytes ReadParserFixture(const std::string& File) {
    const std::string S = ReadFile(File);
    return TBytes(S.begin(), S.end());
}

TEST_F(AudioStreams, Ac3HeadersDescribeEveryFrameAsTheLibraryParserCutsIt) {
    for (const char* Name : {"stereo48.ac3", "surround44.ac3", "mono32.ac3"}) {
        SCOPED_TRACE(Name);
        const auto Frames = LibraryFrames(AV_CODEC_ID_AC3, ReadParserFixture(File(Name)));
        ASSERT_GT(Frames.size(), 30u);
        for (const TLibFrame& F : Frames) {
            TAudioHeader H;
            ASSERT_TRUE(ParseAc3Header(Span(F.Bytes), H));
            EXPECT_EQ(H.FrameSize, F.Bytes.size());
            EXPECT_EQ(static_cast<int>(H.SampleRate), F.SampleRate);
            EXPECT_EQ(H.Channels, F.Channels);
            // The library reports bit/s and the reader kbit/s, hence the factor 1000; every AC-3
            // frame holds 1536 samples.
            EXPECT_EQ(std::int64_t{H.BitRate} * 1000, F.BitRate);
            EXPECT_EQ(F.Duration, 1536);
        }
    }
}

TEST_F(AudioStreams, DtsParserCutsTheFramesTheLibraryParserCuts) {
    std::mt19937 Rng(3);
    for (const char* Name : {"stereo768.dts", "surround1536.dts"}) {
        SCOPED_TRACE(Name);
        const TBytes Data = ReadParserFixture(File(Name));
        const auto Lib = LibraryFrames(AV_CODEC_ID_DTS, Data);
        ASSERT_GT(Lib.size(), 50u);
        // Whole, in packets of DVD size and in random pieces.
        std::vector<std::vector<std::size_t>> Cuttings = {{}};
        std::vector<std::size_t> Packets, Random;
        for (std::size_t At = 2010; At < Data.size(); At += 2010) Packets.push_back(At);
        for (std::size_t At = 1 + Rng() % 700; At < Data.size(); At += 1 + Rng() % 700) Random.push_back(At);
        Cuttings.push_back(Packets);
        Cuttings.push_back(Random);
        for (const auto& At : Cuttings) {
            const std::vector<TBytes> Ours = FeedChunks(Cut(Data, At));
            ASSERT_EQ(Ours.size(), Lib.size());
            for (std::size_t i = 0; i < Ours.size(); ++i) ASSERT_EQ(Ours[i], Lib[i].Bytes) << "frame " << i;
        }
        for (const TLibFrame& F : Lib) {
            TAudioHeader H;
            ASSERT_TRUE(ParseDtsHeader(Span(F.Bytes), H));
            EXPECT_EQ(static_cast<int>(H.SampleRate), F.SampleRate);
            // BlockValue is the frame's sample count, so it must equal the library parser's
            // per-frame duration.
            EXPECT_EQ(H.BlockValue, F.Duration);
            EXPECT_EQ(H.FrameSize, F.Bytes.size());
        }
    }
}

TEST_F(AudioStreams, DtsParserDescribesTheStreamToTheLibrary) {
    const TBytes Data = ReadParserFixture(File("surround1536.dts"));
    auto Instance = DtsParser().Create();
    TAvCodecContextPtr C(AvCodec.avcodec_alloc_context3(nullptr));
    const std::uint8_t* F = nullptr;
    int N = 0;
    // One call with the whole file must return the first frame and fill the context: rate and
    // channels are checked against ffprobe, bit rate against the 1536k the file was encoded at,
    // and frame_size against 512 samples.
    Instance->Parse(C.get(), &F, &N, Data.data(), static_cast<int>(Data.size()));
    ASSERT_GT(N, 0);
    // ffprobe's view of the same file.
    const TProbeMap Probe = FfProbe(File("surround1536.dts"), false);
    EXPECT_EQ(std::to_string(C->sample_rate), Probe.at("streams.stream.0.sample_rate"));
    EXPECT_EQ(std::to_string(C->ch_layout.nb_channels), Probe.at("streams.stream.0.channels"));
    EXPECT_EQ(C->bit_rate, 1536000);
    EXPECT_EQ(C->frame_size, 512);
}

}  // namespace
