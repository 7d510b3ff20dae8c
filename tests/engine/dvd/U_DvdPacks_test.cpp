/*
 * Unit tests for the DVD pack helpers, checked against hand-worked bytes and numbers: the capacity
 * constants that follow from the mux rate, numbered stream ids, the split of a 27 MHz SCR into
 * base and extension and its six header bytes, 33-bit PES time stamps, PES header sizes under each
 * flag combination, closing a pack to 2048 bytes, and whole packs of each kind. The SCR bytes are
 * compared with ScrBitsByField, a separate field-by-field construction. Most tests write into a
 * TMemoryStream and read the raw bytes back, using Be16 for the big-endian length fields.
 */
#include "engine/dvd/U_DvdPacks.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

using namespace orv;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Written(TMemoryStream& S) { return S.Data(); }

// Independent construction of the 6 SCR bytes: the 48 bits laid out field by
// field as the MPEG-2 pack header defines them.
Bytes ScrBitsByField(std::uint64_t B, unsigned E) {
    // Each Put shifts V left by Bits and ORs in the low Bits of Field. The fields therefore land
    // in order from the most significant end: '01', base bits 32-30, marker, base bits 29-15,
    // marker, base bits 14-0, marker, the 9-bit extension, marker, which is 48 bits in all.
    std::uint64_t V = 0;
    auto Put = [&V](std::uint64_t Field, int Bits) { V = (V << Bits) | (Field & ((1ull << Bits) - 1)); };
    Put(1, 2);  // '01'
    Put(B >> 30, 3);
    Put(1, 1);
    Put(B >> 15, 15);
    Put(1, 1);
    Put(B, 15);
    Put(1, 1);
    Put(E, 9);
    Put(1, 1);
    Bytes Out(6);
    // Bytes are taken big-endian, top byte first, with shifts from 40 down to 0.
    for (int i = 0; i < 6; ++i) Out[i] = static_cast<std::uint8_t>(V >> (40 - 8 * i));
    return Out;
}

// Length fields in the pack and PES headers are big-endian 16-bit values.
int Be16(const std::uint8_t* P) { return (P[0] << 8) | P[1]; }

}  // namespace

// ---------------------------------------------------------------------------
// Constants and identities

TEST(DvdPacksConstants, FollowFromTheMuxRate) {
    // 2048 bytes at a mux rate of 25200 units of 50 bytes/s (1,260,000 bytes/s) take 2048/1260000
    // s, which is 43885.714... ticks of the 27 MHz system clock.
    EXPECT_DOUBLE_EQ(kScrStep, 43885.714285714286);
    // The PES length counts the bytes after its 6-byte start code, id and length field: 2048 - 14
    // - 6 = 2028.
    EXPECT_EQ(kFullPesLength, kPackSize - kPackHeaderSize - 6);
    // Capacities: pack minus pack header, PES header and private sub-header.
    EXPECT_EQ(kCapVideo, 2048 - 14 - 9);
    // The PES header sizes behind these are 9 bare, 14 with a PTS and 19 with PTS and DTS. AC-3
    // adds a 4-byte sub-header, and sub-pictures add a 1-byte sub-stream id.
    EXPECT_EQ(kCapVideoPts, 2048 - 14 - 14);
    EXPECT_EQ(kCapVideoPtsDts, 2048 - 14 - 19);
    EXPECT_EQ(kCapMpegAudio, 2048 - 14 - 14);
    EXPECT_EQ(kCapAc3, 2048 - 14 - 14 - 4);
    EXPECT_EQ(kCapSubpictureFirst, 2048 - 14 - 14 - 1);
    EXPECT_EQ(kCapSubpicture, 2048 - 14 - 9 - 1);
}

// Ids are a base plus the index: 0xC0 for MPEG audio, and 0x80 (AC-3), 0x88 (DTS), 0xA0 (LPCM) and
// 0x20 (sub-picture) for sub-streams. Index 8 for MPEG audio, -1 for AC-3 and 32 for sub-pictures
// throw.
TEST(DvdPacksStreamIds, NumberedIdentitiesAndRange) {
    EXPECT_EQ(MpegAudioStreamId(0), 0xC0);
    EXPECT_EQ(MpegAudioStreamId(7), 0xC7);
    EXPECT_EQ(Ac3SubStreamId(3), 0x83);
    EXPECT_EQ(DtsSubStreamId(1), 0x89);
    EXPECT_EQ(LpcmSubStreamId(2), 0xA2);
    EXPECT_EQ(SubpictureSubStreamId(31), 0x3F);
    EXPECT_THROW(MpegAudioStreamId(8), std::out_of_range);
    EXPECT_THROW(Ac3SubStreamId(-1), std::out_of_range);
    EXPECT_THROW(SubpictureSubStreamId(32), std::out_of_range);
}

// ---------------------------------------------------------------------------
// SCR

TEST(DvdPacksScr, SplitIntoBaseAndExtension) {
    struct {
        double T;
        std::uint64_t Base;
        int Ext;
    } Cases[] = {
        {0.0, 0, 0},
        {299.0, 0, 299},
        {299.5, 0, 299},   // exactly 299.5 stays
        {299.6, 1, 0},     // above 299.5 rounds up into the base
        {599.6, 2, 0},
        {kScrStep, 146, 85},
        {10 * kScrStep, 1462, 257},
        {-10.0, 0, 0},                                      // before the clock starts
        {300.0 * 8589934592.0 + 600.0, 2, 0},               // base wraps at 2^33
        {300.0 * 8589934591.0 + 299.75, 0, 0},              // the carry wraps too
        {std::numeric_limits<double>::infinity(), 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    // The remainder modulo 300 becomes the extension, truncated, but above 299.5 it carries into
    // the base. kScrStep = 146 x 300 + 85.71 gives 146/85, and 10 x kScrStep = 1462 x 300 + 257.14
    // gives 1462/257. Negative, infinite and NaN times give 0/0, and the base wraps at 2^33, so
    // 300 x 2^33 + 600 yields base 2.
    for (const auto& C : Cases) {
        std::uint64_t B;
        int E;
        ScrToBaseExt(C.T, B, E);
        EXPECT_EQ(B, C.Base) << C.T;
        EXPECT_EQ(E, C.Ext) << C.T;
    }
}

TEST(DvdPacksScr, HeaderBytesMatchFieldLayout) {
    const double Values[] = {0.0, 299.5, 599.6, kScrStep, 123456789.0, 27e6 * 3600.0 * 20};
    for (double T : Values) {
        TMPEG2_program_pack P;
        P.SetScr(T);
        std::uint64_t B;
        int E;
        ScrToBaseExt(T, B, E);
        // The expected bytes are rebuilt from the same split, so this checks only the bit layout
        // in bytes 4-9 of the pack header, not the split itself.
        const Bytes Expected = ScrBitsByField(B, static_cast<unsigned>(E));
        EXPECT_EQ(Bytes(P.Header().begin() + 4, P.Header().begin() + 10), Expected) << T;
    }
    // A worked example: SCR 0 is 44 00 04 00 04 01.
    TMPEG2_program_pack P;
    P.SetScr(0);
    EXPECT_EQ(Bytes(P.Header().begin() + 4, P.Header().begin() + 10), (Bytes{0x44, 0, 0x04, 0, 0x04, 0x01}));
}

// ---------------------------------------------------------------------------
// Pack and system header

TEST(DvdPacksProgramPack, HeaderAndSystemHeaderImages) {
    TMPEG2_program_pack P;
    TMemoryStream S;
    // Write returns 14 without the system header and 38 with it, so the system header here is 24
    // bytes.
    EXPECT_EQ(P.Write(S, false), 14);
    EXPECT_EQ(Written(S), (Bytes{0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3,
                                 0xF8}));
    TMemoryStream S2;
    EXPECT_EQ(P.Write(S2, true), 38);
    const Bytes Sys(S2.Data().begin() + 14, S2.Data().end());
    EXPECT_EQ(Sys, (Bytes{0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x00, 0xE1, 0x7F,
                          0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02}));
    // header_length counts the bytes after the length field.
    EXPECT_EQ(Be16(Sys.data() + 4), kSystemHeaderSize - 6);
}

TEST(DvdPacksProgramPack, MuxRateFieldIs25200WithMarkers) {
    TMPEG2_program_pack P;
    const auto& H = P.Header();
    // The three bytes after the SCR hold the 22-bit mux rate followed by two marker bits set to 1.
    const std::uint32_t Field = (H[10] << 16) | (H[11] << 8) | H[12];
    EXPECT_EQ(Field >> 2, 25200u);
    EXPECT_EQ(Field & 3, 3u);
}

TEST(DvdPacksProgramPack, AudioBoundKeepsLowBits) {
    TMPEG2_program_pack P;
    P.SetAudioBound(2);
    // audio_bound sits in the top six bits of system-header byte 9, so 2 shows as 2 << 2 = 0x08
    // and 8 as 0x20.
    EXPECT_EQ(P.SystemHeader()[9], 0x08);
    P.SetAudioBound(8);
    EXPECT_EQ(P.SystemHeader()[9], 0x20);
    P.SetAudioBound(200);  // only 6 bits exist
    // 200 is expected as 0xFC, the six-bit field all ones (63), not 200's low six bits, which
    // would give 0x20. Init returns the byte to 0.
    EXPECT_EQ(P.SystemHeader()[9], 0xFC);
    P.Init();
    EXPECT_EQ(P.SystemHeader()[9], 0x00);
}

// ---------------------------------------------------------------------------
// Time stamps

TEST(DvdPacksTimeStamp, EncodeDecodeAndMarkers) {
    const std::int64_t Values[] = {0, 1, 90000, 0x1FFFFFFFFll, 0x123456789ll};
    for (std::int64_t T : Values) {
        // Prefix nibble 2 marks a PTS-only stamp, and the low bit of bytes 0, 2 and 4 is a marker.
        // Worked: 90000 = 0x15F90 has bits 32-30 zero (0x21), bits 29-15 equal to 2 (00 05) and
        // bits 14-0 equal to 0x5F90 (BF 21).
        const auto B = EncodeTimeStamp(T, 2);
        EXPECT_EQ(B[0] >> 4, 2);
        EXPECT_EQ(B[0] & 1, 1);
        EXPECT_EQ(B[2] & 1, 1);
        EXPECT_EQ(B[4] & 1, 1);
        EXPECT_EQ(DecodeTimeStamp(B.data()), T);
    }
    // Worked example: 90000 = 0x15F90.
    EXPECT_EQ(EncodeTimeStamp(90000, 2), (std::array<std::uint8_t, 5>{0x21, 0x00, 0x05, 0xBF, 0x21}));
}

TEST(DvdPacksTimeStamp, ValuesBeyond33BitsWrapAndAreCounted) {
    TMPEG2_video_pack P(kVideoStreamId);
    P.SetPtsDtsFlags(2);
    // A stamp at or beyond 2^33 is written modulo 2^33 (here 5) and counts once in
    // OutOfRangeStamps. A later in-range value does not lower the count.
    P.SetPts((1ll << 33) + 5);
    EXPECT_EQ(P.OutOfRangeStamps(), 1);
    std::array<std::uint8_t, 32> B{};
    // Build returns 14 for a PTS-only header, and the stamp starts at offset 9.
    ASSERT_EQ(P.Build(B), 14);
    EXPECT_EQ(DecodeTimeStamp(B.data() + 9), 5);
    P.SetPts(1000);
    EXPECT_EQ(P.OutOfRangeStamps(), 1);
}

// ---------------------------------------------------------------------------
// PES headers

TEST(DvdPacksPesHeader, LengthsByFlags) {
    struct {
        const char* Name;
        int Flags;
        bool Ext, Pstd, Three, One;
        int Size, DataLength;
    } Cases[] = {
        {"plain", 0, false, false, false, false, 9, 0},
        {"pts", 2, false, false, false, false, 14, 5},
        {"pts+dts", 3, false, false, false, false, 19, 10},
        {"pts+ext+pstd", 2, true, true, false, false, 17, 8},
        {"pts+ext+pstd+one", 2, true, true, false, true, 18, 9},
        {"pts+dts+ext+pstd", 3, true, true, false, false, 22, 13},
        {"pts+ext only", 2, true, false, false, false, 15, 6},
        {"pts+three", 2, false, false, true, false, 17, 8},
        {"pts+three+one", 2, false, false, true, true, 18, 9},
        {"three ignored with ext", 2, true, true, true, false, 17, 8},
        {"one alone ignored", 2, false, false, false, true, 14, 5},
        {"dts without pts", 1, false, false, false, false, 0, 0},
    };
    // Size = 9 + header data length. PTS and DTS add 5 each, the extension flags byte 1 and the
    // P-STD field 2. Three stuffing bytes add 3 only without the extension, and the single
    // stuffing byte adds 1 only with the extension or the three. DTS without a PTS makes Write
    // emit nothing and return 0.
    for (const auto& C : Cases) {
        TMPEG2_video_pack P(kPrivateStream1Id);
        P.SetPtsDtsFlags(C.Flags);
        P.SetPts(1234);
        P.SetDts(1000);
        P.SetExtension(C.Ext);
        P.SetPstdFlag(C.Pstd);
        P.SetPstdBuffer(kPstdPrivate1);
        P.ThreeStuffing = C.Three;
        P.OneStuffing = C.One;
        TMemoryStream S;
        EXPECT_EQ(P.Write(S), C.Size) << C.Name;
        ASSERT_EQ(S.Size(), C.Size) << C.Name;
        // The rejected DTS-only case has no header bytes to inspect.
        if (C.Size == 0) continue;
        EXPECT_EQ(S.Data()[8], C.DataLength) << C.Name;
        EXPECT_EQ(S.Data()[8] + 9, C.Size) << C.Name;
    }
}

TEST(DvdPacksPesHeader, FieldBytesInWireOrder) {
    TMPEG2_video_pack P(kVideoStreamId);
    P.SetOriginal(true);
    P.SetPtsDtsFlags(3);
    P.SetPts(90000 + 3600);
    P.SetDts(90000);
    P.SetExtension(true);
    P.SetPstdFlag(true);
    P.SetPstdBuffer(kPstdVideo);
    TMemoryStream S;
    ASSERT_EQ(P.Write(S), 22);
    const Bytes& B = S.Data();
    // The length 0x07EC is 2028, the full-pack default, since no length was set. Header data
    // length 13 = PTS 5 + DTS 5 + extension byte 1 + P-STD 2.
    EXPECT_EQ(Bytes(B.begin(), B.begin() + 9), (Bytes{0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0xC1, 13}));
    EXPECT_EQ(B[9] >> 4, 3);   // PTS followed by DTS
    EXPECT_EQ(B[14] >> 4, 1);  // DTS
    EXPECT_EQ(DecodeTimeStamp(&B[9]), 93600);
    EXPECT_EQ(DecodeTimeStamp(&B[14]), 90000);
    // 0x1E is the extension flags byte with the P-STD flag set (0x0E without it, as checked
    // below). The two bytes after it are the buffer field taken from kPstdVideo.
    EXPECT_EQ(B[19], 0x1E);
    EXPECT_EQ(B[20], 0x60);
    EXPECT_EQ(B[21], 0xE8);
}

TEST(DvdPacksPesHeader, PtsAlonePrefixAndResetState) {
    TMPEG2_video_pack P(kPrivateStream1Id);
    P.SetPtsDtsFlags(2);
    P.SetPts(7);
    P.SetExtension(true);
    P.SetPstdFlag(true);
    P.SetPacketLength(100);
    // Reset drops the time stamps, the extension, the P-STD flag and the packet length of 100,
    // giving a bare 9-byte header with length 2028. It keeps stream id 0xBD.
    P.Reset();
    TMemoryStream S;
    ASSERT_EQ(P.Write(S), 9);
    EXPECT_EQ(S.Data(), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x80, 0x00, 0x00}));

    P.SetPtsDtsFlags(2);
    P.SetPts(7);
    P.SetStreamId(MpegAudioStreamId(2));
    // A stream id set before Reset survives it, while the PTS flags and value must be set again
    // afterwards.
    P.Reset();
    P.SetPtsDtsFlags(2);
    P.SetPts(7);
    TMemoryStream S2;
    ASSERT_EQ(P.Write(S2), 14);
    EXPECT_EQ(S2.Data()[3], 0xC2);
    EXPECT_EQ(S2.Data()[7], 0x80);
    EXPECT_EQ(S2.Data()[9] >> 4, 2);
    // Extension without P-STD: flags byte 0x0E and no buffer field.
    P.SetExtension(true);
    TMemoryStream S3;
    ASSERT_EQ(P.Write(S3), 15);
    // Byte 7 gains the extension bit (0x80 becomes 0x81), and the header grows by one byte: the
    // flags byte at offset 14.
    EXPECT_EQ(S3.Data()[7], 0x81);
    EXPECT_EQ(S3.Data()[14], 0x0E);
}

TEST(DvdPacksPesHeader, InvalidLengthIsRejected) {
    TMPEG2_video_pack P(kVideoStreamId);
    // The length field is 16 bits wide, so values below 0 or above 65535 throw.
    EXPECT_THROW(P.SetPacketLength(-1), std::invalid_argument);
    EXPECT_THROW(P.SetPacketLength(70000), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Closing packs

namespace {

// A pack with header and an open PES packet (no time stamps), Payload bytes of 0x11.
TMemoryStream OpenPack(int Payload, std::int64_t& Start) {
    TMemoryStream S;
    // Five leading bytes check that ClosePack measures from Start, not from the start of the
    // stream, and leaves earlier bytes untouched.
    const std::uint8_t Before[5] = {1, 2, 3, 4, 5};  // the pack does not begin at 0
    S.WriteBuffer(Before, 5);
    Start = S.Position();
    TMPEG2_program_pack Pack;
    Pack.Write(S, false);
    TMPEG2_video_pack Pes(kVideoStreamId);
    Pes.SetOriginal(true);
    Pes.Write(S);
    // The callers pass kCapVideo - Left as Payload, so exactly Left bytes of the sector stay
    // unwritten.
    Bytes Data(Payload, 0x11);
    if (Payload) S.WriteBuffer(Data.data(), Payload);
    return S;
}

}  // namespace

TEST(DvdPacksClosePack, PaddingPacketOrFillBytes) {
    struct {
        int Left;
        bool Padding;
    } Cases[] = {{0, false}, {1, false}, {13, false}, {14, true}, {15, true}, {2025, true}};
    for (const auto& C : Cases) {
        std::int64_t Start;
        // With Left of 0, 1 or 13 the rest is filled with 0xFF. With 14, 15 or 2025 a padding
        // packet (00 00 01 BE, length Left - 6, then 0xFF) fills it. In both cases the PES length
        // is patched to 2028 - Left.
        TMemoryStream S = OpenPack(kCapVideo - C.Left, Start);
        ClosePack(S, Start, C.Left);
        ASSERT_EQ(S.Size(), Start + kPackSize) << C.Left;
        EXPECT_EQ(S.Position(), Start + kPackSize) << C.Left;
        const std::uint8_t* P = S.Data().data() + Start;
        // E.g. Left 14 gives a PES length of 2014, and 14 + 6 + 2014 = 2034 = 2048 - 14.
        EXPECT_EQ(Be16(P + 18), 2028 - C.Left) << C.Left;
        // The PES packet ends exactly where the filling begins.
        EXPECT_EQ(14 + 6 + Be16(P + 18), kPackSize - C.Left) << C.Left;
        const std::uint8_t* Tail = P + kPackSize - C.Left;
        if (C.Padding) {
            EXPECT_EQ(Bytes(Tail, Tail + 4), (Bytes{0, 0, 1, 0xBE})) << C.Left;
            EXPECT_EQ(Be16(Tail + 4), C.Left - 6) << C.Left;
            for (int i = 6; i < C.Left; ++i) ASSERT_EQ(Tail[i], 0xFF) << C.Left;
        } else {
            for (int i = 0; i < C.Left; ++i) ASSERT_EQ(Tail[i], 0xFF) << C.Left;
        }
        EXPECT_EQ(Bytes(S.Data().begin(), S.Data().begin() + 5), (Bytes{1, 2, 3, 4, 5}));
    }
}

TEST(DvdPacksClosePack, WorkedExamples) {
    std::int64_t Start;
    TMemoryStream S = OpenPack(kCapVideo - 14, Start);
    ClosePack(S, Start, 14);
    const std::uint8_t* Tail = S.Data().data() + Start + kPackSize - 14;
    // Left 14 gives a padding packet of length 8: its 6 header bytes plus 8 bytes of 0xFF.
    EXPECT_EQ(Bytes(Tail, Tail + 14), (Bytes{0, 0, 1, 0xBE, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(DvdPacksClosePack, ImpossibleRemaindersAreRejected) {
    std::int64_t Start;
    TMemoryStream S = OpenPack(0, Start);
    // Left cannot be negative or exceed 2025, since the pack header and the bare PES header
    // already take 23 bytes. A 5-byte padding packet is shorter than its own 6-byte header.
    EXPECT_THROW(ClosePack(S, Start, -1), std::invalid_argument);
    EXPECT_THROW(ClosePack(S, Start, 2026), std::invalid_argument);
    EXPECT_THROW(WritePaddingPacket(S, 5), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Whole packs of every kind, filled to capacity as the multiplexer fills them

namespace {

// One pack kind: stream id, PES header flags, sub-header size and the payload that should fill the
// sector exactly.
struct TPackShape {
    const char* Name;
    std::uint8_t StreamId;
    int Flags;      // PTS_DTS_flags
    bool Pstd;
    std::uint16_t PstdField;
    bool Three, One;
    int SubHeader;  // 0, 1 (sub-picture) or 4 (AC-3 / DTS)
    int Capacity;   // payload that fills the pack
};

Bytes BuildPack(const TPackShape& K) {
    TMemoryStream S;
    TMPEG2_program_pack Pack;
    // The SCR and stamps are arbitrary, because only sizes and fixed bytes are checked.
    Pack.SetScr(5 * kScrStep);
    Pack.Write(S, false);
    TMPEG2_video_pack Pes(K.StreamId);
    Pes.Reset();
    Pes.SetOriginal(true);
    Pes.SetPtsDtsFlags(K.Flags);
    Pes.SetPts(180000);
    Pes.SetDts(176400);
    Pes.SetExtension(K.Pstd);
    Pes.SetPstdFlag(K.Pstd);
    Pes.SetPstdBuffer(K.PstdField);
    Pes.ThreeStuffing = K.Three;
    Pes.OneStuffing = K.One;
    // No ClosePack follows, so pack header, PES header, sub-header and Capacity bytes of payload
    // must add up to 2048 on their own.
    Pes.Write(S);
    if (K.SubHeader == 1) WriteSubpictureSubHeader(S, 0x21);
    if (K.SubHeader == 4) WriteAudioSubHeader(S, 0x80, 2, 1);
    Bytes Payload(K.Capacity, 0x55);
    S.WriteBuffer(Payload.data(), K.Capacity);
    return S.Data();
}

}  // namespace

TEST(DvdPacksWholePacks, EveryKindFillsExactlyOneSector) {
    // P-STD kinds give up kPstdFieldSize for the extension byte and the buffer field. For DTS with
    // its 4-byte sub-header, 2048 - 14 - 14 - 4 = 2016. Three stuffing bytes or the P-STD field
    // leave 2013, and the single stuffing byte leaves 2012, which holds two 1006-byte frames.
    const TPackShape Shapes[] = {
        {"video", 0xE0, 0, false, 0, false, false, 0, kCapVideo},
        {"video pts", 0xE0, 2, false, 0, false, false, 0, kCapVideoPts},
        {"video pts dts", 0xE0, 3, false, 0, false, false, 0, kCapVideoPtsDts},
        {"video pts dts pstd", 0xE0, 3, true, kPstdVideo, false, false, 0, kCapVideoPtsDts - kPstdFieldSize},
        {"mpeg audio", 0xC1, 2, false, 0, false, false, 0, kCapMpegAudio},
        {"mpeg audio pstd", 0xC1, 2, true, kPstdMpegAudio, false, false, 0, kCapMpegAudio - kPstdFieldSize},
        {"ac3", 0xBD, 2, false, 0, false, false, 4, kCapAc3},
        {"ac3 pstd", 0xBD, 2, true, kPstdPrivate1, false, false, 4, kCapAc3 - kPstdFieldSize},
        {"subpicture first", 0xBD, 2, true, kPstdPrivate1, false, false, 1, kCapSubpictureFirst - kPstdFieldSize},
        {"subpicture first, started", 0xBD, 2, false, 0, false, false, 1, kCapSubpictureFirst},
        {"subpicture later", 0xBD, 0, false, 0, false, false, 1, kCapSubpicture},
        // DTS: three stuffing bytes or the P-STD field, one more with 2 x 1006 bytes.
        {"dts 2x1006", 0xBD, 2, false, 0, true, true, 4, 2012},
        {"dts 2x1006 pstd", 0xBD, 2, true, kPstdPrivate1, true, true, 4, 2012},
        {"dts 2013", 0xBD, 2, false, 0, true, false, 4, 2013},
        {"dts 2013 pstd", 0xBD, 2, true, kPstdPrivate1, true, false, 4, 2013},
    };
    for (const auto& K : Shapes) {
        const Bytes P = BuildPack(K);
        ASSERT_EQ(P.size(), static_cast<std::size_t>(kPackSize)) << K.Name;
        EXPECT_EQ(Bytes(P.begin(), P.begin() + 4), (Bytes{0, 0, 1, 0xBA})) << K.Name;
        EXPECT_EQ(Bytes(P.begin() + 14, P.begin() + 17), (Bytes{0, 0, 1})) << K.Name;
        EXPECT_EQ(P[17], K.StreamId) << K.Name;
        // Filled to capacity, every kind carries the full PES length 2028 and needs no padding.
        EXPECT_EQ(Be16(&P[18]), kFullPesLength) << K.Name;
    }
}

TEST(DvdPacksWholePacks, DtsPairWithoutPstdHasFourStuffingBytes) {
    const Bytes P = BuildPack({"dts", 0xBD, 2, false, 0, true, true, 4, 2012});
    // Pack header 14, PES header up to the PTS 14: stuffing at 28-31, sub-header at 32.
    EXPECT_EQ(Bytes(P.begin() + 28, P.begin() + 32), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(P[22], 9);  // header data length: PTS + four stuffing bytes
    // The sub-header written with 0x80, 2, 1 follows the stuffing directly at offset 32.
    EXPECT_EQ(Bytes(P.begin() + 32, P.begin() + 36), (Bytes{0x80, 2, 0, 1}));
}
