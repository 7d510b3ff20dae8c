// Menu buttons and their layout on a page: entries, arrows, neighbours, targets, rectangles.
#include <array>

#include "engine/base/U_Round.h"
#include "engine/dvd/U_IfoCommands.h"
#include "engine/dvd/U_Menu_50.h"

namespace orv {

// Setting target 0 at once means command_ always holds a jump.
TMenuButton::TMenuButton(TMenuPage& Page) : Font(MenuItemsFont()), page_(Page) { SetTarget(0); }

// An entry glyph is a square filled with page colour 1.
void TMenuButton::MakeEntryGlyph() {
    Glyph.SetSize(MenuGlyphSize, MenuGlyphSize);
    Glyph.FillRect(0, 0, MenuGlyphSize - 1, MenuGlyphSize - 1, MenuPageColors[1]);
}

// An arrow glyph is a triangle in page colour 1, pointing in Direction, on a ground of page colour
// 0.
void TMenuButton::MakeArrowGlyph(TArrowDirection Direction) {
    Glyph.SetSize(MenuGlyphSize, MenuGlyphSize);
    Glyph.Clear(MenuPageColors[0]);
    const double W = Glyph.Width(), H = Glyph.Height();
    std::array<TFloatPoint, 3> p;
    switch (Direction) {
        case TArrowDirection::Left: p = {{{W, 0}, {0, H / 2}, {W, H}}}; break;
        case TArrowDirection::Right: p = {{{0, 0}, {W, H / 2}, {0, H}}}; break;
        case TArrowDirection::Up: p = {{{0, H}, {W / 2, 0}, {W, H}}}; break;
        case TArrowDirection::Down: p = {{{0, 0}, {W, 0}, {W / 2, H}}}; break;
    }
    Glyph.FillPolygon(p, MenuPageColors[1]);
}

// Gives the 1-based position on the page. A null neighbour resolves to the button itself.
int TMenuButton::NumberOf(const TMenuButton* B) const { return page_.IndexOf(B ? B : this) + 1; }
int TMenuButton::UpNumber() const { return NumberOf(up_); }
int TMenuButton::DownNumber() const { return NumberOf(down_); }
int TMenuButton::LeftNumber() const { return NumberOf(left_); }
int TMenuButton::RightNumber() const { return NumberOf(right_); }

// The command is rebuilt on each change, so it always jumps to the current target.
void TMenuButton::SetTarget(std::uint8_t Target) {
    target_ = Target;
    JumpSSVmgmPgc(command_, Target);
}

// The glyph sits 10 pixels left of the text anchor and is centred on it vertically. For canvas 720
// x 576, RelativeX 0.5, RelativeY 0.5 and a 20 x 20 glyph: Left 330, Right 351, Top 278, Bottom
// 299.
const TMenuRect& TMenuButton::Rectangle(int CanvasWidth, int CanvasHeight) {
    const int w = Glyph.Width(), h = Glyph.Height();
    rect_.Left = static_cast<int>(Trunc(CanvasWidth * RelativeX)) - w - 10;
    rect_.Right = rect_.Left + w + 1;
    rect_.Top = static_cast<int>(Trunc(CanvasHeight * RelativeY)) - h / 2;
    rect_.Bottom = rect_.Top + h + 1;
    return rect_;
}

// Replaces all buttons with one entry per name, then lays them out; arrows are added only when
// there is more than one page.
void TMenuPage::BuildButtons(const std::vector<std::string>& Names) {
    buttons_.clear();
    const int perPage = collection_.EntriesPerPage();
    const int pages = collection_.PageCount();
    entryCount_ = static_cast<int>(Names.size());
    // Target example: 6 entries per page, page index 1, entry 0, 3 pages gives 6 + 0 + 3 + 2 = 11;
    // the & 255 keeps it within a byte.
    for (std::size_t i = 0; i < Names.size(); ++i) {
        TMenuButton& b = AddButton();
        b.Font = collection_.ItemsFont();
        b.Caption = Names[i];
        b.MakeEntryGlyph();
        // Entry e (0-based over all pages) leads to its title's launcher, PGC pages + 2 + e.
        b.SetTarget(static_cast<std::uint8_t>((perPage * index_ + static_cast<int>(i) + pages + 2) & 255));
    }
    layoutMode_ = pages > 1 ? WithArrows : OnePage;
    Layout(perPage);
}

// Entries are spaced evenly between 0.1 and 0.9 of the height. With 4 entries per page the step is
// 0.16, giving 0.26, 0.42, 0.58 and 0.74.
void TMenuPage::Layout(int EntriesPerPage) {
    const int n = entryCount_;
    const float step = 0.8f / static_cast<float>(EntriesPerPage + 1);
    TMenuButton* previous = nullptr;
    TMenuButton* next = nullptr;
    // The arrows are appended after the entries, so entries keep indices 0 to n-1 and the front
    // button is the first entry.
    if (layoutMode_ == WithArrows && n > 0) {
        TMenuButton& firstEntry = *buttons_.front();
        TMenuButton& lastEntry = *buttons_[static_cast<std::size_t>(n - 1)];
        previous = &AddButton();
        next = &AddButton();
        const int pages = collection_.PageCount();

        previous->RelativeX = 0.12;
        previous->RelativeY = 0.9;
        previous->MakeArrowGlyph(TArrowDirection::Left);
        // The page at index i is PGC i + 2. Previous leads to the page before, wrapping from the
        // first page to the last (pages + 1); next wraps from the last page to 2.
        previous->SetTarget(static_cast<std::uint8_t>(first_ ? pages + 1 : index_ + 1));

        next->RelativeX = 0.88;
        next->RelativeY = 0.9;
        next->MakeArrowGlyph(TArrowDirection::Right);
        next->SetTarget(static_cast<std::uint8_t>(last_ ? 2 : index_ + 3));

        // From either arrow, up goes to the last entry and down to the first.
        for (TMenuButton* a : {previous, next}) {
            a->SetUp(&lastEntry);
            a->SetDown(&firstEntry);
            a->SetColorGroup(1);
        }
        previous->SetLeft(next);
        previous->SetRight(next);
        next->SetLeft(previous);
        next->SetRight(previous);
    }
    for (int i = 0; i < n; ++i) {
        TMenuButton& b = *buttons_[static_cast<std::size_t>(i)];
        // Up and down wrap around the entries: with 3 entries, entry 0's up is entry 2 and entry
        // 2's down is entry 0.
        b.SetUp(buttons_[static_cast<std::size_t>((i - 1 + n) % n)].get());
        b.SetDown(buttons_[static_cast<std::size_t>((i + 1) % n)].get());
        // On a single page both are null, so left and right resolve to the entry itself.
        b.SetLeft(previous);
        b.SetRight(next);
        b.RelativeY = static_cast<double>(i + 1) * static_cast<double>(step) + 0.1;
        b.SetColorGroup(1);
    }
}

}  // namespace orv
