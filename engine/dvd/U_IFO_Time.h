// DVD-Video time encoding shared by the IFO tables and the navigation packs:
// four BCD bytes (hours, minutes, seconds, frames), the two top bits of the
// frames byte telling the frame rate (01 = 25, 11 = 30 frames per second).
#pragma once

#include <array>
#include <cstdint>

namespace orv {

// BCD byte of a value: (v mod 10) + 16 * (v div 10), kept to 8 bits.
inline std::uint8_t BcdByte(std::uint32_t Value) {
    return static_cast<std::uint8_t>((Value % 10) + 16 * (Value / 10));
}

// Plain number of a BCD byte: 10 * high nibble + low nibble.
inline unsigned BcdToInt(std::uint8_t Bcd) { return 10u * (Bcd >> 4) + (Bcd & 0x0Fu); }

// The four time bytes of a frame count at Rate frames per second (25 or 30; any
// other rate is treated as 30). A negative count is written as zero.
inline std::array<std::uint8_t, 4> DvdTimeBytes(std::int64_t Frames, unsigned Rate) {
    const unsigned R = (Rate == 25) ? 25u : 30u;
    if (Frames < 0) Frames = 0;
    const std::int64_t Seconds = Frames / R;
    std::array<std::uint8_t, 4> T{};
    T[0] = BcdByte(static_cast<std::uint32_t>(Seconds / 3600));
    T[1] = BcdByte(static_cast<std::uint32_t>((Seconds / 60) % 60));
    T[2] = BcdByte(static_cast<std::uint32_t>(Seconds % 60));
    const std::uint8_t F = BcdByte(static_cast<std::uint32_t>(Frames % R));
    T[3] = static_cast<std::uint8_t>(R == 25 ? F + 0x40 : F + 0xC0);
    return T;
}

// Writes the four time bytes at Dest.
inline void WriteDvdTime(std::uint8_t* Dest, std::int64_t Frames, unsigned Rate) {
    const auto T = DvdTimeBytes(Frames, Rate);
    for (int i = 0; i < 4; ++i) Dest[i] = T[i];
}

// The time as one 32-bit big-endian word (hours in the top byte).
inline std::uint32_t DvdTimeWord(std::int64_t Frames, unsigned Rate) {
    const auto T = DvdTimeBytes(Frames, Rate);
    return (std::uint32_t{T[0]} << 24) | (std::uint32_t{T[1]} << 16) | (std::uint32_t{T[2]} << 8) | T[3];
}

// Four time bytes read back as a fraction of a day: frames from the low 6 bits of
// the last byte, 25 fps when its bit 7 is clear, else 30.
inline double DvdTimeToDays(const std::uint8_t* T) {
    const double Fps = (T[3] & 0x80) ? 30.0 : 25.0;
    return BcdToInt(T[0]) / 24.0 + BcdToInt(T[1]) / 1440.0 + BcdToInt(T[2]) / 86400.0 +
           BcdToInt(T[3] & 0x3F) / (Fps * 86400.0);
}

}  // namespace orv
