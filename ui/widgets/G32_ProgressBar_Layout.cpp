// The progress bar's geometry and shading.
#include "ui/widgets/G32_ProgressBar_Layout.h"

#include <algorithm>

namespace orv {

namespace {

// Shift 16 selects red, 8 green, and 0 blue.
int Channel(TBarColor C, int Shift) { return static_cast<int>((C >> Shift) & 0xFF); }

// The edge of a raised rectangle: light lines over its top and left, dark lines over its
// bottom and right, blended by the strength Contrast.
void RaisedEdge(const TBarRect& R, int Contrast, std::vector<TBarLine>& Out) {
    // For the same strength, Light is about twice Dark. With the strength 32 used for the bar,
    // Light is 32*512/100 = 163 and Dark is 32*255/100 = 81.
    const std::uint8_t Light = static_cast<std::uint8_t>(std::clamp(Contrast * 512 / 100, 0, 255));
    const std::uint8_t Dark = static_cast<std::uint8_t>(std::clamp(Contrast * 255 / 100, 0, 255));
    const int X1 = R.Left, Y1 = R.Top, X2 = R.Right - 1, Y2 = R.Bottom - 1;
    Out.push_back({X1, Y1, X2, Y1, 0xFFFFFF, Light});
    // A one-row rectangle gets only the top line.
    if (Y2 > Y1) Out.push_back({X1, Y2, X2, Y2, 0x000000, Dark});
    // The side lines need at least three rows, because they run between the top and bottom lines.
    // The right side line is also skipped when the rectangle is one column wide.
    if (Y2 - 1 >= Y1 + 1) {
        Out.push_back({X1, Y1 + 1, X1, Y2 - 1, 0xFFFFFF, Light});
        if (X2 > X1) Out.push_back({X2, Y1 + 1, X2, Y2 - 1, 0x000000, Dark});
    }
}

}  // namespace

// Each channel is clamped on its own, so the hue can shift at the extremes. For example, 0x3399FF
// shifted by +32 gives 0x53B9FF, with blue held at 255.
TBarColor ShiftColor(TBarColor C, int Delta) {
    const int R = std::clamp(Channel(C, 16) + Delta, 0, 255);
    const int G = std::clamp(Channel(C, 8) + Delta, 0, 255);
    const int B = std::clamp(Channel(C, 0) + Delta, 0, 255);
    return static_cast<TBarColor>((R << 16) | (G << 8) | B);
}

TBarRect ProgressBarRect(int Width, int Height, const TProgressBarLook& Look) {
    TBarRect B{0, 0, std::max(Width, 0), std::max(Height, 0)};
    if (Look.Framed) B = {B.Left + 1, B.Top + 1, B.Right - 1, B.Bottom - 1};
    // A bar exists only when Position is above Min and the range is positive. In a framed 150-wide
    // bar, Left is 1 and Right is 149; Position 50 of 0..100 gives X = 1 + 148*50/100 = 75.
    if (Look.Min < Look.Position && Look.Min < Look.Max) {
        // 64-bit product: a wide bar over a range of 65536 stays exact.
        const std::int64_t X = B.Left + static_cast<std::int64_t>(B.Right - B.Left) *
                                            (static_cast<std::int64_t>(Look.Position) - Look.Min) /
                                            (static_cast<std::int64_t>(Look.Max) - Look.Min);
        // Positions past Max would reach beyond the inner area, so X is capped and the bar is
        // drawn full.
        if (X < B.Right) B.Right = static_cast<int>(X);
    } else {
        B.Right = B.Left;
    }
    return B;
}

TProgressBarLayout ProgressBarLayout(int Width, int Height, const TProgressBarLook& Look) {
    TProgressBarLayout L;
    L.Framed = Look.Framed;
    TBarRect R{0, 0, std::max(Width, 0), std::max(Height, 0)};
    if (Look.Framed) {
        L.Frame = R;
        R = {R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
    }
    L.Background = R;
    // The lines lie on the last column and row inside the filled rectangle.
    const int Right = R.Right - 1, Bottom = R.Bottom - 1;
    // With the default background 0xA0A0A0, the shadow is 0x808080 and the light is 0xC0C0C0.
    const TBarColor Shadow = ShiftColor(Look.BackColor, -32);
    if (!R.Empty()) {
        // The shadow goes along the top row and down the left column, which makes the background
        // look sunken.
        L.Shading.push_back({R.Left, R.Top, Right, R.Top, Shadow, 255});
        if (Bottom >= R.Top + 1) L.Shading.push_back({R.Left, R.Top + 1, R.Left, Bottom, Shadow, 255});
        // Only without a frame do light bottom and right lines stand in for the frame's outline.
        if (!Look.Framed) {
            const TBarColor Light = ShiftColor(Shadow, 64);
            L.Shading.push_back({R.Left, Bottom, Right, Bottom, Light, 255});
            if (Bottom >= R.Top + 1) L.Shading.push_back({Right, R.Top + 1, Right, Bottom, Light, 255});
        }
    }

    L.Bar = ProgressBarRect(Width, Height, Look);
    // Every empty bar, including one with no height, gets zero width at its left edge, and
    // RowColors, Edge and BarEnd stay empty.
    if (L.Bar.Empty()) {
        L.Bar.Right = L.Bar.Left;
        return L;
    }
    const TBarRect& B = L.Bar;
    const int Rows = B.Height();
    // Each row is shifted by its distance from the bar's middle, scaled by Contrast over the row
    // count. With Top 1, Bottom 15 and Contrast 64, row 1 gets +32 and row 14 gets (8-14)*64/14,
    // which truncates to -27.
    for (int y = B.Top; y < B.Bottom; ++y)
        L.RowColors.push_back(Look.Contrast == 0
                                  ? Look.Color
                                  : ShiftColor(Look.Color, ((B.Top + B.Bottom) / 2 - y) * Look.Contrast / Rows));
    // The edge strength is fixed at 32 and does not follow Look.Contrast.
    RaisedEdge(B, 32, L.Edge);
    // The line runs along the first column past the bar, from its top through B.Bottom, which is
    // the frame's bottom row, so the line separates the bar from the background.
    if (Look.Framed) L.BarEnd.push_back({B.Right, B.Top, B.Right, B.Bottom, Look.FrameColor, 255});
    return L;
}

}  // namespace orv
