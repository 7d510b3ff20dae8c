// The subtitle colour word: blue in bits 0-7, green 8-15, red 16-23, transparency 24-31
// (0 opaque, 255 fully transparent).
#pragma once

#include <cstdint>

namespace orv {

using TSttColor = std::uint32_t;

constexpr TSttColor SttColor32(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue, std::uint8_t Transparency) {
    return (static_cast<TSttColor>(Transparency) << 24) | (static_cast<TSttColor>(Red) << 16) |
           (static_cast<TSttColor>(Green) << 8) | Blue;
}

// Renderer colour to palette colour: both use the layout above.
constexpr TSttColor SttColorToDVD(TSttColor Color) { return Color; }

constexpr std::uint8_t SttRed(TSttColor C) { return static_cast<std::uint8_t>(C >> 16); }
constexpr std::uint8_t SttGreen(TSttColor C) { return static_cast<std::uint8_t>(C >> 8); }
constexpr std::uint8_t SttBlue(TSttColor C) { return static_cast<std::uint8_t>(C); }
constexpr std::uint8_t SttTransparency(TSttColor C) { return static_cast<std::uint8_t>(C >> 24); }

}  // namespace orv
