/*
 * Reads stream parameters from the first bytes of AC-3 sync frames, DTS core frames and DVD LPCM
 * packet headers through small lookup tables, and finds DTS sync words in a buffer. Each reader
 * checks length and sync bytes first, fills a local header and copies it to the caller only on
 * success, so a refused header leaves the caller's untouched. The LPCM readers share the
 * quantisation table, from which the bit rate is derived.
 */
#include "engine/ffmpeg/U_Parser.h"

namespace orv {

namespace {

// A/52 bit rates in kbit/s, by frame-size code div 2.
constexpr std::array<std::uint16_t, 19> Ac3BitRates = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                                       192, 224, 256, 320, 384, 448, 512, 576, 640};
// A/52 frame sizes in 16-bit words, by frame-size code div 2, for 44.1 kHz (an odd
// code adds one word of padding); 48 kHz frames take 2 words and 32 kHz frames 3 words
// per kbit/s.
constexpr std::array<std::uint16_t, 19> Ac3Words44 = {69,  87,  104, 121, 139, 174, 208, 243,  278, 348,
                                                      417, 487, 557, 696, 835, 975, 1114, 1253, 1393};
// Channels by acmod (the 1+1 dual-mono mode counts two).
constexpr std::array<std::uint16_t, 8> Ac3Channels = {2, 1, 2, 3, 3, 4, 4, 5};

// Indexed by the 4-bit sample-rate field; 0 marks codes with no rate.
constexpr std::array<std::uint32_t, 16> DtsSampleRates = {0,     8000, 16000, 32000, 0, 0,     11025, 22050,
                                                          44100, 0,    0,     12000, 24000, 48000, 0, 0};
// Indexed by channel arrangement codes below 16; higher codes count no channels.
constexpr std::array<std::uint16_t, 16> DtsChannels = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};

// Indexed by bits 5..4 of the second header byte.
constexpr std::array<std::uint32_t, 4> LpcmSampleRates = {48000, 96000, 192000, 44100};
constexpr std::array<int, 4> LpcmBits = {16, 20, 24, 32};

}  // namespace

bool ParseAc3Header(std::span<const std::uint8_t> B, TAudioHeader& Header) {
    // Zero third and fourth bytes refuse the frame.
    if (B.size() < Ac3HeaderBytes || B[0] != 0x0B || B[1] != 0x77 || (B[2] == 0 && B[3] == 0)) return false;
    TAudioHeader H;
    const int Fscod = B[4] >> 6;
    const int Frmsizecod = B[4] & 0x3F;
    static constexpr std::array<std::uint32_t, 4> Rates = {48000, 44100, 32000, 0};
    H.SampleRate = Rates[static_cast<std::size_t>(Fscod)];
    // Codes 38 and above leave bit rate and frame size at 0, as does fscod 3 for the size.
    if (Frmsizecod < 38) {
        const auto Index = static_cast<std::size_t>(Frmsizecod / 2);
        H.BitRate = Ac3BitRates[Index];
        switch (Fscod) {
            // Two bytes per word: code 16 at 48 kHz is 128 kbit/s, so 2 * 2 * 128 = 512 bytes.
            case 0: H.FrameSize = static_cast<std::uint16_t>(2 * 2 * H.BitRate); break;
            // At 44.1 kHz code 17 gives 2 * (278 + 1) = 558 bytes.
            case 1: H.FrameSize = static_cast<std::uint16_t>(2 * (Ac3Words44[Index] + (Frmsizecod & 1))); break;
            case 2: H.FrameSize = static_cast<std::uint16_t>(2 * 3 * H.BitRate); break;
            default: H.FrameSize = 0; break;
        }
    }
    const int Acmod = B[6] >> 5;
    // The LFE flag follows the optional mix-level and surround-mode fields.
    int Bit = 3;
    // Bit counts from the start of byte 6 past the 3-bit acmod; e.g. acmod 7 gives Bit 7, mask
    // 0x01 of byte 6, and acmod 2 gives Bit 5, mask 0x04.
    if ((Acmod & 1) && Acmod != 1) Bit += 2;
    if (Acmod & 4) Bit += 2;
    if (Acmod == 2) Bit += 2;
    const int Byte = 6 + Bit / 8;
    const bool Lfe = (B[static_cast<std::size_t>(Byte)] & (0x80 >> (Bit % 8))) != 0;
    H.Channels = static_cast<std::uint16_t>(Ac3Channels[static_cast<std::size_t>(Acmod)] + (Lfe ? 1 : 0));
    // Channels times 1536 samples of 2 bytes; 6 channels give 18432.
    H.BlockValue = static_cast<std::uint16_t>(H.Channels * 3072);
    Header = H;
    return true;
}

bool ParseDtsHeader(std::span<const std::uint8_t> B, TAudioHeader& Header) {
    if (B.size() < DtsHeaderBytes || B[0] != 0x7F || B[1] != 0xFE || B[2] != 0x80 || B[3] != 0x01) return false;
    TAudioHeader H;
    H.SampleRate = DtsSampleRates[static_cast<std::size_t>((B[8] >> 2) & 0x0F)];
    // The 5-bit rate code spans bytes 8 and 9; only codes 15 and 24 give a rate, others 0.
    const int Rate = (B[8] & 3) * 8 + B[9] / 32;
    H.BitRate = Rate == 15 ? 768 : Rate == 24 ? 1536 : 0;
    // The 14-bit size field spans bytes 5 to 7; the frame takes that value plus one bytes.
    const int FSize = (B[5] & 3) * 4096 + B[6] * 16 + B[7] / 16;
    H.FrameSize = static_cast<std::uint16_t>(FSize + 1);
    const int Amode = (B[7] & 15) * 4 + B[8] / 64;
    const bool Lfe = ((B[10] / 2) & 3) != 0;
    H.Channels = static_cast<std::uint16_t>((Amode < 16 ? DtsChannels[static_cast<std::size_t>(Amode)] : 0) + (Lfe ? 1 : 0));
    // Samples per frame: a block count field of 15 gives (15 + 1) * 32 = 512.
    const int Nblks = (B[4] & 1) * 64 + B[5] / 4;
    H.BlockValue = static_cast<std::uint16_t>((Nblks + 1) * 32);
    Header = H;
    return true;
}

int LpcmBitsPerSample(std::span<const std::uint8_t> B) {
    if (B.size() < LpcmHeaderBytes) return 0;
    // The top two bits of the second byte index the bit-depth table.
    return LpcmBits[static_cast<std::size_t>(B[1] >> 6)];
}

bool ParseLpcmHeader(std::span<const std::uint8_t> B, TAudioHeader& Header) {
    if (B.size() < LpcmHeaderBytes) return false;
    TAudioHeader H;
    H.SampleRate = LpcmSampleRates[static_cast<std::size_t>((B[1] >> 4) & 3)];
    // The low three bits hold channels minus one, so 1 to 8.
    H.Channels = static_cast<std::uint16_t>((B[1] & 7) + 1);
    // E.g. 48000 Hz, 16 bits, 2 channels give 1536 kbit/s, so frame size and block value are 32.
    const std::uint64_t Kbits = std::uint64_t{H.SampleRate} * static_cast<std::uint64_t>(LpcmBitsPerSample(B)) *
                                H.Channels / 1000;
    H.BitRate = static_cast<std::uint16_t>(Kbits);
    H.FrameSize = static_cast<std::uint16_t>(H.BitRate / 48);
    H.BlockValue = H.FrameSize;
    Header = H;
    return true;
}

int FindDtsSync(const std::uint8_t* Bytes, int Size) {
    if (!Bytes || Size < 13) return -1;
    for (int i = 0; i + 4 <= Size; ++i)
        if (Bytes[i] == 0x7F && Bytes[i + 1] == 0xFE && Bytes[i + 2] == 0x80 && Bytes[i + 3] == 0x01) return i;
    return Size - 4;
}

}  // namespace orv
