/*
 * Paints stepped colour gradients into a target bitmap, box-blurs bitmaps with running sums,
 * copies alpha channels, and draws text with a blurred shadow. TBitmap32Gradient::Paint chooses by
 * style_ between a plain fill, concentric shapes shrinking toward the centre, and vertical or
 * horizontal bands, colouring each step with StepColor between colorFrom_ and colorTo_.
 * TShadowedText uses the given text engine or creates its own on first need, then cuts the text to
 * the available room. MakeLayers draws a blurred shadow layer and a text layer of equal size,
 * which the Draw methods blend onto the target, shadow first.
 */
#include "engine/dvd/U_Bitmap32Gradient.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/drawing/U_Bitmap32_Text.h"
#include "engine/base/U_CodePageText.h"
#include "engine/base/U_Round.h"

namespace orv {

// ---------------------------------------------------------------------------------------------
// Gradient

TColor32 TBitmap32Gradient::StepColor(TColor32 From, TColor32 To, int I, int Steps) {
    // Linear interpolation per channel, rounded half to even. For example, 0 to 255 at step 1 of 2
    // gives 127.5, which rounds to 128.
    auto channel = [&](std::uint8_t F, std::uint8_t T) {
        const double v = static_cast<double>(I) * (static_cast<int>(T) - static_cast<int>(F)) / Steps + F;
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>(RoundHalfEven(v), 0, 255));
    };
    return Color32(channel(RedOf(From), RedOf(To)), channel(GreenOf(From), GreenOf(To)),
                   channel(BlueOf(From), BlueOf(To)));
}

void TBitmap32Gradient::PaintConcentric(int Steps, int Kind) {
    const int W = target_.Width(), H = target_.Height();
    // Steps is limited to half of each side, and raised to 1 when a side under 2 pixels would make
    // it 0, so the division below never sees zero.
    if (Steps > W / 2.0) Steps = static_cast<int>(Trunc(W / 2.0));
    if (Steps > H / 2.0) Steps = static_cast<int>(Trunc(H / 2.0));
    if (Steps == 0) Steps = 1;
    for (int i = 0; i <= Steps; ++i) {
        const TColor32 c = StepColor(colorFrom_, colorTo_, i, Steps);
        // With W = 100 and Steps = 5, step 1 insets the shape 10 pixels on each side, and step 5
        // reaches the centre at 50.
        const int x = static_cast<int>(RoundHalfEven(static_cast<double>(i) * W / Steps / 2));
        const int y = static_cast<int>(RoundHalfEven(static_cast<double>(i) * H / Steps / 2));
        // Kind 1 fills and frames, and Kind 4 only fills. Any other kind draws a rounded rectangle
        // with corner sizes half its current width and height.
        switch (Kind) {
            case 1:  // a rectangle drawn with a pen and a brush of the step colour
                target_.FillRect(x, y, W - x, H - y, c);
                target_.FrameRect(x, y, W - x, H - y, c);
                break;
            case 4:
                target_.FillRect(x, y, W - x, H - y, c);
                break;
            default:
                target_.FillRoundRect(x, y, W - x, H - y, (W - 2 * x) / 2, (H - 2 * y) / 2, c);
                break;
        }
    }
}

void TBitmap32Gradient::Paint() {
    const int W = target_.Width(), H = target_.Height();
    // Styles 6 and above paint nothing and skip Changed; any other value, even an unlisted one,
    // ends with Changed.
    if (W == 0 || H == 0 || style_ >= 6) return;
    int steps = steps_;
    switch (style_) {
        case 0:
            // The clear colour is forced opaque.
            target_.Clear(colorFrom_ | 0xFF000000u);
            break;
        case 1:
        case 4:
        case 5:
            target_.Clear(colorFrom_ | 0xFF000000u);
            PaintConcentric(steps, style_);
            break;
        case 2:
        case 3: {
            const int length = style_ == 2 ? W : H;
            // Band count is capped at the length in pixels and raised to 1 when it is zero.
            if (steps > length) steps = length;
            if (steps == 0) steps = 1;
            for (int i = 0; i <= steps; ++i) {
                const TColor32 c = StepColor(colorFrom_, colorTo_, i, steps);
                // Band i spans the rounded positions i × length / steps and (i + 1) × length /
                // steps. With length 10 and 4 steps, the first bands are 0..2, 2..5 and 5..8.
                const int a = static_cast<int>(RoundHalfEven(static_cast<double>(i) * length / steps));
                const int b = static_cast<int>(RoundHalfEven(static_cast<double>(i + 1) * length / steps));
                if (style_ == 2) target_.FillRect(a, 0, b, H, c);
                else target_.FillRect(0, a, W, b, c);
            }
            break;
        }
        default:
            break;
    }
    target_.Changed();
}

// ---------------------------------------------------------------------------------------------
// Blur and alpha

namespace {

// One pass over N pixels Step words apart, starting at P.
void BlurLine(TColor32* P, int N, std::ptrdiff_t Step, int R, std::int64_t Weight, std::vector<std::int64_t>& Sums) {
    // Running sums of the line extended by R pixels on each side; Sums[k] holds the sum up
    // to extended position k - R - 1, so Sums[0] (before the extension) is 0.
    const int extended = N + 2 * R;
    // Four channels per position, and extended + 1 entries, so that Sums[0] is the zero before the
    // line.
    Sums.assign(static_cast<std::size_t>(extended + 1) * 4, 0);
    for (int k = 0; k < extended; ++k) {
        // Clamping repeats the first and last pixel R times, so edge windows average real pixels.
        const TColor32 c = P[std::clamp(k - R, 0, N - 1) * Step];
        const std::size_t o = static_cast<std::size_t>(k) * 4, n = o + 4;
        Sums[n + 0] = Sums[o + 0] + AlphaOf(c);
        Sums[n + 1] = Sums[o + 1] + RedOf(c);
        Sums[n + 2] = Sums[o + 2] + GreenOf(c);
        Sums[n + 3] = Sums[o + 3] + BlueOf(c);
    }
    for (int x = 0; x < N; ++x) {
        // Window x - R .. x + R: extended positions x .. x + 2R.
        const std::size_t hi = static_cast<std::size_t>(x + 2 * R + 1) * 4, lo = static_cast<std::size_t>(x) * 4;
        auto v = [&](int ch) {
            // Weight is 65536 / (2R + 1) in 16.16 fixed point, so the shift turns a window sum
            // into its average. With R = 1, three values of 255 give 765 × 21845 >> 16 = 254.
            const std::int64_t s = (Sums[hi + ch] - Sums[lo + ch]) * Weight >> 16;
            return static_cast<std::uint8_t>(std::clamp<std::int64_t>(s, 0, 255));
        };
        // Writing in place works because every sum of the line is built before the first write.
        P[x * Step] = Color32(v(1), v(2), v(3), v(0));
    }
}

}  // namespace

// Rows are blurred first, then columns, each Passes times. A column is walked with a step of W
// words from Bits() + x.
void BoxBlur(TBitmap32& Bitmap, int Radius, int Passes) {
    if (Radius <= 0 || Passes <= 0 || Bitmap.Empty()) return;
    // Radius is at least 1 here, so the divisor is at least 3.
    const std::int64_t weight = RoundHalfEven(65536.0 / (2 * Radius + 1));
    const int W = Bitmap.Width(), H = Bitmap.Height();
    std::vector<std::int64_t> sums;
    for (int y = 0; y < H; ++y)
        for (int p = 0; p < Passes; ++p) BlurLine(Bitmap.Row(y), W, 1, Radius, weight, sums);
    for (int x = 0; x < W; ++x)
        for (int p = 0; p < Passes; ++p) BlurLine(Bitmap.Bits() + x, H, W, Radius, weight, sums);
}

// Only the top byte of each word is taken from Source; Target's red, green and blue stay. Target
// is resized to Source's size first when they differ.
void CopyAlphaChannel(TBitmap32& Target, const TBitmap32& Source) {
    if (Target.Width() != Source.Width() || Target.Height() != Source.Height())
        Target.SetSize(Source.Width(), Source.Height());
    const std::size_t n = static_cast<std::size_t>(Source.Width()) * static_cast<std::size_t>(Source.Height());
    TColor32* d = Target.Bits();
    const TColor32* s = Source.Bits();
    for (std::size_t i = 0; i < n; ++i) d[i] = (d[i] & 0x00FFFFFFu) | (s[i] & 0xFF000000u);
    Target.Changed();
}

// ---------------------------------------------------------------------------------------------
// Shadowed text

TShadowedText::TShadowedText(TTextEngine* Engine) : engine_(Engine) { Font.SetSize(16); }

TShadowedText::~TShadowedText() = default;

// Without an engine from the constructor, one is created on first use and owned by own_. engine_
// then points at it for the object's lifetime.
TTextEngine& TShadowedText::Engine() {
    if (!engine_) {
        own_ = CreateTextEngine();
        engine_ = own_.get();
    }
    return *engine_;
}

// Room on every side of the layers for the horizontal offset plus the blur, which spreads Radius
// pixels per pass.
int TShadowedText::Margin() const { return std::abs(XOffset) + Radius * Passes; }

namespace {

// The first Count code points of a UTF-8 text (all of it when it has no more).
std::u32string FirstCodePoints(const std::string& Text, std::size_t Count) {
    // Counts only lead bytes and stops at the lead byte of code point Count + 1. For "héllo" with
    // Count 2, it stops at byte 3 and returns "hé".
    std::size_t End = 0, N = 0;
    for (; End < Text.size(); ++End) {
        if ((static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) continue;  // a continuation byte
        if (N == Count) break;
        ++N;
    }
    return Utf8ToUtf32(End == Text.size() ? Text : Text.substr(0, End));
}

}  // namespace

std::u32string TShadowedText::TextWithin(int Room) {
    TTextEngine& engine = Engine();
    engine.SelectFont(Font);
    if (Room < 0) Room = 0;
    // A character drawn takes a pixel at least: more than Room + 1 of them never fit (a run of
    // characters without width may lose its end).
    std::u32string text = FirstCodePoints(Text, static_cast<std::size_t>(Room) + 1);
    auto Fits = [&](std::size_t N) {
        return engine.LineExtent(std::u32string_view(text).substr(0, N), false).cx <= Room;
    };
    // When the whole prefix fits, no search is needed.
    if (Fits(text.size())) return text;
    // Binary search on prefix length. A prefix of Good code points fits and one of Bad does not,
    // and the loop ends when Bad = Good + 1.
    std::size_t Good = 0, Bad = text.size();
    while (Bad - Good > 1) {
        const std::size_t Mid = Good + (Bad - Good) / 2;
        (Fits(Mid) ? Good : Bad) = Mid;
    }
    text.resize(Good);
    return text;
}

TShadowedText::TLayers TShadowedText::MakeLayers(const std::u32string& text) {
    TLayers L;
    TTextEngine& engine = Engine();
    engine.SelectFont(Font);
    const TTextSize size = engine.LineExtent(text, false);
    L.TextWidth = size.cx;
    L.TextHeight = size.cy;
    const int m = Margin();
    // Each layer is the text size plus the margin on every side, and 10 pixels wider.
    const int w = size.cx + 2 * m + 10, h = size.cy + 2 * m;
    const bool aa = AntiAlias_Level > 0;

    L.Shadow.SetSize(w, h);
    // Transparent pixels take the shadow's own colour, so blurring keeps it.
    L.Shadow.Clear(ShadowColor & 0x00FFFFFFu);
    DrawTextLine(L.Shadow, engine, m, m, text, ShadowColor, aa);
    BoxBlur(L.Shadow, Radius, Passes);
    const double strength = ShadowStrength;
    for (int y = 0; y < L.Shadow.Height(); ++y) {
        TColor32* row = L.Shadow.Row(y);
        for (int x = 0; x < L.Shadow.Width(); ++x) {
            // ShadowStrength scales the blurred alpha, limited to 0..255. For example, alpha 100
            // at strength 1.5 gives 150, and alpha 200 gives 255.
            const std::int64_t a = std::min<std::int64_t>(255, RoundHalfEven(AlphaOf(row[x]) * strength));
            row[x] = (row[x] & 0x00FFFFFFu) | (static_cast<TColor32>(std::max<std::int64_t>(a, 0)) << 24);
        }
    }

    L.Text.SetSize(w, h);
    // The offset moves the text layer's drawing, while the shadow stays at the margin.
    DrawTextLine(L.Text, engine, m + XOffset, m + YOffset, text, FontColor32(Font), aa);

    // Both layers are drawn by blending at full master alpha, so the shadow's own alpha decides
    // its darkness.
    for (TBitmap32* b : {&L.Shadow, &L.Text}) {
        b->DrawMode = TDrawMode::Blend;
        b->MasterAlpha = 255;
    }
    return L;
}

TRect32 TShadowedText::DrawCentered(TBitmap32& Target, int X, int Y) {
    // The text is cut to the target's width, and the whole layer is centred on (X, Y); the
    // returned rectangle is the layer's area.
    TLayers L = MakeLayers(TextWithin(Target.Width()));
    const int left = X - L.Shadow.Width() / 2, top = Y - L.Shadow.Height() / 2;
    L.Shadow.DrawTo(Target, left, top);
    L.Text.DrawTo(Target, left, top);
    return {left, top, left + L.Shadow.Width(), top + L.Shadow.Height()};
}

TRect32 TShadowedText::DrawFitted(TBitmap32& Target, int X, int Y, int MaxWidth) {
    // Room is MaxWidth times MaxTextSqueeze, capped at 2^20, so text wider than MaxWidth is kept
    // and squeezed below. A MaxWidth of zero or less gives Room 0.
    const int Room = MaxWidth > 0 ? static_cast<int>(std::min<std::int64_t>(std::int64_t{MaxTextSqueeze} * MaxWidth, 1 << 20)) : 0;
    TLayers L = MakeLayers(TextWithin(Room));
    const int m = Margin();
    // Puts the text's vertical middle on Y: half the text height rounded up plus the margin. For
    // example, height 21 and margin 5 give top = Y − 16.
    const int top = Y - ((L.TextHeight + 1) / 2 + m);
    const int w = L.Shadow.Width(), h = L.Shadow.Height();
    // Layers narrow enough are drawn at natural size with the left edge at X. Wider ones are
    // scaled into MaxWidth × h with the Draft kernel.
    if (w + 2 * m < MaxWidth) {
        L.Shadow.DrawTo(Target, X, top);
        L.Text.DrawTo(Target, X, top);
        return {X, top, X + w, top + h};
    }
    // A MaxWidth of zero or less draws nothing and returns a zero-width rectangle.
    if (MaxWidth <= 0) return {X, top, X, top + h};
    const TRect32 dst{X, top, X + MaxWidth, top + h};
    L.Shadow.DrawTo(Target, dst, TResampler::Draft);
    L.Text.DrawTo(Target, dst, TResampler::Draft);
    return dst;
}

}  // namespace orv
