// Program-stream packs of a VOB file: the pack header with its system clock
// reference, the system header of the navigation pack, PES headers of every
// stream kind, private-stream sub-headers and the rule that brings every pack
// to exactly one 2048-byte sector.
#pragma once

#include <array>
#include <cstdint>

#include "engine/base/U_Stream.h"

namespace orv {

// One DVD sector; every pack is exactly this long.
inline constexpr int kPackSize = 2048;
// Program mux rate in units of 50 bytes/s: 1,260,000 bytes/s.
inline constexpr int kMuxRate = 25200;
// SCR advance (27 MHz) from one pack to the next at the mux rate.
inline constexpr double kScrStep = 27e6 * 2048.0 / 1260000.0;
inline constexpr int kPackHeaderSize = 14;
inline constexpr int kSystemHeaderSize = 24;
// PES_packet_length of a packet that fills its pack: 2048 - 14 - 6.
inline constexpr int kFullPesLength = 2028;

// Elementary-stream bytes that fit in one fresh pack. Each is kPstdFieldSize
// smaller in a pack that carries the P-STD field.
inline constexpr int kCapVideo = 2025;
inline constexpr int kCapVideoPts = 2020;
inline constexpr int kCapVideoPtsDts = 2015;
inline constexpr int kCapMpegAudio = 2020;
inline constexpr int kCapAc3 = 2016;
inline constexpr int kCapSubpictureFirst = 2019;
inline constexpr int kCapSubpicture = 2024;
inline constexpr int kPstdFieldSize = 3;

// Stream identities.
inline constexpr std::uint8_t kVideoStreamId = 0xE0;
inline constexpr std::uint8_t kPrivateStream1Id = 0xBD;
inline constexpr std::uint8_t kPaddingStreamId = 0xBE;
inline constexpr std::uint8_t kPrivateStream2Id = 0xBF;
// Audio n is 0-7, sub-picture n 0-31; other numbers throw std::out_of_range.
std::uint8_t MpegAudioStreamId(int N);      // C0+n
std::uint8_t Ac3SubStreamId(int N);         // 80+n
std::uint8_t DtsSubStreamId(int N);         // 88+n
std::uint8_t LpcmSubStreamId(int N);        // A0+n
std::uint8_t SubpictureSubStreamId(int N);  // 20+n

// P-STD buffer fields ('01', scale, 13-bit size).
inline constexpr std::uint16_t kPstdVideo = 0x60E8;
inline constexpr std::uint16_t kPstdMpegAudio = 0x4020;
inline constexpr std::uint16_t kPstdPrivate1 = 0x603A;

// Splits a 27 MHz clock value into the 33-bit base (90 kHz) and the 9-bit
// extension. Negative values count as 0; the base is kept modulo 2^33.
void ScrToBaseExt(double Scr, std::uint64_t& Base, int& Ext);

// Pack header and system header.
class TMPEG2_program_pack {
public:
    TMPEG2_program_pack() { Init(); }

    // Start code, mux rate, stuffing length 0, SCR 0; system header with audio_bound 0.
    void Init();
    void SetScr(double Scr27);
    // audio_bound (6 bits; clamped to 0-63).
    void SetAudioBound(int Count);
    // Writes the pack header and, when asked, the system header: 14 or 38 bytes.
    std::int64_t Write(TStream& S, bool WithSystemHeader) const;

    const std::array<std::uint8_t, kPackHeaderSize>& Header() const { return Header_; }
    const std::array<std::uint8_t, kSystemHeaderSize>& SystemHeader() const { return System_; }

private:
    std::array<std::uint8_t, kPackHeaderSize> Header_{};
    std::array<std::uint8_t, kSystemHeaderSize> System_{};
};

// PES header builder; one instance serves each stream kind.
class TMPEG2_video_pack {
public:
    explicit TMPEG2_video_pack(std::uint8_t StreamId) : StreamId_(StreamId) { Reset(); }

    // The id word used by Reset (E0, BD, or C0+n before each MPEG-audio pack).
    void SetStreamId(std::uint8_t Id) { StreamId_ = Id; }
    std::uint8_t StreamId() const { return StreamId_; }

    // Length 2028, flags byte 0x80, no time stamps, no extension.
    void Reset();
    void SetPacketLength(int Value);
    void SetOriginal(bool Flag);
    // 0 none, 2 PTS, 3 PTS and DTS; 1 makes Write produce nothing.
    void SetPtsDtsFlags(int Flags);
    void SetPts(std::int64_t Value);
    void SetDts(std::int64_t Value);
    void SetExtension(bool Flag);
    void SetPstdFlag(bool Flag);
    void SetPstdBuffer(std::uint16_t Field);

    // Three FF bytes when no extension is present (DTS streams).
    bool ThreeStuffing = false;
    // One further FF byte when the extension or the three-byte stuffing is present.
    bool OneStuffing = false;

    // Builds the header from the flags and writes it; returns its length
    // (0 for PTS_DTS_flags 01).
    int Write(TStream& S);
    // The header bytes Write would emit; returns their count.
    int Build(std::array<std::uint8_t, 32>& Out) const;

    // Time stamps of 2^33 or more (or negative) seen by SetPts/SetDts; they are
    // written modulo 2^33.
    int OutOfRangeStamps() const { return OutOfRange_; }

private:
    std::uint8_t StreamId_;
    int Length_ = kFullPesLength;
    std::uint8_t Flags1_ = 0x80;  // byte 6
    int PtsDtsFlags_ = 0;
    bool Extension_ = false;
    std::uint8_t ExtFlags_ = 0x0E;
    std::uint16_t Pstd_ = 0;
    std::array<std::uint8_t, 5> Pts_{};
    std::array<std::uint8_t, 5> Dts_{};
    int OutOfRange_ = 0;
};

// The 5 bytes of a 33-bit time stamp with a 4-bit prefix (value taken modulo 2^33).
std::array<std::uint8_t, 5> EncodeTimeStamp(std::int64_t T, int Prefix);
// Inverse of EncodeTimeStamp (prefix and markers ignored).
std::int64_t DecodeTimeStamp(const std::uint8_t* B);

// Sub-picture sub-header: the sub-stream id byte.
void WriteSubpictureSubHeader(TStream& S, std::uint8_t SubStreamId);
// AC-3 / DTS sub-header: sub-stream id, frame count, first access unit pointer.
void WriteAudioSubHeader(TStream& S, std::uint8_t SubStreamId, int FrameCount, int FirstAccessUnit);

// Padding packet of Total bytes (at least 6): 00 00 01 BE, length Total - 6, FF bytes.
void WritePaddingPacket(TStream& S, int Total);

// Closes the pack that starts at PackStart in Image, Left bytes of it still
// unwritten: the open PES packet's length (pack bytes 18-19) becomes 2028 - Left,
// and the rest is a padding packet (14 bytes or more left) or bytes FF.
// Leaves the position at the end of the pack. Left must lie in 0..2025 (a pack
// with a PES header at byte 14), else std::invalid_argument.
void ClosePack(TStream& Image, std::int64_t PackStart, int Left);

}  // namespace orv
