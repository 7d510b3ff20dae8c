// The highlight of a menu page: the 8-bit image of the button glyphs, its description for the
// sub-picture coder, the button colour table, and what the navigation packs show of it.
#include <algorithm>

#include "engine/dvd/U_Menu_50.h"

namespace orv {

// Each of the 16 values keeps only its low 4 bits. For example, with SelectColors {1,2,3,4}, byte
// 0 is pair(3,2) = 0x43 and byte 1 is pair(1,0) = 0x21.
std::array<std::uint8_t, 8> TMenuColorGroup::Bytes() const {
    // Fields f0-f15: selection colours, selection contrasts, action colours, action
    // contrasts; each byte holds two fields, the higher-numbered in the high nibble.
    std::array<std::uint8_t, 16> f{};
    for (int k = 0; k < 4; ++k) {
        f[static_cast<std::size_t>(k)] = SelectColors[static_cast<std::size_t>(k)];
        f[static_cast<std::size_t>(4 + k)] = SelectContrasts[static_cast<std::size_t>(k)];
        f[static_cast<std::size_t>(8 + k)] = ActionColors[static_cast<std::size_t>(k)];
        f[static_cast<std::size_t>(12 + k)] = ActionContrasts[static_cast<std::size_t>(k)];
    }
    auto pair = [&](int Hi, int Lo) {
        return static_cast<std::uint8_t>(((f[static_cast<std::size_t>(Hi)] & 15) << 4) |
                                         (f[static_cast<std::size_t>(Lo)] & 15));
    };
    return {pair(3, 2), pair(1, 0), pair(7, 6), pair(5, 4), pair(11, 10), pair(9, 8), pair(15, 14), pair(13, 12)};
}

// Group g fills bytes 8g to 8g+7 of the 24-byte table.
void TMenuPage::WriteColorTable(std::span<std::uint8_t, 24> Target) const {
    for (std::size_t g = 0; g < MenuColorGroups.size(); ++g) {
        const auto bytes = MenuColorGroups[g].Bytes();
        std::copy(bytes.begin(), bytes.end(), Target.begin() + static_cast<std::ptrdiff_t>(g * 8));
    }
}

std::array<std::uint8_t, 24> TMenuPage::ColorTable() const {
    std::array<std::uint8_t, 24> t{};
    WriteColorTable(t);
    return t;
}

namespace {

// The page colour (1-15) nearest to an opaque glyph pixel.
std::uint8_t NearestPageColor(TColor32 C) {
    // The search starts at 1, so index 0 is never chosen. The strict < keeps the lowest index
    // among equally near colours.
    int best = 1;
    long long bestDistance = -1;
    for (int i = 1; i < 16; ++i) {
        const TColor32 p = MenuPageColors[static_cast<std::size_t>(i)];
        const long long dr = RedOf(p) - RedOf(C), dg = GreenOf(p) - GreenOf(C), db = BlueOf(p) - BlueOf(C);
        const long long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace

// Every glyph pixel with alpha of 128 or more is written at its button's rectangle origin as the
// nearest page colour index, and the rest of the image stays 0. The colours and the one-area
// description for the sub-picture coder are built alongside.
void TMenuPage::BuildHighlight() {
    const int W = collection_.CanvasWidth(), H = collection_.CanvasHeight();
    // The row stride is rounded up to even: W 719 gives 720, and 720 stays 720.
    const int stride = (W + 1) & ~1;
    if (highlight_.Width() != stride || highlight_.Height() != H) highlight_.Resize(stride, H);
    highlight_.Fill(0);
    for (const auto& b : buttons_) {
        // Rectangle recomputes the button's position from its relative coordinates and glyph size.
        const TMenuRect& r = b->Rectangle(W, H);
        for (int y = 0; y < b->Glyph.Height(); ++y)
            for (int x = 0; x < b->Glyph.Width(); ++x) {
                const TColor32 c = b->Glyph.Pixel(x, y);
                // Pixels past the right edge of the canvas are skipped.
                if (AlphaOf(c) < 128 || r.Left + x >= W) continue;
                highlight_.SetPixel(r.Left + x, r.Top + y, NearestPageColor(c));
            }
    }
    // Each of the four colours takes alpha 255 minus its contrast, so contrast 0 is fully opaque.
    for (std::size_t k = 0; k < 4; ++k) {
        const TColor32 c = MenuPageColors[static_cast<std::size_t>(MenuHighlightColorIndex[k])];
        highlightColors_[k] = SttColor32(RedOf(c), GreenOf(c), BlueOf(c),
                                         static_cast<std::uint8_t>(255 - MenuHighlightContrast[k]));
    }
    // The area starts 2 lines down, the same offset DrawHighlightPreview assumes.
    TSubPArea area;
    area.X = 0;
    area.Y = 2;
    area.Width = static_cast<std::uint16_t>(W);
    area.Height = static_cast<std::uint16_t>(H);
    area.ColorMode = SPU_CM_COLORS4;
    area.Stride = stride;
    area.Colors = highlightColors_.data();
    area.Pixels = highlight_.Bits();
    // The area points into highlight_ and highlightColors_, so both must stay unchanged until
    // Build has read the description.
    description_ = TSubPBuildRequest{};
    description_.Areas.push_back(area);
    description_.Pal = collection_.Pal();
}

// Records the start time on the page and builds what the navigation packs carry: the colour table
// and up to kMaxNavButtons buttons, in page order.
TNavHighlight MenuPageHighlight(TMenuPage& Page, std::int64_t HighlightStart) {
    Page.HighlightStart = HighlightStart;
    TNavHighlight h;
    h.HighlightStart = HighlightStart;
    h.ColorTable = Page.ColorTable();
    const int W = Page.Collection().CanvasWidth(), H = Page.Collection().CanvasHeight();
    for (int i = 0; i < Page.Count() && i < kMaxNavButtons; ++i) {
        TMenuButton& b = Page.Button(i);
        const TMenuRect& r = b.Rectangle(W, H);
        TNavButton n;
        n.ColorGroup = b.ColorGroup();
        n.AutoAction = b.AutoAction;
        n.Left = r.Left;
        n.Right = r.Right;
        n.Top = r.Top;
        n.Bottom = r.Bottom;
        // Neighbour numbers are 1-based. A button without a neighbour in a direction names itself.
        n.Up = b.UpNumber();
        n.Down = b.DownNumber();
        n.LeftNeighbour = b.LeftNumber();
        n.RightNeighbour = b.RightNumber();
        n.Command = b.Command();
        h.Buttons.push_back(n);
    }
    return h;
}

// Scales the highlight image onto Target and blends each code 0-3 pixel in its colour. The
// selected button's rectangle uses its colour group's selection colours.
void DrawHighlightPreview(const TMenuPage& Page, TBitmap32& Target, int Selected) {
    const TPicture8& img = Page.HighlightImage();
    if (img.Empty() || Target.Empty()) return;
    const int W = Page.Collection().CanvasWidth(), H = Page.Collection().CanvasHeight();
    // The unit lies 2 lines down on a picture of H + 4 lines.
    const int frameH = H + 4;
    const TMenuRect* sel = Selected >= 0 && Selected < Page.Count() ? &Page.Button(Selected).Rect() : nullptr;
    // Colour groups 1-3 map to entries 0-2; out-of-range groups are clamped.
    const TMenuColorGroup* group =
        sel ? &MenuColorGroups[static_cast<std::size_t>(std::clamp(Page.Button(Selected).ColorGroup(), 1, 3) - 1)]
            : nullptr;
    for (int y = 0; y < Target.Height(); ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * frameH / Target.Height()) - 2;
        if (sy < 0 || sy >= H) continue;
        for (int x = 0; x < Target.Width(); ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * W / Target.Width());
            const int code = img.Pixel(sx, sy);
            // Only codes 0-3 have entries in the four-entry tables; higher codes are not drawn.
            if (code > 3) continue;
            int color = MenuHighlightColorIndex[static_cast<std::size_t>(code)];
            int contrast = MenuHighlightContrast[static_cast<std::size_t>(code)];
            if (sel && sx >= sel->Left && sx <= sel->Right && sy >= sel->Top && sy <= sel->Bottom) {
                color = group->SelectColors[static_cast<std::size_t>(code)];
                // Selection contrasts are 4-bit, so times 17 maps 15 to 255.
                contrast = group->SelectContrasts[static_cast<std::size_t>(code)] * 17;
            }
            if (contrast == 0) continue;
            const TColor32 c = MenuPageColors[static_cast<std::size_t>(color)];
            // The colour's alpha byte is replaced by the contrast before blending over the pixel
            // already there.
            Target.SetPixel(x, y, BlendOver((c & 0x00FFFFFFu) | (static_cast<TColor32>(contrast) << 24),
                                            Target.Pixel(x, y)));
        }
    }
}

}  // namespace orv
