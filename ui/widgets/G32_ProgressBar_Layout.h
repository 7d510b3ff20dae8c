// What the progress bar paints, computed without a window: the frame, the background with
// its shadow and light lines, the bar's rectangle and the colour of each of its rows, and
// its raised edge. Colours are 0x00RRGGBB; rectangles leave out their right and bottom edges,
// lines include both ends.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

using TBarColor = std::uint32_t;

struct TBarRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TBarRect&) const = default;
};

struct TBarLine {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    TBarColor Color = 0;
    std::uint8_t Alpha = 255;  // below 255: blended over what is there
};

struct TProgressBarLook {
    int Min = 0, Max = 100, Position = 0;
    int Contrast = 64;
    bool Framed = true;
    TBarColor Color = 0x3399FF;      // the bar
    TBarColor BackColor = 0xA0A0A0;  // the background
    TBarColor FrameColor = 0x000000;
};

struct TProgressBarLayout {
    bool Framed = false;
    TBarRect Frame;                     // outlined when Framed
    TBarRect Background;                // filled with BackColor
    std::vector<TBarLine> Shading;      // the background's shadow (and light) lines
    TBarRect Bar;                       // empty: no bar
    std::vector<TBarColor> RowColors;   // one per row of Bar, from its top
    std::vector<TBarLine> Edge;         // the bar's raised edge
    std::vector<TBarLine> BarEnd;       // Framed: the line at the bar's right end
};

// Each channel of C moved by Delta, limited to 0..255.
TBarColor ShiftColor(TBarColor C, int Delta);

// The bar rectangle alone: within the control (less the frame), as wide as Position
// stands between Min and Max; empty at or below Min and when Min is not below Max.
TBarRect ProgressBarRect(int Width, int Height, const TProgressBarLook& Look);

TProgressBarLayout ProgressBarLayout(int Width, int Height, const TProgressBarLook& Look);

}  // namespace orv
