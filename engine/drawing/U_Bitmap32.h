// The 32-bit bitmap the menus and previews draw into: rows of 0xAARRGGBB words (straight,
// not premultiplied alpha) in native byte order, row 0 at the top, rows contiguous and
// Width words apart, so a user interface can show the pixels as they are (QImage's
// Format_ARGB32) without copying.
//
// Drawing: fills and rectangles write their colour as it is; polygons are filled without
// anti-aliasing; drawing one bitmap onto another copies (Opaque) or lays the source over
// the target (Blend) with the source's master alpha; stretching resamples with a nearest,
// draft (box when shrinking) or linear kernel. Everything clips to the bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace orv {

using TColor32 = std::uint32_t;

constexpr TColor32 Color32(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A = 255) {
    return (TColor32{A} << 24) | (TColor32{R} << 16) | (TColor32{G} << 8) | B;
}
constexpr std::uint8_t AlphaOf(TColor32 C) { return static_cast<std::uint8_t>(C >> 24); }
constexpr std::uint8_t RedOf(TColor32 C) { return static_cast<std::uint8_t>(C >> 16); }
constexpr std::uint8_t GreenOf(TColor32 C) { return static_cast<std::uint8_t>(C >> 8); }
constexpr std::uint8_t BlueOf(TColor32 C) { return static_cast<std::uint8_t>(C); }

inline constexpr TColor32 clBlack32 = 0xFF000000u;
inline constexpr TColor32 clWhite32 = 0xFFFFFFFFu;
inline constexpr TColor32 clTransparent32 = 0x00000000u;

// A rectangle from (Left, Top) up to, not including, (Right, Bottom).
struct TRect32 {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect32&) const = default;
};

struct TFloatPoint {
    double X = 0, Y = 0;
};

enum class TDrawMode { Opaque, Blend };
enum class TResampler {
    Nearest,  // the source pixel under each target pixel's centre
    Draft,    // box average when shrinking, linear when enlarging
    Linear,   // tent filter, widened to the shrink factor when shrinking
};

class TBitmap32 {
public:
    TBitmap32() = default;
    TBitmap32(int Width, int Height) { SetSize(Width, Height); }

    // New size (negative counts as 0; a zero side empties the bitmap); every pixel becomes
    // transparent black.
    void SetSize(int Width, int Height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0; }
    TRect32 BoundsRect() const { return {0, 0, width_, height_}; }

    TColor32* Bits() { return pixels_.data(); }
    const TColor32* Bits() const { return pixels_.data(); }
    TColor32* Row(int Y) { return pixels_.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(width_); }
    const TColor32* Row(int Y) const {
        return pixels_.data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(width_);
    }
    // Bytes from one row to the next.
    int Stride() const { return width_ * 4; }

    bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < width_ && Y < height_; }
    TColor32 Pixel(int X, int Y) const { return Contains(X, Y) ? Row(Y)[X] : 0; }  // 0 outside
    void SetPixel(int X, int Y, TColor32 C) {
        if (Contains(X, Y)) Row(Y)[X] = C;
    }

    void Clear(TColor32 C);
    // The pixels of (X1, Y1) up to (X2, Y2) become C.
    void FillRect(int X1, int Y1, int X2, int Y2, TColor32 C);
    void FillRect(const TRect32& R, TColor32 C) { FillRect(R.Left, R.Top, R.Right, R.Bottom, C); }
    // The one-pixel border of (X1, Y1) up to (X2, Y2) becomes C.
    void FrameRect(int X1, int Y1, int X2, int Y2, TColor32 C);
    // A filled rectangle whose corners are quarters of an ellipse EllipseW x EllipseH.
    void FillRoundRect(int X1, int Y1, int X2, int Y2, int EllipseW, int EllipseH, TColor32 C);
    // Fills the polygon (closed, even-odd rule) without anti-aliasing: a pixel is inside
    // when its centre is.
    void FillPolygon(std::span<const TFloatPoint> Points, TColor32 C);

    // How DrawTo puts this bitmap onto another, and the opacity it lends every pixel.
    TDrawMode DrawMode = TDrawMode::Opaque;
    std::uint8_t MasterAlpha = 255;

    // This bitmap with its top-left corner at (X, Y) of Target.
    void DrawTo(TBitmap32& Target, int X, int Y) const { DrawTo(Target, X, Y, DrawMode, MasterAlpha); }
    // The same with the given mode and master alpha instead of the bitmap's own.
    void DrawTo(TBitmap32& Target, int X, int Y, TDrawMode Mode, std::uint8_t Master) const;
    // Source rectangle SrcRect of this bitmap resampled into DstRect of Target.
    void DrawTo(TBitmap32& Target, const TRect32& DstRect, const TRect32& SrcRect, TResampler Kernel) const;
    void DrawTo(TBitmap32& Target, const TRect32& DstRect, TResampler Kernel) const {
        DrawTo(Target, DstRect, BoundsRect(), Kernel);
    }

    // Called by Changed (a picture shown somewhere is redrawn).
    std::function<void(TBitmap32&)> OnChange;
    void Changed() {
        if (OnChange) OnChange(*this);
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<TColor32> pixels_;
};

// Source S laid over target D, the source's alpha first multiplied by Master / 255.
TColor32 BlendOver(TColor32 S, TColor32 D, std::uint8_t Master = 255);

// SrcRect of Source (clipped to it) resampled to Width x Height; empty when either is empty.
TBitmap32 Resample(const TBitmap32& Source, const TRect32& SrcRect, int Width, int Height, TResampler Kernel);

}  // namespace orv
