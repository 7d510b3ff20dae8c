// Drawing components of the menu pages on 32-bit bitmaps: gradient backgrounds in six
// styles, a box blur, copying an alpha channel, and a line of text with a soft drop shadow,
// either centred on a point or left-aligned and squeezed into a width.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/drawing/U_Bitmap32.h"
#include "platform/TextEngine.h"

namespace orv {

// Paints a gradient into a bitmap it does not own.
class TBitmap32Gradient {
public:
    explicit TBitmap32Gradient(TBitmap32& Target) : target_(Target) {}

    // 0 solid, 1 concentric rectangles (outline drawing), 2 bands left to right, 3 bands
    // top to bottom, 4 concentric filled rectangles, 5 concentric rounded rectangles; 6 and
    // above paint nothing.
    void SetStyle(std::uint8_t V) { style_ = V; }
    void SetColorFrom(TColor32 V) { colorFrom_ = V; }  // alpha not used
    void SetColorTo(TColor32 V) { colorTo_ = V; }
    void SetSteps(std::uint16_t V) { steps_ = V; }
    std::uint8_t Style() const { return style_; }
    TColor32 ColorFrom() const { return colorFrom_; }
    TColor32 ColorTo() const { return colorTo_; }
    std::uint16_t Steps() const { return steps_; }

    // Nothing happens when the bitmap is empty or the style is 6 or more.
    void Paint();

    // The colour of step I of Steps between From and To (opaque; each channel rounded).
    static TColor32 StepColor(TColor32 From, TColor32 To, int I, int Steps);

private:
    void PaintConcentric(int Steps, int Kind);

    TBitmap32& target_;
    std::uint8_t style_ = 0;
    TColor32 colorFrom_ = clBlack32;
    TColor32 colorTo_ = clWhite32;
    std::uint16_t steps_ = 0;
};

// Blurs all four channels: Passes times along every row, then Passes times along every
// column, each pass a running box of 2 x Radius + 1 pixels (edge pixels repeat); Radius 0
// does nothing.
void BoxBlur(TBitmap32& Bitmap, int Radius, int Passes);

// Sizes Target like Source (clearing it when the size differs) and copies only the alpha
// byte of every pixel; Target is then marked changed.
void CopyAlphaChannel(TBitmap32& Target, const TBitmap32& Source);

// A line of text with a soft drop shadow.
class TShadowedText {
public:
    // Engine: the text engine to draw with (not owned; used on the caller's thread only);
    // none gives the object an engine of its own, made on first use.
    explicit TShadowedText(TTextEngine* Engine = nullptr);
    ~TShadowedText();
    TShadowedText(const TShadowedText&) = delete;
    TShadowedText& operator=(const TShadowedText&) = delete;

    TTextFont Font;                 // size 16 by default; the text takes its colour
    std::string Text;               // UTF-8
    int AntiAlias_Level = 3;        // 0 or below: monochrome glyphs
    int Radius = 2;                 // blur radius
    int Passes = 4;                 // blur passes
    TColor32 ShadowColor = 0xFF000000u;
    float ShadowStrength = 1.8f;    // alpha multiplier of the blurred shadow
    int XOffset = -4, YOffset = -3;  // the text's offset from its shadow

    void SetFont(const TTextFont& F) { Font = F; }

    // Centred on (X, Y). Returns the rectangle the two layers cover on the target. A text
    // wider than the target is cut (at a character) to the target's width: only what can be
    // seen is drawn, so a very long text costs no more than a line across the target.
    TRect32 DrawCentered(TBitmap32& Target, int X, int Y);
    // Left edge at X, the text's middle at Y; squeezed (draft resampler) to MaxWidth when the
    // layers with their margins would not fit. A text wider than MaxTextSqueeze x MaxWidth is
    // first cut (at a character) to that width, so it stays legible and its layers small.
    // Returns the rectangle covered.
    TRect32 DrawFitted(TBitmap32& Target, int X, int Y, int MaxWidth);

    // How far DrawFitted squeezes a text at most; the rest of a longer text is left out.
    static constexpr int MaxTextSqueeze = 2;

    // The margin around the text in the layers: |XOffset| + Radius x Passes.
    int Margin() const;

private:
    struct TLayers {
        TBitmap32 Shadow, Text;
        int TextWidth = 0, TextHeight = 0;
    };
    TTextEngine& Engine();
    // The text, cut to its longest beginning that is at most Room pixels wide.
    std::u32string TextWithin(int Room);
    TLayers MakeLayers(const std::u32string& Text);

    TTextEngine* engine_;
    std::unique_ptr<TTextEngine> own_;
};

}  // namespace orv
