// The subtitle renderer with a coloured 32-bit output, for previews: the finished picture of
// pixel classes becomes a bitmap in the colours and transparencies a player shows.
#pragma once

#include <memory>

#include "engine/drawing/U_Bitmap32.h"
#include "engine/subtitles/U_SubtitleMap8.h"

namespace orv {

// A subtitle colour word as a 32-bit bitmap colour: the same red, green and blue, alpha
// 255 minus the transparency byte.
constexpr TColor32 SttColorToColor32(TSttColor Color) {
    return (static_cast<TColor32>(255u - SttTransparency(Color)) << 24) | (Color & 0x00FFFFFFu);
}

class TSubtitleMap32 : public TSubtitleMap8 {
public:
    TSubtitleMap32(TDVDPalette* Palette, const TTypeSettingEntry* Style,
                   std::unique_ptr<TTextEngine> Engine = nullptr);

    // Copies the finished picture into Bitmap, each pixel in the colour of its class:
    // 0 CBackground, 1 CShadow, 2 COutline, 3 CText (any other class stays white).
    void Deliver() override;

    // The picture in colour (the style's picture size once prepared).
    const TBitmap32& Bitmap() const { return bitmap_; }

private:
    TBitmap32 bitmap_;
};

}  // namespace orv
