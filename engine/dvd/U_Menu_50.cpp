// The menu collection: pages, fonts, entries per page, the background picture.
#include "engine/dvd/U_Menu_50.h"

#include <algorithm>

#include "engine/drawing/U_Bitmap32_File.h"

namespace orv {

TTextFont MenuItemsFont() {
    TTextFont f;
    f.Name = "Tahoma";
    f.SetSize(18);
    f.Style = fsBold;
    f.Color = clWhite;
    return f;
}

TTextFont MenuTitleFont() {
    TTextFont f;
    f.Name = "Tahoma";
    f.SetSize(22);
    f.Style = fsBold | fsUnderline;
    f.Color = clWhite;
    return f;
}

// At picture 0 the alpha is 2 and at picture 126 it is 254. From picture 127 on, (P + 1) * 2
// reaches 256 and is clamped to 255. A negative picture gives 2.
std::uint8_t MenuFadeAlpha(int Picture) {
    if (Picture < 0) return 2;
    return static_cast<std::uint8_t>(std::min(255, (Picture + 1) * 2));
}

TDVD_Menu_collection::TDVD_Menu_collection(bool Pal, std::unique_ptr<TTextEngine> Engine)
    : pal_(Pal), engine_(std::move(Engine)), itemsFont_(MenuItemsFont()), titleFont_(MenuTitleFont()) {
    // Passing no engine falls back to the one CreateTextEngine makes, so engine_ is never null
    // afterwards.
    if (!engine_) engine_ = CreateTextEngine();
}

TDVD_Menu_collection::~TDVD_Menu_collection() = default;

void TDVD_Menu_collection::SetPal(bool Pal) { pal_ = Pal; }

void TDVD_Menu_collection::SetEntriesPerPage(int N) {
    N = std::clamp(N, 1, MenuMaxEntriesPerPage);
    // Setting the same count keeps the built pages. Any real change clears them because the page
    // boundaries depend on it. For example, 30 is clamped to 24 first.
    if (N == entriesPerPage_) return;
    entriesPerPage_ = N;
    ClearPages();
}

void TDVD_Menu_collection::ClearPages() {
    pages_.clear();
    pageCount_ = 0;
    entryCount_ = 0;
    // CurrentPage returns to -1 so that no stale page index survives the cleared list.
    CurrentPage = -1;
}

int TDVD_Menu_collection::GetPageEntryCount(int Page) const {
    // An out-of-range page reports 0 entries instead of throwing, unlike GetPage.
    if (Page < 0 || Page >= static_cast<int>(pages_.size())) return 0;
    return pages_[static_cast<std::size_t>(Page)]->EntryCount();
}

int TDVD_Menu_collection::BuildPages(const std::vector<std::string>& Names) {
    ClearPages();
    const int count = static_cast<int>(Names.size());
    // This is a ceiling division. Ten names at 4 per page give 3 pages, and no names give 0.
    pageCount_ = (count + entriesPerPage_ - 1) / entriesPerPage_;
    entryCount_ = count;

    // The picture is read once; every page draws from it.
    picture_ = TBitmap32();
    // The previous picture is dropped first, so a failed or skipped load leaves it empty rather
    // than stale.
    if (!Background.empty() && pageCount_ > 0) {
        std::string error;
        if (!LoadPicture(Background, picture_, error))
            LogFmt(EVT_WARNING, "Menu background \"%s\" cannot be used (%s): the default background is drawn instead",
                   Background, error);
    }

    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // Opening a new page first builds the previous page's buttons from the names gathered so
        // far. With 10 names at 4 per page, page 2 (marked Last) gets 2 names.
        if (i % entriesPerPage_ == 0) {
            if (!pages_.empty()) pages_.back()->BuildButtons(names);
            names.clear();
            const int k = static_cast<int>(pages_.size());
            pages_.push_back(std::make_unique<TMenuPage>(*this, k, k == 0, k == pageCount_ - 1));
        }
        names.push_back(Names[static_cast<std::size_t>(i)]);
    }
    // The loop never closes its final page, so that page is built here.
    if (!pages_.empty()) pages_.back()->BuildButtons(names);
    return pageCount_;
}

// ---------------------------------------------------------------------------------------------
// Pages

TMenuPage::TMenuPage(TDVD_Menu_collection& Collection, int Index, bool First, bool Last)
    : collection_(Collection), index_(Index), first_(First), last_(Last) {
    BackgroundLayer.DrawMode = TDrawMode::Blend;
    ForegroundLayer.DrawMode = TDrawMode::Blend;
}

std::array<TSttColor, 16> TMenuPage::PaletteColors() const {
    std::array<TSttColor, 16> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const TColor32 c = MenuPageColors[i];
        // Transparency is 255 - alpha, so colour 0 (alpha 0) becomes fully transparent.
        out[i] = SttColor32(RedOf(c), GreenOf(c), BlueOf(c), static_cast<std::uint8_t>(255 - AlphaOf(c)));
    }
    return out;
}

TMenuButton& TMenuPage::AddButton() {
    // The buttons are held by pointer so their addresses stay fixed as the vector grows, which the
    // neighbour pointers and IndexOf rely on.
    buttons_.push_back(std::make_unique<TMenuButton>(*this));
    return *buttons_.back();
}

int TMenuPage::IndexOf(const TMenuButton* B) const {
    // Buttons are matched by address, not by content.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].get() == B) return static_cast<int>(i);
    return -1;
}

}  // namespace orv
