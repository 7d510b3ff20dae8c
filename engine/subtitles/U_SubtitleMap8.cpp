/*
 * Draws laid-out subtitle lines into an 8-bit picture of pixel classes, then derives the outline,
 * the shadow, a 32-bit copy and the coder's area from it. Render clears the picture and draws each
 * character through the text engine: left to right with tag states, or right to left as whole
 * lines. OutlineAndShadow then grows the outline and shadow classes, swapping between two work
 * buffers. Deliver and BuildArea export the result. AssignTypeSetting sizes the picture and bitmap
 * from the style's render resolution, and it clears the buffers the area points into.
 */
#include "engine/subtitles/U_SubtitleMap8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/subtitles/U_SrtTagParser.h"

namespace orv {

// --- filters ---

void SubtitleOutlinePass(const std::uint8_t* Source, std::uint8_t* Dest, int Width, int Height, bool FullConnexity) {
    // Dest starts as a copy and neighbours are read only from Source, so an outline pixel added in
    // this pass does not spread until the next pass.
    if (Width <= 0 || Height <= 0) return;
    const std::size_t w = static_cast<std::size_t>(Width);
    std::memcpy(Dest, Source, w * static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y) {
        const std::uint8_t* row = Source + static_cast<std::size_t>(y) * w;
        // A missing row is null, so pixels on the edge only test the neighbours inside the
        // picture.
        const std::uint8_t* up = y > 0 ? row - w : nullptr;
        const std::uint8_t* down = y + 1 < Height ? row + w : nullptr;
        std::uint8_t* out = Dest + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < Width; ++x) {
            if (row[x] != 0) continue;
            const bool l = x > 0, r = x + 1 < Width;
            bool touch = (l && row[x - 1]) || (r && row[x + 1]) || (up && up[x]) || (down && down[x]);
            // Diagonals are tested only when no direct neighbour matched and full connexity is
            // asked for.
            if (!touch && FullConnexity)
                touch = (up && ((l && up[x - 1]) || (r && up[x + 1]))) ||
                        (down && ((l && down[x - 1]) || (r && down[x + 1])));
            if (touch) out[x] = 2;
        }
    }
}

void SubtitleShadowPass(const std::uint8_t* Source, std::uint8_t* Dest, int Width, int Height, int DX, int DY) {
    if (Width <= 0 || Height <= 0) return;
    const std::size_t w = static_cast<std::size_t>(Width);
    std::memcpy(Dest, Source, w * static_cast<std::size_t>(Height));
    // Source pixel (x, y) casts onto (x + DX, y + DY): only pairs inside the picture.
    const int x0 = std::max(0, -DX), x1 = std::min(Width, Width - DX);
    const int y0 = std::max(0, -DY), y1 = std::min(Height, Height - DY);
    // For Width 100 and DX 3, x runs from 0 to 96 and casts onto 3 to 99. For DX -3 it runs from 3
    // to 99 and casts onto 0 to 96.
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* src = Source + static_cast<std::size_t>(y) * w;
        const std::uint8_t* under = Source + static_cast<std::size_t>(y + DY) * w;
        std::uint8_t* out = Dest + static_cast<std::size_t>(y + DY) * w;
        // Only background under the cast turns into shadow, so text and outline are never covered.
        // Reading from Source stops new shadow pixels from casting further shadow.
        for (int x = x0; x < x1; ++x)
            if (src[x] != 0 && under[x + DX] == 0) out[x + DX] = 1;
    }
}

bool SubtitleShadowOffset(E_Subtitle_Align Direction, int Distance, int& DX, int& DY) {
    // The direction's value gives column value % 3 and row value / 3. For example, 2 with distance
    // 4 is column 2, row 0, which gives DX 4 and DY 4.
    if (Direction == STTA_MIDDLE_CENTER || Direction > STTA_TOPRIGHT) {
        DX = DY = 0;
        return false;
    }
    const int col = Direction % 3, row = Direction / 3;
    DX = (col - 1) * Distance;
    DY = (1 - row) * Distance;  // bottom row: down (y grows downwards)
    return true;
}

// --- TSubtitleMap8 ---

TSubtitleMap8::TSubtitleMap8(TDVDPalette* Palette, const TTypeSettingEntry* Style, std::unique_ptr<TTextEngine> Engine)
    : TSubtitleMap(Palette, Style), engine_(Engine ? std::move(Engine) : CreateTextEngine()) {
    // When no style is given, the base's private entry is passed instead, so the picture and
    // bitmap are still sized from it.
    TSubtitleMap8::AssignTypeSetting(Style ? Style : style_.get());
}

TSubtitleMap8::~TSubtitleMap8() = default;

void TSubtitleMap8::AssignTypeSetting(const TTypeSettingEntry* Style) {
    if (!Style) return;
    // The buffers belong to the old size. area_ is reset below so that no area keeps pointing into
    // them.
    work_[0].clear();
    work_[1].clear();
    bitmap32_.reset();
    TSubtitleMap::AssignTypeSetting(Style);
    width_ = style_->RenderResX();
    height_ = style_->RenderResY();
    picture_.Resize(width_, height_);
    // The bitmap is made only when the two sizes sum above zero. Every pixel starts as alpha 0xFF
    // with colour 0.
    if (width_ + height_ > 0) {
        bitmap32_ = std::make_unique<TSubtitleBitmap32>();
        bitmap32_->Width = width_;
        bitmap32_->Height = height_;
        bitmap32_->Pixels.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFF000000u);
    }
    area_ = TSubPArea{};
}

TTextSize TSubtitleMap8::GetTextExtent(const std::u32string& Text) {
    TTextSize s = engine_->TextExtent(Text);
    // With Spacing 2, a three-character string measures 6 pixels wider than the engine reports.
    s.cx += style_->Spacing() * static_cast<int>(Text.size());
    return s;
}

int TSubtitleMap8::LineBreakForFont(const TTextFont& Font) { return DefaultLineBreakForFont(Font, engine_.get()); }

int TSubtitleMap8::CharAdvance(char32_t C, std::uint32_t FontStyle) {
    // This changes the engine's selected font. The drawing paths select their own font again
    // before they draw.
    TTextFont F = style_->Font();
    F.Style = FontStyle;
    engine_->SelectFont(F);
    return GetTextExtent(std::u32string(1, C)).cx;
}

std::uint8_t TSubtitleMap8::ClassOf(TSttColor Color) const {
    // The colours are tested in order, so when two style colours are equal the lower class wins. A
    // tag colour that matches none of the first three becomes class 3.
    if (Color == style_->CBackground()) return 0;
    if (Color == style_->CShadow()) return 1;
    if (Color == style_->COutline()) return 2;
    return 3;
}

void TSubtitleMap8::Render() {
    picture_.Fill(0);
    if (!picture_.Empty()) {
        if (style_->RTLReadingOrder()) RenderRightToLeft();
        else RenderLeftToRight();
        OutlineAndShadow();
    }
    // Deliver and BuildArea run even when nothing was drawn, so the bitmap and area always follow
    // the current picture.
    Deliver();
    BuildArea();
}

void TSubtitleMap8::RenderLeftToRight() {
    const TTypeSettingEntry& st = *style_;
    TTextFont font = st.Font();
    const TSrtTagState base{st.Font().Style, st.CText(), {}};
    TSrtTagFactory parser;
    TSrtTagStateStack& stack = parser.States();
    TSrtTagState top = base;
    // The stack is rebuilt before measuring and again before drawing, so both passes see the same
    // tag state at each character.
    auto reset = [&] {
        stack.Clear();
        stack.Push();
        stack.SetTop(base);
        top = base;
    };
    auto selectTop = [&] {
        stack.GetTop(top);
        font.Style = top.Style;
        engine_->SelectFont(font);
    };

    // Measuring: every character alone, in the state the tags before it leave.
    const std::size_t n = lines_.size();
    std::vector<int> lineWidth(n, 0);
    int maxW = 0, maxH = 0, blockW = 0, boxH = 0;
    reset();
    for (std::size_t i = 0; i < n; ++i) {
        if (Aborted()) return;
        // The tagged source line is used when one exists at this index, otherwise the laid-out
        // line itself.
        std::u32string_view line = i < sourceLines_.size() ? sourceLines_[i] : lines_[i];
        while (!line.empty()) {
            if (TSrtTag* tag = parser.ParseTag(line)) {
                tag->Apply(stack);
                continue;
            }
            const char32_t c = TakeChar(line);
            selectTop();
            const TTextSize e = GetTextExtent(std::u32string(1, c));
            lineWidth[i] += e.cx;
            maxW = std::max(maxW, e.cx);
            maxH = std::max(maxH, e.cy);
        }
        blockW = std::max(blockW, lineWidth[i]);
        // boxH adds the running maximum height once per line. For example, lines whose tallest
        // characters are 20 and then 15 pixels give boxH 40.
        boxH += maxH;
    }

    // A scratch picture four cells wide and high takes each character with room for overhangs.
    TPicture8 scratch(4 * maxW, 4 * maxH);
    // With maxW 10 the scratch is 40 wide and the character starts at x 15, which leaves room for
    // overhangs on both sides.
    const int ox = 3 * maxW / 2, oy = 3 * maxH / 2;

    reset();
    // The font height may be negative, so its magnitude sets the line step of h + 4.
    const int h = std::abs(st.Font().Height);
    const int W = width_, H = height_;
    const int row = st.Align() / 3, col = st.Align() % 3;
    const int lineStep = h + 4;
    // The block's height in 64 bits: many lines of a large font must not overflow.
    const std::int64_t blockH = static_cast<std::int64_t>(n) * lineStep;
    std::int64_t blockTop = 0;
    // With H 480, margin 20 and three lines of step 28 (blockH 84), row 0 starts at 376 and row 1
    // at 188. The block is centred in the space above the margin.
    switch (row) {
        case 0: blockTop = H - st.VertMargin() - blockH; break;
        case 1: blockTop = (H - st.VertMargin() - blockH) / 2; break;
        default: blockTop = st.VertMargin(); break;
    }
    // Clamping to half the int range keeps the later y + lineStep and y - oy sums inside int.
    int y = static_cast<int>(std::clamp<std::int64_t>(blockTop, INT32_MIN / 2, INT32_MAX / 2));
    // Column 1 centres in the whole width and ignores the margins. With W 720, width 200 and right
    // margin 30, column 2 gives 490.
    auto leftFor = [&](int width) {
        switch (col) {
            case 0: return static_cast<int>(st.LeftMargin());
            case 1: return (W - width) / 2;
            default: return W - (st.RightMargin() + width);
        }
    };
    // The box is painted in class 2 over the widest line's width and boxH, before any text is
    // added on top.
    if (st.OpaqueBox()) picture_.FillRect(leftFor(blockW), y, blockW, boxH, 2);

    for (std::size_t i = 0; i < n; ++i) {
        if (Aborted()) return;
        // A line wider than the picture would start left of it, so it is held at 0.
        int x = std::max(leftFor(lineWidth[i]), 0);
        std::u32string_view line = i < sourceLines_.size() ? sourceLines_[i] : lines_[i];
        // A line wholly above or below the picture only passes its tags on.
        const bool rowShows = y - oy + scratch.Height() > 0 && y - oy < H;
        while (!line.empty()) {
            if (TSrtTag* tag = parser.ParseTag(line)) {
                tag->Apply(stack);
                continue;
            }
            const char32_t c = TakeChar(line);
            selectTop();
            const std::u32string one(1, c);
            // Each character goes alone into the cleared scratch, in the class of its tag colour,
            // and is merged back with the scratch offset removed, so overhangs are kept.
            // Characters past the right edge are skipped but still advance x.
            if (rowShows && !scratch.Empty() && x - ox < W) {
                scratch.Fill(0);
                engine_->TextOut(scratch, ox, oy, one, ClassOf(top.Color));
                picture_.OrFrom(scratch, x - ox, y - oy);
            }
            x += GetTextExtent(one).cx;
        }
        y += lineStep;
    }
}

// Tags, alignment and horizontal margins play no part here. Each line is drawn whole in the
// style's font and text class, centred across the width and stacked up from the bottom margin.
void TSubtitleMap8::RenderRightToLeft() {
    const TTypeSettingEntry& st = *style_;
    engine_->SelectFont(st.Font());
    const int h = std::abs(st.Font().Height);
    const int n = static_cast<int>(lines_.size());
    int y = height_ - st.VertMargin() - n * (h + 4);
    const std::uint8_t cls = ClassOf(st.CText());
    for (const auto& line : lines_) {
        const TTextSize e = engine_->LineExtent(line, true);
        engine_->LineOut(picture_, (width_ - e.cx) / 2, y, line, true, cls);
        y += h + 4;
    }
}

void TSubtitleMap8::OutlineAndShadow() {
    const std::size_t size = picture_.Pixels().size();
    work_[0].assign(picture_.Bits(), picture_.Bits() + size);
    work_[1].resize(size);
    bool changed = false;
    // The outline needs colorCount_ below 3 and the shadow needs it below 2. The outline comes
    // first, so the shadow is cast by text and outline together.
    if (colorCount_ < 3) {
        for (int pass = 0; pass < style_->OutlineSize(); ++pass) {
            SubtitleOutlinePass(work_[0].data(), work_[1].data(), width_, height_, style_->FullConnexity());
            // A pass that adds nothing (the outline fills the picture) ends them: a style's
            // outline of thousands of pixels would otherwise cost thousands of passes.
            const bool Grew = work_[0] != work_[1];
            // After the swap, work_[0] holds the latest result, which the next pass and the final
            // copy read.
            std::swap(work_[0], work_[1]);
            changed = true;
            if (!Grew) break;
        }
    }
    int dx = 0, dy = 0;
    if (colorCount_ < 2 && style_->ShadowOffset() > 0 &&
        SubtitleShadowOffset(style_->ShadowAlign(), style_->ShadowOffset(), dx, dy)) {
        SubtitleShadowPass(work_[0].data(), work_[1].data(), width_, height_, dx, dy);
        std::swap(work_[0], work_[1]);
        changed = true;
    }
    // The picture is rewritten only when some pass ran.
    if (changed) std::copy(work_[0].begin(), work_[0].end(), picture_.Bits());
}

void TSubtitleMap8::Deliver() {
    // Nothing is copied when there is no bitmap or its size no longer matches the picture.
    if (!bitmap32_ || bitmap32_->Pixels.size() != picture_.Pixels().size()) return;
    const auto& px = picture_.Pixels();
    for (std::size_t i = 0; i < px.size(); ++i) bitmap32_->Pixels[i] = Picture8TableColor(px[i]);
}

void TSubtitleMap8::BuildArea() {
    // The area points into this copy, not into picture_, and into areaColors_. Both stay in place
    // until the next Render or AssignTypeSetting.
    work_[0] = picture_.Pixels();
    areaColors_ = {style_->CBackground(), style_->CShadow(), style_->COutline(), style_->CText()};
    area_ = TSubPArea{};
    area_.X = 0;
    area_.Y = 2;
    area_.Width = static_cast<std::uint16_t>(picture_.Width());
    area_.Height = static_cast<std::uint16_t>(picture_.Height());
    area_.ColorMode = SPU_CM_COLORS4;
    // The rows of the copy are exactly one picture width apart.
    area_.Stride = picture_.Width();
    area_.Colors = areaColors_.data();
    // An empty picture gives a null pixel pointer instead of a pointer into an empty vector.
    area_.Pixels = work_[0].empty() ? nullptr : work_[0].data();
}

// --- default line length ---

int DefaultLineBreakForFont(const TTextFont& Font, TTextEngine* Engine) {
    std::unique_ptr<TTextEngine> own;
    // Without a caller's engine, a temporary one is created and lasts only for this call.
    if (!Engine) {
        own = CreateTextEngine();
        Engine = own.get();
    }
    Engine->SelectFont(Font);
    const int w = Engine->TextExtent(U"none").cx;
    // When "none" measures 55 pixels this gives 3300 / 55 = 60 characters.
    return w < 1 ? 60 : 3300 / w;
}

int DefaultLineBreak(const std::string& Name, int Size, bool Bold, bool Italic, TTextEngine* Engine) {
    // The font is built from the name, size and bold and italic bits, then measured as above.
    TTextFont f;
    f.Name = Name;
    f.SetSize(Size);
    f.Style = (Bold ? fsBold : 0) | (Italic ? fsItalic : 0);
    return DefaultLineBreakForFont(f, Engine);
}

}  // namespace orv
