// An 8-bit picture of pixel classes, row 0 at the top, as the text engine draws into it.
// Every operation clips to the picture: nothing is ever written outside it.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

class TPicture8 {
public:
    TPicture8() = default;
    TPicture8(int Width, int Height);

    // New size (negative sizes count as 0); every pixel becomes Value.
    void Resize(int Width, int Height, std::uint8_t Value = 0);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    std::uint8_t* Bits() { return pixels_.data(); }
    const std::uint8_t* Bits() const { return pixels_.data(); }
    std::uint8_t* Row(int Y) { return pixels_.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(width_); }
    const std::uint8_t* Row(int Y) const {
        return pixels_.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(width_);
    }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

    bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < width_ && Y < height_; }
    // 0 outside the picture.
    std::uint8_t Pixel(int X, int Y) const { return Contains(X, Y) ? Row(Y)[X] : 0; }
    // Ignored outside the picture.
    void SetPixel(int X, int Y, std::uint8_t Value) {
        if (Contains(X, Y)) Row(Y)[X] = Value;
    }
    void Fill(std::uint8_t Value);
    // The part of the rectangle inside the picture is set to Value.
    void FillRect(int X, int Y, int W, int H, std::uint8_t Value);
    // Source pixel (x, y) is OR-ed into (x + DX, y + DY) where that lies inside this picture.
    void OrFrom(const TPicture8& Source, int DX, int DY);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

// The colour table of the 8-bit subtitle picture as 0xAARRGGBB: 0 black, 1 pure red,
// 2 pure green, 3 pure blue, every other entry white; all opaque.
std::uint32_t Picture8TableColor(std::uint8_t Index);

}  // namespace orv
