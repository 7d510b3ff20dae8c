// The 32-bit drawing surface the encoder hands to its owner for every picture, and
// the picture a still is made from: ARGB words 0xAARRGGBB, rows top to bottom, each
// row Width() words long with no gap between rows.
//
// The encoder uses only SetSize, Width, Height, Bits and Clear, so the engine's
// general ARGB bitmap can take this type's place.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

class TEncoderBitmap {
public:
    TEncoderBitmap() = default;
    TEncoderBitmap(int Width, int Height) { SetSize(Width, Height); }

    // New size; the pixels become 0 (transparent black). Negative sizes count as 0.
    void SetSize(int Width, int Height);
    int Width() const { return Width_; }
    int Height() const { return Height_; }
    bool Empty() const { return Width_ <= 0 || Height_ <= 0; }

    // Width() x Height() words; nullptr when empty.
    std::uint32_t* Bits() { return Pixels_.empty() ? nullptr : Pixels_.data(); }
    const std::uint32_t* Bits() const { return Pixels_.empty() ? nullptr : Pixels_.data(); }
    std::uint32_t Pixel(int X, int Y) const { return Pixels_[static_cast<std::size_t>(Y) * Width_ + X]; }
    void SetPixel(int X, int Y, std::uint32_t Color) { Pixels_[static_cast<std::size_t>(Y) * Width_ + X] = Color; }

    void Clear(std::uint32_t Color);

private:
    int Width_ = 0;
    int Height_ = 0;
    std::vector<std::uint32_t> Pixels_;
};

// The type the encoder draws into.
using TDrawBitmap = TEncoderBitmap;

}  // namespace orv
