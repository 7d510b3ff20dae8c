/*
 * Implements a text engine whose metrics and glyphs are simple arithmetic on the font height and a
 * per-character width table, so expected pictures can be worked out by hand. CellHeight and
 * Advance feed every other method. TextOut and LineOut walk the string, draw each character as
 * rectangles through DrawChar, step the pen by its advance, and append every drawn character to
 * the call log.
 */
#include "platform/TextEngineFake.h"

#include <cstdlib>

namespace orv {

// Height -12 and 12 both give 12, and 0 falls back to 12.
int TFakeTextEngine::CellHeight() const { return font_.Height == 0 ? 12 : std::abs(font_.Height); }

int TFakeTextEngine::Advance(char32_t C) const {
    auto it = widths_.find(C);
    // A width set with SetCharWidth wins, even for a space. An unset 'a' in bold gives 10 + 2 =
    // 12.
    int w = it != widths_.end() ? it->second : (C == U' ' ? 5 : defaultWidth_);
    return w + ((font_.Style & fsBold) ? 2 : 0);
}

TTextMetrics TFakeTextEngine::Metrics() {
    const int h = CellHeight();
    // H = 12 gives ascent 9, descent 3 and height 12, because integer division rounds the descent
    // down.
    return {h - h / 4, h / 4, h};
}

TTextSize TFakeTextEngine::TextExtent(std::u32string_view Text) {
    TTextSize s{0, CellHeight()};
    for (char32_t c : Text) s.cx += Advance(c);
    return s;
}

void TFakeTextEngine::DrawChar(TPicture8& Picture, int X, int Y, char32_t C, std::uint8_t Class) {
    // The entry is logged before any drawing, so spaces are logged too, though they fill nothing
    // but their lines.
    calls_.push_back({C, X, Y, font_.Style, Class});
    const int w = Advance(C);
    const int h = CellHeight();
    if (C != U' ') {
        if (font_.Style & fsItalic) {
            const int half = (h - 2) / 2;  // rows 1 .. half shift right by one
            Picture.FillRect(X + 2, Y + 1, w - 2, half, Class);
            Picture.FillRect(X + 1, Y + 1 + half, w - 2, h - 2 - half, Class);
        } else {
            Picture.FillRect(X + 1, Y + 1, w - 2, h - 2, Class);
        }
    }
    if (font_.Style & fsUnderline) Picture.FillRect(X, Y + h - 1, w, 1, Class);
    if (font_.Style & fsStrikeOut) Picture.FillRect(X, Y + h / 2, w, 1, Class);
}

void TFakeTextEngine::TextOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, std::uint8_t Class) {
    for (char32_t c : Text) {
        DrawChar(Picture, X, Y, c, Class);
        X += Advance(c);
    }
}

TTextSize TFakeTextEngine::LineExtent(std::u32string_view Text, bool) { return TextExtent(Text); }

void TFakeTextEngine::LineOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, bool RightToLeft,
                              std::uint8_t Class) {
    // Right to left reverses the whole string, not bidi runs, and the pen still moves rightwards
    // from X.
    if (!RightToLeft) return TextOut(Picture, X, Y, Text, Class);
    for (auto it = Text.rbegin(); it != Text.rend(); ++it) {
        DrawChar(Picture, X, Y, *it, Class);
        X += Advance(*it);
    }
}

void TFakeTextEngine::LineCoverage(TPicture8& Coverage, int X, int Y, std::u32string_view Text, bool RightToLeft,
                                   bool) {
    // Coverage is the same rectangles at 255, whatever the anti-alias flag says.
    LineOut(Coverage, X, Y, Text, RightToLeft, 255);
}

}  // namespace orv
