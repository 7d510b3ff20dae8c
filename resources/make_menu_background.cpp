// Draws the default menu background: a deep blue-to-teal sky with two soft bands of light and
// out-of-focus lights, darker towards the edges so white labels stay readable. Deterministic:
// the same file on every build.
//
// Usage: orv_make_menu_background OUT.jpg
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "engine/drawing/U_Bitmap32.h"
#include "engine/drawing/U_Bitmap32_File.h"
#include "engine/dvd/U_Bitmap32Gradient.h"

namespace {

using namespace orv;

constexpr int W = 1024, H = 768;  // 4:3; the menu scales the whole picture to its canvas

double Mix(double A, double B, double T) { return A + (B - A) * T; }

std::uint8_t Byte(double V) { return static_cast<std::uint8_t>(std::clamp(std::lround(V), 0l, 255l)); }

// A small fixed pseudo-random sequence.
struct TSequence {
    std::uint32_t State = 0x2F6B1D3Bu;
    double Next() {
        State = State * 1664525u + 1013904223u;
        return (State >> 8) / 16777216.0;
    }
};

void Sky(TBitmap32& B) {
    for (int y = 0; y < H; ++y) {
        const double v = static_cast<double>(y) / (H - 1);
        for (int x = 0; x < W; ++x) {
            const double u = static_cast<double>(x) / (W - 1);
            // Night blue at the top left, teal at the bottom right.
            const double t = std::clamp(0.65 * v + 0.35 * u, 0.0, 1.0);
            B.SetPixel(x, y, Color32(Byte(Mix(12, 4, t)), Byte(Mix(22, 92, t)), Byte(Mix(70, 112, t))));
        }
    }
}

// A soft band of light following a sine curve.
void LightBand(TBitmap32& B, double Centre, double Amplitude, double Phase, double Width, double Strength) {
    TBitmap32 band(W, H);
    for (int x = 0; x < W; ++x) {
        const double u = static_cast<double>(x) / W;
        const double cy = H * (Centre + Amplitude * std::sin(2 * 3.14159265358979 * (0.8 * u + Phase)));
        for (int y = 0; y < H; ++y) {
            const double d = (y - cy) / (H * Width);
            const double a = Strength * std::exp(-d * d) * (0.4 + 0.6 * u);
            if (a > 0.5) band.SetPixel(x, y, Color32(150, 220, 255, Byte(a)));
        }
    }
    band.DrawMode = TDrawMode::Blend;
    band.DrawTo(B, 0, 0);
}

// Out-of-focus lights: discs with soft edges.
void Lights(TBitmap32& B) {
    TSequence r;
    TBitmap32 layer(W, H);
    for (int i = 0; i < 34; ++i) {
        const double cx = W * (0.3 + 0.75 * r.Next());
        const double cy = H * r.Next();
        const double radius = 12 + 46 * r.Next() * r.Next();
        const double strength = 18 + 40 * r.Next();
        const bool warm = r.Next() < 0.25;
        const TColor32 tint = warm ? Color32(255, 214, 150) : Color32(170, 235, 255);
        for (int y = static_cast<int>(cy - radius - 2); y <= static_cast<int>(cy + radius + 2); ++y)
            for (int x = static_cast<int>(cx - radius - 2); x <= static_cast<int>(cx + radius + 2); ++x) {
                if (!layer.Contains(x, y)) continue;
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const double edge = std::clamp(radius - d, 0.0, 1.5) / 1.5;    // soft rim
                const double body = 0.55 + 0.45 * std::clamp(d / radius, 0.0, 1.0);  // brighter rim
                const double a = strength * edge * body;
                if (a <= 0) continue;
                const TColor32 c = (tint & 0x00FFFFFFu) | (static_cast<TColor32>(Byte(a)) << 24);
                layer.SetPixel(x, y, BlendOver(c, layer.Pixel(x, y)));
            }
    }
    BoxBlur(layer, 1, 2);
    layer.DrawMode = TDrawMode::Blend;
    layer.DrawTo(B, 0, 0);
}

// Darker towards the edges, most of all on the left where the labels are.
void Vignette(TBitmap32& B) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double u = (x + 0.5) / W - 0.55, v = (y + 0.5) / H - 0.5;
            const double k = std::clamp(1.0 - 0.9 * (u * u + v * v) - 0.18 * std::max(0.0, 0.2 - u), 0.0, 1.0);
            const TColor32 c = B.Pixel(x, y);
            B.SetPixel(x, y, Color32(Byte(RedOf(c) * k), Byte(GreenOf(c) * k), Byte(BlueOf(c) * k)));
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.jpg\n", argv[0]);
        return 2;
    }
    try {
        TBitmap32 picture(W, H);
        Sky(picture);
        LightBand(picture, 0.62, 0.08, 0.10, 0.09, 70);
        LightBand(picture, 0.70, 0.05, 0.35, 0.05, 55);
        Lights(picture);
        Vignette(picture);
        SaveJpeg(picture, argv[1], 92);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
