// Drawing a menu page: background (picture or default gradient), title, entry labels and
// page counter, and putting the two layers together.
#include <algorithm>

#include "engine/base/U_Format.h"
#include "engine/base/U_Round.h"
#include "engine/dvd/U_Bitmap32Gradient.h"
#include "engine/dvd/U_Menu_50.h"

namespace orv {

void TMenuPage::Render(int Width, int Height) {
    if (Width <= 0 || Height <= 0) return;
    // The picture to draw from: the collection's picture unless the page's layer already
    // has the size (so each size is scaled from the picture itself), else the page's layer.
    const TBitmap32& picture = collection_.BackgroundPicture();
    const bool sized = BackgroundLayer.Width() == Width && BackgroundLayer.Height() == Height;
    const TBitmap32* source = !picture.Empty() && !sized ? &picture : &BackgroundLayer;
    if (source->Empty()) {
        BackgroundLayer.SetSize(Width, Height);
        TBitmap32Gradient g(BackgroundLayer);
        g.SetStyle(2);
        g.SetColorFrom(0xFF0000FFu);
        g.SetColorTo(0xFFFFFFFFu);
        g.SetSteps(100);
        g.Paint();
        source = &BackgroundLayer;
    }
    if (source->Width() != Width || source->Height() != Height) {
        const int pw = source->Width(), ph = source->Height();
        double s = static_cast<double>(Width) / pw;
        if (RoundHalfEven(ph * s) > Height) s = static_cast<double>(Height) / ph;
        const int sw = std::min(pw, static_cast<int>(RoundHalfEven(Width / s)));
        const int sh = std::min(ph, static_cast<int>(RoundHalfEven(Height / s)));
        const int sl = (pw - sw) / 2, st = (ph - sh) / 2;
        BackgroundLayer = Resample(*source, TRect32{sl, st, sl + sw, st + sh}, Width, Height, TResampler::Draft);
    }
    BackgroundLayer.DrawMode = TDrawMode::Blend;

    ForegroundLayer.SetSize(Width, Height);
    ForegroundLayer.DrawMode = TDrawMode::Blend;

    TTextEngine& engine = collection_.TextEngine();
    if (!collection_.Title.empty()) {
        TShadowedText t(&engine);
        t.SetFont(collection_.TitleFont());
        t.Text = collection_.Title;
        t.DrawCentered(ForegroundLayer, Width / 2, static_cast<int>(Trunc(Height * 0.1)));
    }
    for (const auto& b : buttons_) {
        if (b->Caption.empty()) continue;
        TShadowedText t(&engine);
        t.SetFont(b->Font);
        t.Text = b->Caption;
        const int x = static_cast<int>(Trunc(Width * b->RelativeX));
        t.DrawFitted(ForegroundLayer, x, static_cast<int>(Trunc(Height * b->RelativeY)), Width - x - 50);
    }
    if (collection_.PageCount() > 1) {
        TShadowedText t(&engine);
        t.SetFont(collection_.ItemsFont());
        t.Text = Format("%d / %d", {TFmtArg(index_ + 1), TFmtArg(collection_.PageCount())});
        t.DrawCentered(ForegroundLayer, Width / 2, static_cast<int>(Trunc(Height * 0.9)));
    }
}

void TMenuPage::DrawTo(TBitmap32& Target, std::uint8_t BackgroundAlpha, bool Resize, int Width, int Height) const {
    if (Resize) {
        Target.SetSize(Width, Height);
        Target.Clear(clBlack32);
    }
    BackgroundLayer.DrawTo(Target, 0, 0, TDrawMode::Blend, BackgroundAlpha);
    ForegroundLayer.DrawTo(Target, 0, 0, TDrawMode::Blend, 255);
}

void TMenuPage::SetPreviewSize(TBitmap32& Bitmap, bool Pal, bool Wide) {
    const int h = Pal ? 576 : 480;
    // h x 180 / (h / 3) and h x 45 / (h / 9), in whole numbers: 540 and 405.
    int height = Wide ? h * 45 * 9 / h : h * 180 * 3 / h;
    height += height & 1;
    Bitmap.SetSize(720, height);
}

}  // namespace orv
