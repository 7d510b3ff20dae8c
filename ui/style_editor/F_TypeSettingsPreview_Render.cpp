/*
 * Draws the style preview without any window. It builds a palette from the style's four colours
 * and renders the lines with TSubtitleMap32. It then clears the display to the border colour and
 * stretches first the background and then the subtitle into the centred 4:3 or 16:9 frame, each
 * blended over what lies below.
 */
#include "ui/style_editor/F_TypeSettingsPreview_Render.h"

#include "engine/base/U_Round.h"
#include "engine/subtitles/U_SttPalette.h"
#include "engine/subtitles/U_SubtitleMap32.h"

namespace orv {

TRect32 PreviewFrameRect(int Width, int Height, bool Wide) {
    if (Width <= 0 || Height <= 0) return {};
    const double Num = Wide ? 16.0 : 4.0, Den = Wide ? 9.0 : 3.0;
    int W = Width, H = Height;
    // For example, 800 x 500 with Wide: 1.6 is less than 16/9, so the width is kept and H =
    // round(800 / 16 * 9) = 450, Y = 25, giving {0, 25, 800, 475}.
    if (static_cast<double>(Width) / Height >= Num / Den)
        W = static_cast<int>(RoundHalfEven(Height / Den * Num));
    else
        H = static_cast<int>(RoundHalfEven(Width / Num * Den));
    const int X = (Width - W) / 2, Y = (Height - H) / 2;
    return {X, Y, X + W, Y + H};
}

TBitmap32 DefaultPreviewBackground() {
    TBitmap32 B(PreviewBackgroundWidth, PreviewBackgroundHeight);
    B.Clear(PreviewBackgroundColor);
    return B;
}

void RenderStylePreview(const TTypeSettingEntry& Style, const TSttLines& Lines, const TBitmap32& Background,
                        TBitmap32& Display, bool Wide, std::unique_ptr<TTextEngine> Engine) {
    // The palette gets the text, shadow, outline and background colours, in that order.
    TDVDPalette Palette;
    Palette.Add(Style.CText());
    Palette.Add(Style.CShadow());
    Palette.Add(Style.COutline());
    Palette.Add(Style.CBackground());
    TSubtitleMap32 Map(&Palette, &Style, std::move(Engine));
    Map.SetLines(Lines);
    Map.Prepare();

    Display.Clear(PreviewBorderColor);
    const TRect32 Frame = PreviewFrameRect(Display.Width(), Display.Height(), Wide);
    // With a zero-size display the frame is empty and nothing is drawn; the lines were still
    // prepared.
    if (Frame.Empty()) return;
    TBitmap32 Subtitle = Map.Bitmap();
    // The subtitle keeps its hard pixel edges (a player shows no smoothing) and lies over
    // the background with its own alpha.
    TBitmap32 Back = Background;
    Back.DrawMode = TDrawMode::Blend;
    Back.DrawTo(Display, Frame, TResampler::Draft);
    Subtitle.DrawMode = TDrawMode::Blend;
    Subtitle.DrawTo(Display, Frame, TResampler::Nearest);
}

}  // namespace orv
