// Resampling of a bitmap region to another size: separable kernels applied to
// premultiplied colours, so transparent pixels lend no colour to their neighbours.
#include <algorithm>
#include <cmath>

#include "engine/drawing/U_Bitmap32.h"

namespace orv {

namespace {

// One source pixel and its share in a target pixel; after Taps, the shares of a target sum to 1.
struct TTap {
    int Index;
    float Weight;
};

// Taps of every target position along one axis: target d covers the source span
// [Start + d * Scale, Start + (d + 1) * Scale).
std::vector<std::vector<TTap>> Taps(int Start, int Length, int Target, TResampler Kernel) {
    // c is the centre of target d in source coordinates. With Start 0, Length 10 and Target 5,
    // scale is 2, and d = 1 gives c = 3, so Nearest takes source pixel 3.
    std::vector<std::vector<TTap>> out(static_cast<std::size_t>(Target));
    const double scale = static_cast<double>(Length) / Target;
    const int last = Start + Length - 1;
    // Taps beyond the region repeat its edge pixel, so borders do not fade. Long long keeps floor
    // and ceil results from overflowing int before clamping.
    auto clampIndex = [&](long long i) { return static_cast<int>(std::clamp<long long>(i, Start, last)); };
    for (int d = 0; d < Target; ++d) {
        auto& taps = out[static_cast<std::size_t>(d)];
        const double c = Start + (d + 0.5) * scale;
        if (Kernel == TResampler::Nearest) {
            taps.push_back({clampIndex(static_cast<long long>(std::floor(c))), 1.0f});
        } else if (scale <= 1.0) {
            // Enlarging: linear between the two nearest pixel centres.
            const double p = c - 0.5;
            // With Length 2 and Target 4, d = 1 gives c = 0.75 and p = 0.25. That yields pixel 0
            // at weight 0.75 and pixel 1 at weight 0.25.
            const double f = std::floor(p);
            const double t = p - f;
            const long long i0 = static_cast<long long>(f);
            taps.push_back({clampIndex(i0), static_cast<float>(1.0 - t)});
            if (t > 0) taps.push_back({clampIndex(i0 + 1), static_cast<float>(t)});
        } else if (Kernel == TResampler::Draft) {
            // Shrinking: the average over the covered span.
            const double a = c - scale / 2, b = c + scale / 2;
            // With c = 3 and scale 2, the span is 2..4, so pixels 2 and 3 each get weight 1,
            // normalised to 0.5.
            for (long long i = static_cast<long long>(std::floor(a)); i < b; ++i) {
                const double w = std::min<double>(b, static_cast<double>(i + 1)) - std::max<double>(a, static_cast<double>(i));
                if (w > 1e-9) taps.push_back({clampIndex(i), static_cast<float>(w)});
            }
        } else {
            // Shrinking: a tent as wide as the shrink factor on each side.
            const double r = scale;
            // With c = 3 and r = 2, pixels 1 to 4 get 0.25, 0.75, 0.75 and 0.25, which normalise
            // to 0.125, 0.375, 0.375 and 0.125.
            for (long long i = static_cast<long long>(std::floor(c - r)); i <= static_cast<long long>(std::ceil(c + r)); ++i) {
                const double w = 1.0 - std::abs(static_cast<double>(i) + 0.5 - c) / r;
                if (w > 0) taps.push_back({clampIndex(i), static_cast<float>(w)});
            }
        }
        // Normalising makes the weights sum to 1, so a uniform area keeps its value whatever the
        // kernel.
        float sum = 0;
        for (const TTap& t : taps) sum += t.Weight;
        if (sum > 0)
            for (TTap& t : taps) t.Weight /= sum;
    }
    return out;
}

// A is alpha, and R, G and B are colour already multiplied by alpha.
struct TPremul {
    float A, R, G, B;
};

}  // namespace

// SrcRect is clipped to the source; an empty clip or a non-positive size returns an empty bitmap.
// The horizontal pass fills an intermediate of region height × Width, and the vertical pass reads
// only rows of the region through vTaps.
TBitmap32 Resample(const TBitmap32& Source, const TRect32& SrcRect, int Width, int Height, TResampler Kernel) {
    TBitmap32 out;
    TRect32 s{std::max(SrcRect.Left, 0), std::max(SrcRect.Top, 0), std::min(SrcRect.Right, Source.Width()),
              std::min(SrcRect.Bottom, Source.Height())};
    if (s.Empty() || Width <= 0 || Height <= 0) return out;
    out.SetSize(Width, Height);
    const auto hTaps = Taps(s.Left, s.Width(), Width, Kernel);
    const auto vTaps = Taps(s.Top, s.Height(), Height, Kernel);

    // Horizontal pass over the source rows in the region.
    std::vector<TPremul> rows(static_cast<std::size_t>(s.Height()) * static_cast<std::size_t>(Width));
    for (int y = s.Top; y < s.Bottom; ++y) {
        const TColor32* src = Source.Row(y);
        TPremul* dst = rows.data() + static_cast<std::size_t>(y - s.Top) * static_cast<std::size_t>(Width);
        for (int x = 0; x < Width; ++x) {
            TPremul acc{0, 0, 0, 0};
            for (const TTap& t : hTaps[static_cast<std::size_t>(x)]) {
                const TColor32 p = src[t.Index];
                // Each colour is weighted by its alpha, so a fully transparent pixel adds nothing
                // whatever its RGB.
                const float a = AlphaOf(p) * t.Weight;
                acc.A += a;
                acc.R += RedOf(p) * a;
                acc.G += GreenOf(p) * a;
                acc.B += BlueOf(p) * a;
            }
            dst[x] = acc;
        }
    }
    // Vertical pass, back to straight colours.
    auto toByte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l)); };
    for (int y = 0; y < Height; ++y) {
        TColor32* dst = out.Row(y);
        for (int x = 0; x < Width; ++x) {
            TPremul acc{0, 0, 0, 0};
            for (const TTap& t : vTaps[static_cast<std::size_t>(y)]) {
                const TPremul& p = rows[static_cast<std::size_t>(t.Index - s.Top) * static_cast<std::size_t>(Width) +
                                        static_cast<std::size_t>(x)];
                acc.A += p.A * t.Weight;
                acc.R += p.R * t.Weight;
                acc.G += p.G * t.Weight;
                acc.B += p.B * t.Weight;
            }
            // Alpha below one half becomes transparent zero, which also avoids dividing by a tiny
            // alpha.
            if (acc.A < 0.5f) {
                dst[x] = 0;
                continue;
            }
            // Dividing by A restores straight colour. Opaque red and a transparent pixel at weight
            // 0.5 each give A = 127.5 and R / A = 255, so the result is pure red at alpha 128.
            dst[x] = Color32(toByte(acc.R / acc.A), toByte(acc.G / acc.A), toByte(acc.B / acc.A), toByte(acc.A));
        }
    }
    return out;
}

}  // namespace orv
