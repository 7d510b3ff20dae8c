// DVD audio headers and the DTS frame parser: readers that take the stream parameters
// from the first bytes of an AC-3 frame, a DTS frame or a DVD LPCM packet header, and
// a parser that cuts a DTS byte stream into whole frames (an own parser of our reader
// layer, used by the DVD title-set demuxer for its DTS streams).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/ffmpeg/U_AvRegistry_Codec.h"

namespace orv {

// What a header reader takes from a header. Each reader says what its frame size and
// block value mean.
struct TAudioHeader {
    std::uint32_t SampleRate = 0;  // Hz
    std::uint16_t BitRate = 0;     // kbit/s
    std::uint16_t FrameSize = 0;   // bytes
    std::uint16_t Channels = 0;
    std::uint16_t BlockValue = 0;
};

// Bytes a reader needs to see.
inline constexpr std::size_t Ac3HeaderBytes = 8;
inline constexpr std::size_t DtsHeaderBytes = 11;
inline constexpr std::size_t LpcmHeaderBytes = 3;

// AC-3 (A/52) sync frame: 0B 77 and a CRC1 that is not zero. Frame size: bytes of the
// frame; block value: bytes of one decoded frame (channels x 1536 16-bit samples).
// False, with Header untouched, when refused or shorter than Ac3HeaderBytes.
bool ParseAc3Header(std::span<const std::uint8_t> Bytes, TAudioHeader& Header);
// DTS core frame: 7F FE 80 01. Frame size: bytes of the frame; block value: samples
// per frame. False, with Header untouched, when refused or shorter than DtsHeaderBytes.
bool ParseDtsHeader(std::span<const std::uint8_t> Bytes, TAudioHeader& Header);
// The 3-byte header of a DVD LPCM packet (emphasis and frame number; quantisation,
// sample rate and channels; dynamic range). Frame size and block value: bit rate / 48.
// False only when fewer than LpcmHeaderBytes are given.
bool ParseLpcmHeader(std::span<const std::uint8_t> Bytes, TAudioHeader& Header);
// Bits per sample of a DVD LPCM header (16, 20, 24 or 32); 0 when too short.
int LpcmBitsPerSample(std::span<const std::uint8_t> Bytes);

// Offset of the first DTS sync word 7F FE 80 01; Size - 4 when none (the last four
// bytes may begin one); -1 when Size is below 13.
int FindDtsSync(const std::uint8_t* Bytes, int Size);

// Cuts a DTS byte stream into whole frames. Each call consumes input and returns at
// most one frame, pointing into the input or into the parser's own buffer (valid until
// the next call). A call with input consumes at least one byte or returns a frame, so
// a caller that feeds the rest again always gets on; no input byte is ever returned twice.
class TDtsFrameParser {
public:
    static constexpr int BufferSize = 16384;
    // Bytes of header the parser needs after a sync word before it trusts it.
    static constexpr int HeaderNeed = 13;

    // The number of input bytes used; Frame and FrameSize receive the frame (nullptr and
    // 0 when none is complete). Size 0 returns what the buffer completes, if anything.
    int Parse(const std::uint8_t** Frame, int* FrameSize, const std::uint8_t* Data, int Size);

    // The last header read (all zero until one was).
    const TAudioHeader& Header() const { return Header_; }
    // True once a header was read since the last Parse call.
    bool HeaderChanged() const { return HeaderRead_; }
    int Held() const { return Held_; }
    // After a frame returned from the buffer: the consumed bytes held beyond it.
    int BytesAfterFrame() const { return AfterFrame_; }

private:
    int ParseBuffered(const std::uint8_t** Frame, int* FrameSize, const std::uint8_t* Data, int Size);
    int ParseDirect(const std::uint8_t** Frame, int* FrameSize, const std::uint8_t* Data, int Size);
    bool ReadHeaderAt(const std::uint8_t* Bytes, int Size);
    // Keeps the bytes from Offset on at the front of the buffer.
    void DropFront(int Offset);
    // Keeps the tail of a buffer too short for a header: from a sync word or a start
    // of one on, else its last three bytes.
    void KeepTail();

    TAudioHeader Header_;
    bool HeaderRead_ = false;
    int Consumed_ = 0;  // bytes of the frame returned from the buffer last time
    int Held_ = 0;
    int AfterFrame_ = 0;
    std::array<std::uint8_t, BufferSize> Buffer_{};
};

// The parser record for the DTS codec (registered in our reader layer).
class TDtsParser : public TOwnParser {
public:
    std::string Name() const override { return "dts"; }
    std::vector<AVCodecID> CodecIds() const override { return {AV_CODEC_ID_DTS}; }
    std::unique_ptr<TOwnParserInstance> Create() const override;
};

// The program's one record; registered once however often this is called.
const TDtsParser& DtsParser();
bool RegisterDtsParser();

}  // namespace orv
