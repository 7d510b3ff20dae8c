// The text engine: font selection, text extents and drawing of characters into a picture
// of pixel classes. Two back-ends: FreeType + fontconfig (TextEngineFreeType.h) and a
// fixed-metric fake for tests (TextEngineFake.h).
//
// Coordinates: (X, Y) is the top-left corner of the first character cell; the baseline
// lies Ascent pixels below Y. Drawing sets the pixels the glyphs cover to the given class
// and leaves every other pixel alone (transparent background); it clips to the picture.
//
// Threads: one engine is used by one thread at a time. Engines are independent of each
// other (each FreeType engine has its own library and faces; the font catalogue they share
// is locked), so every thread that draws text owns an engine of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/TextFont.h"
#include "platform/TextPicture.h"

namespace orv {

struct TTextSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const TTextSize&) const = default;
};

struct TTextMetrics {
    int Ascent = 0;
    int Descent = 0;
    int Height = 0;  // Ascent + Descent: the cell height
};

class TTextEngine {
public:
    virtual ~TTextEngine() = default;

    // Selects the font every following call uses (name, height, style bits, character set;
    // the colour plays no part).
    virtual void SelectFont(const TTextFont& Font) = 0;
    virtual const TTextFont& SelectedFont() const = 0;
    virtual TTextMetrics Metrics() = 0;

    // Width: the sum of the characters' advances, each character on its own, left to right
    // (no shaping, no kerning); height: the cell height. Empty text: width 0.
    virtual TTextSize TextExtent(std::u32string_view Text) = 0;
    // Draws the characters one after the other from left to right, each on its own.
    virtual void TextOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, std::uint8_t Class) = 0;

    // A whole line in visual order: bidirectional reordering with the given base direction,
    // then shaping (joined Arabic forms, marks). Extent and drawing agree.
    virtual TTextSize LineExtent(std::u32string_view Text, bool RightToLeft) = 0;
    virtual void LineOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, bool RightToLeft,
                         std::uint8_t Class) = 0;
    // The same line as LineOut places it, as coverage 0-255: anti-aliased when AntiAlias,
    // else 0 or 255. Each pixel keeps the larger of its value and the glyph's coverage;
    // underline and strike-out cover fully.
    virtual void LineCoverage(TPicture8& Coverage, int X, int Y, std::u32string_view Text, bool RightToLeft,
                              bool AntiAlias) = 0;
};

// The engine the program draws with: the FreeType back-end.
std::unique_ptr<TTextEngine> CreateTextEngine();

}  // namespace orv
