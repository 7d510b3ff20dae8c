// A text engine with fixed metrics, so that layouts and pictures can be computed by hand.
//
// Metrics of the selected font: cell height H = |Height| (12 when the height is 0), ascent
// H - H / 4, descent H / 4. Advance of a character: its width (SetCharWidth; 10 by default,
// 5 for a space) plus 2 when bold. A character other than a space draws a filled rectangle
// from (1, 1) to (advance - 2, H - 2) of its cell; italic shifts the upper half of that
// rectangle one pixel to the right; underline fills row H - 1 and strike-out row H / 2 over
// the whole advance. Line drawing draws the characters in visual order (reversed when right to
// left) the same way; coverage is those pixels at 255, anti-aliased or not. Every drawn
// character is logged.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/TextEngine.h"

namespace orv {

class TFakeTextEngine : public TTextEngine {
public:
    struct TDrawCall {
        char32_t Char;
        int X, Y;            // cell top-left in the picture drawn into
        std::uint32_t Style;
        std::uint8_t Class;
    };

    void SelectFont(const TTextFont& Font) override { font_ = Font; }
    const TTextFont& SelectedFont() const override { return font_; }
    TTextMetrics Metrics() override;
    TTextSize TextExtent(std::u32string_view Text) override;
    void TextOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, std::uint8_t Class) override;
    TTextSize LineExtent(std::u32string_view Text, bool RightToLeft) override;
    void LineOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, bool RightToLeft,
                 std::uint8_t Class) override;
    void LineCoverage(TPicture8& Coverage, int X, int Y, std::u32string_view Text, bool RightToLeft,
                      bool AntiAlias) override;

    void SetCharWidth(char32_t C, int Width) { widths_[C] = Width; }
    void SetDefaultWidth(int Width) { defaultWidth_ = Width; }
    int Advance(char32_t C) const;
    int CellHeight() const;

    const std::vector<TDrawCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    void DrawChar(TPicture8& Picture, int X, int Y, char32_t C, std::uint8_t Class);

    TTextFont font_;
    std::map<char32_t, int> widths_;
    int defaultWidth_ = 10;
    std::vector<TDrawCall> calls_;
};

}  // namespace orv
