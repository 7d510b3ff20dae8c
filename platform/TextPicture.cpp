/*
 * Implements the clipped 8-bit picture. Its pixels are one vector of width × height bytes stored
 * row after row, and each writing operation limits its range to the picture before touching
 * memory. Resize collapses any zero dimension to 0 × 0. FillRect and OrFrom compute their bounds
 * in 64 bits and then walk rows through Row. Picture8TableColor is a fixed lookup.
 */
#include "platform/TextPicture.h"

#include <algorithm>

namespace orv {

TPicture8::TPicture8(int Width, int Height) { Resize(Width, Height); }

void TPicture8::Resize(int Width, int Height, std::uint8_t Value) {
    width_ = std::max(Width, 0);
    height_ = std::max(Height, 0);
    // A request such as 5 × 0 becomes 0 × 0, so Width and Height agree with the empty pixel
    // vector.
    if (width_ == 0 || height_ == 0) width_ = height_ = 0;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Value);
}

void TPicture8::Fill(std::uint8_t Value) { std::fill(pixels_.begin(), pixels_.end(), Value); }

void TPicture8::FillRect(int X, int Y, int W, int H, std::uint8_t Value) {
    // In 64 bits: X + W may exceed the int range for extreme inputs.
    const long long x0 = std::max<long long>(X, 0);
    const long long y0 = std::max<long long>(Y, 0);
    // Example: X = -3, W = 10, width 5 gives x0 = 0 and x1 = min(7, 5) = 5.
    const long long x1 = std::min<long long>(static_cast<long long>(X) + W, width_);
    const long long y1 = std::min<long long>(static_cast<long long>(Y) + H, height_);
    // Negative or zero W or H, and rectangles wholly outside, end here without writing.
    if (x0 >= x1 || y0 >= y1) return;
    for (long long y = y0; y < y1; ++y)
        std::fill(Row(static_cast<int>(y)) + x0, Row(static_cast<int>(y)) + x1, Value);
}

void TPicture8::OrFrom(const TPicture8& Source, int DX, int DY) {
    // The first source column whose destination is not negative. For example, DX = -2 starts at
    // source column 2.
    const long long sx0 = std::max<long long>(0, -static_cast<long long>(DX));
    const long long sy0 = std::max<long long>(0, -static_cast<long long>(DY));
    // Example: destination width 10, DX = 7, source width 5 gives sx1 = min(5, 3) = 3, so source
    // columns 0 to 2 land on 7 to 9.
    const long long sx1 = std::min<long long>(Source.width_, static_cast<long long>(width_) - DX);
    const long long sy1 = std::min<long long>(Source.height_, static_cast<long long>(height_) - DY);
    for (long long sy = sy0; sy < sy1; ++sy) {
        const std::uint8_t* s = Source.Row(static_cast<int>(sy));
        std::uint8_t* d = Row(static_cast<int>(sy + DY));
        // OR combines the classes already present instead of replacing them.
        for (long long sx = sx0; sx < sx1; ++sx) d[sx + DX] |= s[sx];
    }
}

std::uint32_t Picture8TableColor(std::uint8_t Index) {
    switch (Index) {
        case 0: return 0xFF000000u;
        case 1: return 0xFFFF0000u;
        case 2: return 0xFF00FF00u;
        case 3: return 0xFF0000FFu;
        default: return 0xFFFFFFFFu;
    }
}

}  // namespace orv
