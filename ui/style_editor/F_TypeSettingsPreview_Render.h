// What the subtitle style preview draws, without a window: sample lines rendered with a
// style in its DVD colours over a background picture, letterboxed into a 4:3 or 16:9 frame.
#pragma once

#include <memory>

#include "engine/drawing/U_Bitmap32.h"
#include "engine/subtitles/U_SubtitleMap.h"

namespace orv {

class TTextEngine;

// The preview's own picture size: styles are rescaled to it before drawing.
inline constexpr int PreviewRenderWidth = 720;
inline constexpr int PreviewRenderHeight = 572;
// The background before a picture is chosen, and after one that cannot be read.
inline constexpr int PreviewBackgroundWidth = 320;
inline constexpr int PreviewBackgroundHeight = 256;
inline constexpr TColor32 PreviewBackgroundColor = 0xFFC0DCC0u;
// What lies outside the frame.
inline constexpr TColor32 PreviewBorderColor = 0xFF000000u;

// The frame of aspect 16:9 (Wide) or 4:3 inside a display of Width x Height: the display's
// full height when the display is as wide as the frame or wider, else its full width;
// centred on the other side.
TRect32 PreviewFrameRect(int Width, int Height, bool Wide);

// A fresh default background picture.
TBitmap32 DefaultPreviewBackground();

// Clears Display and draws Background and then the subtitle lines, rendered with Style in
// its colours and transparencies, each stretched into the frame and laid over what lies
// below. Engine: the text engine to draw with (the program's when none is given).
void RenderStylePreview(const TTypeSettingEntry& Style, const TSttLines& Lines, const TBitmap32& Background,
                        TBitmap32& Display, bool Wide, std::unique_ptr<TTextEngine> Engine = nullptr);

}  // namespace orv
