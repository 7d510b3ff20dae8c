/*
 * Builds the fixed-size pieces of a DVD program stream: pack headers with their system clock
 * reference, the system header, PES headers, private-stream sub-headers and padding.
 * TMPEG2_program_pack keeps two byte images; Init resets both, and SetScr and SetAudioBound patch
 * fields in place before Write copies them out. TMPEG2_video_pack holds PES header fields set one
 * by one, and Build assembles them into bytes, including time stamps from EncodeTimeStamp.
 * ClosePack runs after a pack's payload is written: it seeks back to patch the PES length, then
 * pads the rest of the 2048-byte sector.
 */
#include "engine/dvd/U_DvdPacks.h"

#include <cmath>
#include <stdexcept>

#include "engine/base/U_Format.h"

namespace orv {

namespace {

// Low 33 bits; both the SCR base and PTS/DTS values are reduced with it.
constexpr std::uint64_t kStampMask = (std::uint64_t{1} << 33) - 1;

// Pack header as Init leaves it: start code, SCR 0 (with markers), mux rate, F8.
constexpr std::array<std::uint8_t, kPackHeaderSize> kPackHeaderImage = {
    0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};

constexpr std::array<std::uint8_t, kSystemHeaderSize> kSystemHeaderImage = {
    0x00, 0x00, 0x01, 0xBB, 0x00, 0x12,  // start code, header_length 18
    0x80, 0xC4, 0xE1,                    // rate_bound 25200 with markers
    0x00,                                // audio_bound 0, fixed 0, CSPS 0
    0xE1,                                // audio lock, video lock, marker, video_bound 1
    0x7F,                                // packet rate restriction 0, reserved
    0xB9, 0xE0, 0xE8,                    // all video: scale 1, 232 x 1024
    0xB8, 0xC0, 0x20,                    // all MPEG audio: scale 0, 32 x 128
    0xBD, 0xE0, 0x3A,                    // private stream 1: scale 1, 58 x 1024
    0xBF, 0xE0, 0x02};                   // private stream 2: scale 1, 2 x 1024

// Maps stream number N to Base + N, for example MpegAudioStreamId(3) gives 0xC3. Any N outside
// 0..Count-1 throws std::out_of_range, with the valid range in the message.
std::uint8_t NumberedId(int Base, int N, int Count, const char* What) {
    if (N < 0 || N >= Count)
        throw std::out_of_range(Format("%s stream number %d out of range 0-%d", {What, N, Count - 1}));
    return static_cast<std::uint8_t>(Base + N);
}

}  // namespace

std::uint8_t MpegAudioStreamId(int N) { return NumberedId(0xC0, N, 8, "MPEG audio"); }
std::uint8_t Ac3SubStreamId(int N) { return NumberedId(0x80, N, 8, "AC-3"); }
std::uint8_t DtsSubStreamId(int N) { return NumberedId(0x88, N, 8, "DTS"); }
std::uint8_t LpcmSubStreamId(int N) { return NumberedId(0xA0, N, 8, "LPCM"); }
std::uint8_t SubpictureSubStreamId(int N) { return NumberedId(0x20, N, 32, "Sub-picture"); }

void ScrToBaseExt(double Scr, std::uint64_t& Base, int& Ext) {
    if (!(Scr > 0) || !std::isfinite(Scr)) Scr = 0;  // also catches NaN
    // Q is the 90 kHz base and the remainder times 300 is the extension. For one pack step (about
    // 43885.714): Whole = 146, Frac is about 85.714, so Base 146 and Ext 85.
    const double Q = Scr / 300.0;
    const double Whole = std::trunc(Q);
    const double Frac = (Q - Whole) * 300.0;
    // Only the low 33 bits of the base are written; fmod keeps the cast defined.
    std::uint64_t B = static_cast<std::uint64_t>(std::fmod(Whole, 8589934592.0));
    int E = static_cast<int>(std::trunc(Frac));
    // A remainder that rounding left just under 300 is carried into the base. For example, Scr
    // 599.8 gives Frac 299.8, so the result is Base 2, Ext 0 rather than Base 1, Ext 299.
    if (E >= 299 && Frac > 299.5) {
        E = 0;
        ++B;
    }
    // The carry can push B to 2^33; the mask wraps it to 0.
    Base = B & kStampMask;
    Ext = E;
}

// ---------------------------------------------------------------------------
// TMPEG2_program_pack

void TMPEG2_program_pack::Init() {
    Header_ = kPackHeaderImage;
    System_ = kSystemHeaderImage;
}

void TMPEG2_program_pack::SetScr(double Scr27) {
    std::uint64_t B;
    int E;
    ScrToBaseExt(Scr27, B, E);
    // Spreads the 33-bit base over bytes 4-8 and the 9-bit extension over bytes 8-9. Each byte
    // keeps the constant marker bits of Init's image, so other header bytes need not be touched.
    Header_[4] = static_cast<std::uint8_t>(0x44 | (((B >> 30) & 7) << 3) | ((B >> 28) & 3));
    Header_[5] = static_cast<std::uint8_t>((B >> 20) & 0xFF);
    Header_[6] = static_cast<std::uint8_t>((((B >> 15) & 0x1F) << 3) | 0x04 | ((B >> 13) & 3));
    Header_[7] = static_cast<std::uint8_t>((B >> 5) & 0xFF);
    Header_[8] = static_cast<std::uint8_t>(((B & 0x1F) << 3) | 0x04 | ((E >> 7) & 3));
    Header_[9] = static_cast<std::uint8_t>(((E & 0x7F) << 1) | 1);
}

void TMPEG2_program_pack::SetAudioBound(int Count) {
    if (Count < 0) Count = 0;
    if (Count > 63) Count = 63;
    // Count goes into bits 7-2 of byte 9 and the two low flag bits are kept. For example, Count 2
    // with the initial byte 0x00 gives 0x08.
    System_[9] = static_cast<std::uint8_t>((Count << 2) | (System_[9] & 3));
}

std::int64_t TMPEG2_program_pack::Write(TStream& S, bool WithSystemHeader) const {
    S.WriteBuffer(Header_.data(), kPackHeaderSize);
    if (!WithSystemHeader) return kPackHeaderSize;
    S.WriteBuffer(System_.data(), kSystemHeaderSize);
    return kPackHeaderSize + kSystemHeaderSize;
}

// ---------------------------------------------------------------------------
// Time stamps

std::array<std::uint8_t, 5> EncodeTimeStamp(std::int64_t T, int Prefix) {
    // Negative or oversized values wrap modulo 2^33, for example -1 becomes 2^33 - 1.
    const std::uint64_t V = static_cast<std::uint64_t>(T) & kStampMask;
    // Prefix in the high nibble, then bits 32-30, 29-15 and 14-0 of V, each group followed by a
    // marker bit 1.
    return {static_cast<std::uint8_t>(((Prefix & 0x0F) << 4) | (((V >> 30) & 7) << 1) | 1),
            static_cast<std::uint8_t>((V >> 22) & 0xFF),
            static_cast<std::uint8_t>((((V >> 15) & 0x7F) << 1) | 1),
            static_cast<std::uint8_t>((V >> 7) & 0xFF),
            static_cast<std::uint8_t>(((V & 0x7F) << 1) | 1)};
}

// Reads five bytes at B. The result always lies in 0..2^33-1.
std::int64_t DecodeTimeStamp(const std::uint8_t* B) {
    const std::uint64_t V = (std::uint64_t{(B[0] >> 1) & 7u} << 30) | (std::uint64_t{B[1]} << 22) |
                            (std::uint64_t{(B[2] >> 1) & 0x7Fu} << 15) | (std::uint64_t{B[3]} << 7) |
                            ((B[4] >> 1) & 0x7Fu);
    return static_cast<std::int64_t>(V);
}

// ---------------------------------------------------------------------------
// TMPEG2_video_pack

void TMPEG2_video_pack::Reset() {
    Length_ = kFullPesLength;
    Flags1_ = 0x80;
    PtsDtsFlags_ = 0;
    Extension_ = false;
    ExtFlags_ = 0x0E;
    Pstd_ = 0;
}

void TMPEG2_video_pack::SetPacketLength(int Value) {
    if (Value < 0 || Value > 0xFFFF)
        throw std::invalid_argument(Format("PES packet length %d out of range", {Value}));
    Length_ = Value;
}

void TMPEG2_video_pack::SetOriginal(bool Flag) {
    // Forces bit 7, clears bit 6, keeps bits 5-1 and puts Flag in bit 0.
    Flags1_ = static_cast<std::uint8_t>(0x80 | (Flags1_ & 0x3E) | (Flag ? 1 : 0));
}

// Only the two low bits are kept, so 5 acts as 1 and makes Build emit nothing.
void TMPEG2_video_pack::SetPtsDtsFlags(int Flags) { PtsDtsFlags_ = Flags & 3; }

void TMPEG2_video_pack::SetPts(std::int64_t Value) {
    // Stamps out of range are counted but still encoded, modulo 2^33.
    if (Value < 0 || static_cast<std::uint64_t>(Value) > kStampMask) ++OutOfRange_;
    Pts_ = EncodeTimeStamp(Value, 2);
}

void TMPEG2_video_pack::SetDts(std::int64_t Value) {
    if (Value < 0 || static_cast<std::uint64_t>(Value) > kStampMask) ++OutOfRange_;
    Dts_ = EncodeTimeStamp(Value, 1);
}

void TMPEG2_video_pack::SetExtension(bool Flag) { Extension_ = Flag; }

void TMPEG2_video_pack::SetPstdFlag(bool Flag) {
    // Bit 4 of the extension flags tells Build to append the two Pstd_ bytes.
    ExtFlags_ = static_cast<std::uint8_t>(Flag ? (ExtFlags_ | 0x10) : (ExtFlags_ & ~0x10));
}

void TMPEG2_video_pack::SetPstdBuffer(std::uint16_t Field) { Pstd_ = Field; }

int TMPEG2_video_pack::Build(std::array<std::uint8_t, 32>& B) const {
    // Flags 01 yield no header and leave B untouched.
    if (PtsDtsFlags_ == 1) return 0;
    B[0] = 0x00;
    B[1] = 0x00;
    B[2] = 0x01;
    B[3] = StreamId_;
    B[4] = static_cast<std::uint8_t>(Length_ >> 8);
    B[5] = static_cast<std::uint8_t>(Length_ & 0xFF);
    B[6] = Flags1_;
    B[7] = static_cast<std::uint8_t>((PtsDtsFlags_ << 6) | (Extension_ ? 1 : 0));
    // Bytes 0-8 are fixed; optional fields start at 9, and byte 8 is filled in last.
    int N = 9;
    if (PtsDtsFlags_ >= 2) {
        for (int i = 0; i < 5; ++i) B[N++] = Pts_[i];
        // Prefix nibble 0010 with a PTS alone, 0011 when a DTS follows.
        B[9] = static_cast<std::uint8_t>((B[9] & 0x0F) | (PtsDtsFlags_ == 3 ? 0x30 : 0x20));
        if (PtsDtsFlags_ == 3)
            for (int i = 0; i < 5; ++i) B[N++] = Dts_[i];
    }
    if (Extension_) {
        B[N++] = ExtFlags_;
        if (ExtFlags_ & 0x10) {
            B[N++] = static_cast<std::uint8_t>(Pstd_ >> 8);
            B[N++] = static_cast<std::uint8_t>(Pstd_ & 0xFF);
        }
    } else if (ThreeStuffing) {
        for (int i = 0; i < 3; ++i) B[N++] = 0xFF;
    }
    // OneStuffing adds a byte only after the extension or the three stuffing bytes.
    if ((Extension_ || ThreeStuffing) && OneStuffing) B[N++] = 0xFF;
    // header_data_length counts the bytes after byte 8. For PTS only: N = 14 and B[8] = 5. For
    // PTS, DTS and extension with P-STD: N = 22 and B[8] = 13. The largest N is 23, within 32.
    B[8] = static_cast<std::uint8_t>(N - 9);
    return N;
}

int TMPEG2_video_pack::Write(TStream& S) {
    // Zeroed so that a return of 0 leaves nothing stale.
    std::array<std::uint8_t, 32> B{};
    const int N = Build(B);
    if (N > 0) S.WriteBuffer(B.data(), N);
    return N;
}

// ---------------------------------------------------------------------------
// Sub-headers, padding, closing

void WriteSubpictureSubHeader(TStream& S, std::uint8_t SubStreamId) { S.WriteBuffer(&SubStreamId, 1); }

void WriteAudioSubHeader(TStream& S, std::uint8_t SubStreamId, int FrameCount, int FirstAccessUnit) {
    // FrameCount keeps its low 8 bits; FirstAccessUnit is written big-endian from its low 16 bits.
    const std::uint8_t B[4] = {SubStreamId, static_cast<std::uint8_t>(FrameCount),
                               static_cast<std::uint8_t>((FirstAccessUnit >> 8) & 0xFF),
                               static_cast<std::uint8_t>(FirstAccessUnit & 0xFF)};
    S.WriteBuffer(B, 4);
}

void WritePaddingPacket(TStream& S, int Total) {
    // Total must cover the 6-byte head and fit one pack.
    if (Total < 6 || Total > kPackSize)
        throw std::invalid_argument(Format("Padding packet of %d bytes cannot be built", {Total}));
    std::array<std::uint8_t, kPackSize> B;
    // Every byte after the head stays FF. For example, Total 20 gives a length field of 14
    // followed by 14 FF bytes.
    B.fill(0xFF);
    const int Len = Total - 6;
    B[0] = 0x00;
    B[1] = 0x00;
    B[2] = 0x01;
    B[3] = kPaddingStreamId;
    B[4] = static_cast<std::uint8_t>(Len >> 8);
    B[5] = static_cast<std::uint8_t>(Len & 0xFF);
    S.WriteBuffer(B.data(), Total);
}

void ClosePack(TStream& Image, std::int64_t PackStart, int Left) {
    // 2048 - 14 - 9 = 2025: at most a pack holding only the 9-byte PES header start.
    constexpr int kMaxLeft = kPackSize - kPackHeaderSize - 9;
    if (Left < 0 || Left > kMaxLeft)
        throw std::invalid_argument(Format("Cannot close a pack with %d bytes left", {Left}));
    // Nothing is patched or moved when the pack is already full.
    if (Left == 0) return;
    // For example, Left 100 gives PES length 1928.
    const int Len = kFullPesLength - Left;
    const std::uint8_t L[2] = {static_cast<std::uint8_t>(Len >> 8), static_cast<std::uint8_t>(Len & 0xFF)};
    // Bytes 18-19 are the length field of the PES packet that starts right after the 14-byte pack
    // header.
    Image.Seek(PackStart + 18, soBeginning);
    Image.WriteBuffer(L, 2);
    // Seeks to the first unwritten byte; both branches then write exactly Left bytes, ending at
    // PackStart + 2048.
    Image.Seek(PackStart + kPackSize - Left, soBeginning);
    // Fewer than 14 bytes left become plain FF stuffing instead of a padding packet.
    if (Left >= 14) {
        WritePaddingPacket(Image, Left);
    } else {
        std::array<std::uint8_t, 14> Ff;
        Ff.fill(0xFF);
        Image.WriteBuffer(Ff.data(), Left);
    }
}

}  // namespace orv
