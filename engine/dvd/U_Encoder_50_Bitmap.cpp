/*
 * Sizing and clearing of the encoder's drawing surface: a zero or negative side empties it
 * entirely, and every resize zero-fills each pixel.
 */
#include "engine/dvd/U_Encoder_50_Bitmap.h"

#include <algorithm>

namespace orv {

void TEncoderBitmap::SetSize(int Width, int Height) {
    Width_ = std::max(Width, 0);
    Height_ = std::max(Height, 0);
    if (Width_ == 0 || Height_ == 0) Width_ = Height_ = 0;
    Pixels_.assign(static_cast<std::size_t>(Width_) * static_cast<std::size_t>(Height_), 0u);
}

void TEncoderBitmap::Clear(std::uint32_t Color) { std::fill(Pixels_.begin(), Pixels_.end(), Color); }

}  // namespace orv
