/*
 * Converts a font colour to a bitmap colour and draws one line of text by having the text engine
 * render a coverage mask over a padded rectangle around the line. That colour is then blended over
 * each covered target pixel with its alpha scaled by the coverage.
 */
#include "engine/drawing/U_Bitmap32_Text.h"

#include <algorithm>

namespace orv {

TColor32 FontColor32(const TTextFont& Font) {
    const std::uint32_t bgr = ColorToRGB(Font.Color);  // 0x00BBGGRR
    return Color32(static_cast<std::uint8_t>(bgr), static_cast<std::uint8_t>(bgr >> 8),
                   static_cast<std::uint8_t>(bgr >> 16));
}

void DrawTextLine(TBitmap32& Target, TTextEngine& Engine, int X, int Y, std::u32string_view Text, TColor32 C,
                  bool AntiAlias, bool RightToLeft) {
    if (Text.empty() || Target.Empty()) return;
    // The extent gives the line's cell size, and the padding and clipped rectangle are built from
    // it.
    const TTextSize size = Engine.LineExtent(Text, RightToLeft);
    // Glyphs may reach beyond their advances and cell (italics, accents, synthesised bold):
    // a cell height of room on every side, limited to the target.
    const int pad = std::max(size.cy, 4);
    const int left = std::max(0, X - pad), top = std::max(0, Y - pad);
    const int right = std::min(Target.Width(), X + size.cx + pad);
    const int bottom = std::min(Target.Height(), Y + size.cy + pad);
    if (left >= right || top >= bottom) return;
    TPicture8 coverage(right - left, bottom - top);
    // The engine places the line relative to the mask, so (X, Y) is shifted by the mask's top-left
    // corner.
    Engine.LineCoverage(coverage, X - left, Y - top, Text, RightToLeft, AntiAlias);
    const unsigned alpha = AlphaOf(C);
    for (int y = 0; y < coverage.Height(); ++y) {
        const std::uint8_t* cov = coverage.Row(y);
        TColor32* d = Target.Row(top + y) + left;
        for (int x = 0; x < coverage.Width(); ++x) {
            if (cov[x] == 0) continue;
            // Coverage scales the colour's alpha with rounding. For example, alpha 255 and
            // coverage 128 give (32640 + 127) / 255 = 128.
            const unsigned a = (alpha * cov[x] + 127) / 255;
            d[x] = BlendOver((C & 0x00FFFFFFu) | (a << 24), d[x]);
        }
    }
}

}  // namespace orv
