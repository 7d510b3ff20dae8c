// Encoding the menu pages: each page becomes a ten-second VOB of the menu file through the
// encoder wrapper (the background fading in under the title and labels, the highlight unit
// from picture 3 on), and a black still closes the file.
#include <algorithm>

#include "engine/dvd/U_Menu_50.h"

namespace orv {

// Encodes every page into FileName, one VOB per page, then appends the closing still. It returns
// the encoder's VOBU collection, or nullptr when there are no pages, the run is cancelled, or any
// page or the still fails.
std::unique_ptr<TVobuCollection> TDVD_Menu_collection::EncodeMenus(const std::string& FileName, bool Wide,
                                                                   THeldFolderPtr Folder) {
    if (pages_.empty()) {
        Log(EVT_ERROR, "There is no menu page to encode");
        return nullptr;
    }
    // With no OnContinue handler set, the run always goes on. It is checked before each page and
    // again after the encoder is gone.
    auto GoOn = [this] { return !OnContinue || OnContinue(); };
    std::unique_ptr<TVobuCollection> Collection;
    {
        // The encoder's own collection takes the palette each page sets before it is encoded.
        TFFMpeg_encoder E(&palette_, nullptr);
        E.OnLog = OnLog;
        E.SetDefaults();
        E.CanvasSizing = true;
        E.SetBitRate(MenuBitRate);
        E.OnFrameReady = OnFrame;
        E.OnStart = OnStart;
        E.SetStandard(pal_ ? "pal" : "ntsc");
        E.SetAspect(Wide ? TFFMpeg_encoder::Aspect16x9 : TFFMpeg_encoder::Aspect4x3);
        E.AudioDisabled = true;
        E.SetOutputFile(FileName, VobPartLimit, Folder);
        E.SetSubpictureStreams(1);
        // Drops the arguments the menu does not use and draws the picture for the current page.
        // The Stop flag lets a cancel end the page's encoding.
        E.OnDrawFrame = [this](TObject*, int Picture, std::uint16_t&, std::uint8_t&, TBitmap32& Target, std::int64_t,
                               int Width, int Height, bool& Stop) { DrawMenuFrame(Picture, Target, Width, Height, Stop); };
        // Only stream 0 can get a highlight unit, matching the single sub-picture stream set
        // above.
        E.OnGetSubpicture = [this](TObject*, int Stream, int Picture, std::unique_ptr<TSPUH>& Unit, TMenuPage*& Page) {
            if (Stream == 0) GetMenuHighlight(Picture, Unit, Page);
        };
        E.OnPageHighlight = MenuPageHighlight;

        for (int k = 0; k < static_cast<int>(pages_.size()); ++k) {
            if (!GoOn()) return nullptr;
            TMenuPage& Page = *pages_[static_cast<std::size_t>(k)];
            // DrawMenuFrame and GetMenuHighlight read CurrentPage while E.Encode runs, so it must
            // be set before that call.
            CurrentPage = k;
            E.IntraOnly = false;
            E.ClosedGop = true;
            E.SetFrameCount(PagePictures());
            // Rendering at the encoder's canvas size lets the page's layers be copied straight
            // into each picture. The palette is set next so the highlight unit built during Encode
            // sees this page's colours.
            Page.Render(E.CanvasWidth(), E.CanvasHeight());
            palette_.SetColors(Page.PaletteColors());
            // Per-page state: GetMenuHighlight sets highlightMade_, and the opaque picture cache
            // is emptied so no composite from the last page is reused.
            highlightMade_ = false;
            opaque_ = {};
            // VOB ids are 1-based, so the first page is VOB 1.
            const bool Encoded = E.Encode(static_cast<std::uint16_t>(k + 1));
            // A page that encoded but never got a highlight unit has no usable buttons, so the
            // whole menu fails.
            if (Encoded && !highlightMade_) {
                LogFmt(EVT_ERROR, "Menu page %d: its buttons could not be made", k + 1);
                return nullptr;
            }
            if (!Encoded) {
                // When the failure came from a cancel, nothing is logged.
                if (GoOn()) LogFmt(EVT_ERROR, "Menu page %d could not be encoded into %s", k + 1, FileName);
                return nullptr;
            }
        }
        // The collection is taken before the block ends and E is destroyed.
        Collection = E.TakeCollection();
    }
    if (!GoOn()) return nullptr;
    TStill_Encoder Still;
    Still.OnLog = OnLog;
    // The still goes into the same file and is registered in the same collection as the pages.
    if (!Still.Encode(FileName, nullptr, *Collection, Wide, pal_, Folder)) {
        LogFmt(EVT_ERROR, "The still closing the menu could not be encoded into %s", FileName);
        return nullptr;
    }
    return Collection;
}

// While the background fades in, each picture blends the background at the fade alpha over black,
// with the title and labels at full strength. From the first opaque picture on, a cached composite
// is copied instead.
void TDVD_Menu_collection::DrawMenuFrame(int Picture, TBitmap32& Target, int Width, int Height, bool& Stop) {
    // A cancel only raises Stop; the picture is still drawn so the encoder gets a full frame.
    if (OnContinue && !OnContinue()) Stop = true;
    // With no valid current page, the picture is plain black.
    if (CurrentPage < 0 || CurrentPage >= static_cast<int>(pages_.size())) {
        Target.SetSize(Width, Height);
        Target.Clear(clBlack32);
        return;
    }
    const TMenuPage& Page = *pages_[static_cast<std::size_t>(CurrentPage)];
    const std::uint8_t Alpha = MenuFadeAlpha(Picture);
    if (Alpha < 255) {
        Page.DrawTo(Target, Alpha, true, Width, Height);
        return;
    }
    // Once the background is fully in, every picture is the same: it is put together once.
    if (opaque_.Page != CurrentPage || opaque_.Picture.Width() != Width || opaque_.Picture.Height() != Height) {
        Page.DrawTo(opaque_.Picture, 255, true, Width, Height);
        opaque_.Page = CurrentPage;
    }
    if (Target.Width() != Width || Target.Height() != Height) Target.SetSize(Width, Height);
    const TColor32* From = opaque_.Picture.Bits();
    std::copy(From, From + static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), Target.Bits());
}

// Only the picture numbered MenuHighlightPicture gets a unit; for every other picture Unit and
// Page are left untouched.
void TDVD_Menu_collection::GetMenuHighlight(int Picture, std::unique_ptr<TSPUH>& Unit, TMenuPage*& Page) {
    if (Picture != MenuHighlightPicture || CurrentPage < 0 || CurrentPage >= static_cast<int>(pages_.size())) return;
    TMenuPage& P = *pages_[static_cast<std::size_t>(CurrentPage)];
    // Rebuilding first makes the description Build reads match the current canvas and buttons.
    P.BuildHighlight();
    auto U = std::make_unique<TSPUH>(&palette_);
    // A Build result of zero or less gives no unit, so highlightMade_ stays false and EncodeMenus
    // reports the page.
    if (U->Build(P.HighlightDescription()) <= 0) return;
    Unit = std::move(U);
    Page = &P;
    highlightMade_ = true;
}

}  // namespace orv
