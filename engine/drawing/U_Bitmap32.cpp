/*
 * Implements TBitmap32's sizing, clipped fills, scanline shape filling, straight-alpha compositing
 * and drawing onto another bitmap. FillRect is the one place that clips: FrameRect, FillRoundRect
 * and FillPolygon each break their shape into single-row runs passed to FillRect. The stretching
 * DrawTo resamples into a temporary bitmap and then hands it to the plain DrawTo, which either
 * copies rows or blends each pixel with BlendOver.
 */
#include "engine/drawing/U_Bitmap32.h"

#include <algorithm>
#include <cmath>

namespace orv {

void TBitmap32::SetSize(int Width, int Height) {
    width_ = std::max(Width, 0);
    height_ = std::max(Height, 0);
    // Both sides go to zero together, so Empty, which tests only the width, also covers a zero
    // height.
    if (width_ == 0 || height_ == 0) width_ = height_ = 0;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u);
}

void TBitmap32::Clear(TColor32 C) { std::fill(pixels_.begin(), pixels_.end(), C); }

void TBitmap32::FillRect(int X1, int Y1, int X2, int Y2, TColor32 C) {
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, width_);
    Y2 = std::min(Y2, height_);
    if (X1 >= X2 || Y1 >= Y2) return;
    // Rows are contiguous, so each clipped run is one fill.
    for (int y = Y1; y < Y2; ++y) std::fill(Row(y) + X1, Row(y) + X2, C);
}

void TBitmap32::FrameRect(int X1, int Y1, int X2, int Y2, TColor32 C) {
    if (X2 <= X1 || Y2 <= Y1) return;
    // Four one-pixel bands. Corners are written twice, which is harmless. A rectangle 1 pixel wide
    // gives the same column for its left and right sides.
    FillRect(X1, Y1, X2, Y1 + 1, C);
    FillRect(X1, Y2 - 1, X2, Y2, C);
    FillRect(X1, Y1, X1 + 1, Y2, C);
    FillRect(X2 - 1, Y1, X2, Y2, C);
}

void TBitmap32::FillRoundRect(int X1, int Y1, int X2, int Y2, int EllipseW, int EllipseH, TColor32 C) {
    if (X2 <= X1 || Y2 <= Y1) return;
    // A corner ellipse larger than the rectangle is clamped. Example: width 10 with EllipseW 30
    // gives rx 5.
    const double rx = std::clamp(EllipseW, 0, X2 - X1) / 2.0;
    const double ry = std::clamp(EllipseH, 0, Y2 - Y1) / 2.0;
    for (int y = std::max(Y1, 0); y < std::min(Y2, height_); ++y) {
        const double yc = y + 0.5;
        double inset = 0;
        if (rx > 0 && ry > 0) {
            double dy = 0;
            if (yc < Y1 + ry) dy = Y1 + ry - yc;
            else if (yc > Y2 - ry) dy = yc - (Y2 - ry);
            if (dy > 0) {
                const double t = std::min(dy / ry, 1.0);
                // Horizontal inset of the ellipse at this row. Example: rx = ry = 4. A row centre
                // 4 inside the top edge has dy 0 and inset 0, while one right at the top edge has
                // dy 4, t 1 and inset 4.
                inset = rx - rx * std::sqrt(1.0 - t * t);
            }
        }
        // Pixels whose centres lie in [X1 + inset, X2 - inset).
        const int a = static_cast<int>(std::ceil(X1 + inset - 0.5));
        // Taking ceil(x - 0.5) gives the first pixel whose centre is at or past x. Example: X1 2
        // with inset 1.3 gives ceil(2.8) = 3; pixel 3's centre 3.5 is inside, while pixel 2's
        // centre 2.5 is not.
        const int b = static_cast<int>(std::ceil(X2 - inset - 0.5));
        FillRect(a, y, b, y + 1, C);
    }
}

void TBitmap32::FillPolygon(std::span<const TFloatPoint> Points, TColor32 C) {
    const std::size_t n = Points.size();
    if (n < 3 || Empty()) return;
    double minY = Points[0].Y, maxY = Points[0].Y;
    for (const auto& p : Points) {
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    // Only rows whose span could touch the polygon are scanned, clipped to the bitmap.
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(maxY)));
    std::vector<double> xs;
    for (int y = y0; y < y1; ++y) {
        const double yc = y + 0.5;
        xs.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const TFloatPoint& a = Points[i];
            const TFloatPoint& b = Points[(i + 1) % n];
            // Half-open in y so a vertex shared by two edges counts once.
            if ((a.Y <= yc && yc < b.Y) || (b.Y <= yc && yc < a.Y))
                xs.push_back(a.X + (yc - a.Y) * (b.X - a.X) / (b.Y - a.Y));
        }
        std::sort(xs.begin(), xs.end());
        // Crossings are paired left to right for the even-odd rule; an unpaired last crossing is
        // ignored.
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            const int a = static_cast<int>(std::ceil(xs[k] - 0.5));
            const int b = static_cast<int>(std::ceil(xs[k + 1] - 0.5));
            FillRect(a, y, b, y + 1, C);
        }
    }
}

TColor32 BlendOver(TColor32 S, TColor32 D, std::uint8_t Master) {
    // Master scales the source alpha with rounding. Example: alpha 200 with Master 128 gives
    // (25600 + 127) / 255 = 100.
    const unsigned sa = (AlphaOf(S) * Master + 127) / 255;
    if (sa == 0) return D;
    if (sa == 255) return S;
    const unsigned da = AlphaOf(D);
    // Weights times 255: the source's, and what shows of the target through it.
    const unsigned sw = sa * 255;
    // Example: sa 128 over da 255 gives sw 32640 and dw 32385, so total is 65025 and the result
    // alpha is 255. Total is never zero here, because sa is greater than 0.
    const unsigned dw = da * (255 - sa);
    const unsigned total = sw + dw;  // the result's alpha times 255
    auto mix = [&](unsigned s, unsigned d) { return (s * sw + d * dw + total / 2) / total; };
    return Color32(static_cast<std::uint8_t>(mix(RedOf(S), RedOf(D))),
                   static_cast<std::uint8_t>(mix(GreenOf(S), GreenOf(D))),
                   static_cast<std::uint8_t>(mix(BlueOf(S), BlueOf(D))),
                   static_cast<std::uint8_t>((total + 127) / 255));
}

void TBitmap32::DrawTo(TBitmap32& Target, int X, int Y, TDrawMode Mode, std::uint8_t Master) const {
    if (Empty() || Target.Empty()) return;
    const int sx0 = std::max(0, -X), sy0 = std::max(0, -Y);
    // The clip is worked out in source coordinates: sx0 and sy0 skip source pixels left of or
    // above the target, and sx1 and sy1 stop at its right and bottom edges.
    const int sx1 = std::min(width_, Target.width_ - X), sy1 = std::min(height_, Target.height_ - Y);
    if (sx0 >= sx1 || sy0 >= sy1) return;
    for (int sy = sy0; sy < sy1; ++sy) {
        const TColor32* s = Row(sy);
        // The row pointer is shifted by X so both rows share the source index sx.
        TColor32* d = Target.Row(sy + Y) + X;
        if (Mode == TDrawMode::Opaque) {
            std::copy(s + sx0, s + sx1, d + sx0);
        } else {
            for (int sx = sx0; sx < sx1; ++sx) d[sx] = BlendOver(s[sx], d[sx], Master);
        }
    }
}

void TBitmap32::DrawTo(TBitmap32& Target, const TRect32& DstRect, const TRect32& SrcRect, TResampler Kernel) const {
    if (DstRect.Empty()) return;
    // Same size over the whole bitmap needs no resampling, and the bitmap's own DrawMode and
    // MasterAlpha apply.
    if (DstRect.Width() == SrcRect.Width() && DstRect.Height() == SrcRect.Height() && SrcRect.Left == 0 &&
        SrcRect.Top == 0 && SrcRect.Right == width_ && SrcRect.Bottom == height_) {
        DrawTo(Target, DstRect.Left, DstRect.Top);
        return;
    }
    TBitmap32 scaled = Resample(*this, SrcRect, DstRect.Width(), DstRect.Height(), Kernel);
    // The temporary bitmap takes this bitmap's mode and opacity so it composites as this one
    // would.
    scaled.DrawMode = DrawMode;
    scaled.MasterAlpha = MasterAlpha;
    scaled.DrawTo(Target, DstRect.Left, DstRect.Top);
}

}  // namespace orv
