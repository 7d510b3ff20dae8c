// Text drawn into a 32-bit bitmap through the text engine: the line's coverage (anti-aliased
// or not) lays the colour over the bitmap.
#pragma once

#include <string_view>

#include "engine/drawing/U_Bitmap32.h"
#include "platform/TextEngine.h"

namespace orv {

// The font's colour (red, green and blue, system colours resolved) as an opaque colour.
TColor32 FontColor32(const TTextFont& Font);

// Draws one line of Text in the font selected in Engine with the top-left corner of its cell
// at (X, Y) (as the engine's LineOut places it), in colour C; each covered pixel gets C with
// its alpha scaled by the coverage, laid over what is there.
void DrawTextLine(TBitmap32& Target, TTextEngine& Engine, int X, int Y, std::u32string_view Text, TColor32 C,
                  bool AntiAlias, bool RightToLeft = false);

}  // namespace orv
