// Menu pages: the titles' menu entries laid out on pages of at most 24 entries, each page
// drawn as two layers (background picture or default gradient; title, entry labels and page
// counter), its buttons with rectangles, neighbours and navigation commands, and the 8-bit
// highlight image that the sub-picture coder turns into the page's highlight unit.
//
// Navigation: for P pages, page j is menu program chain j + 2 and entry e (0-based over
// all pages) leads to the launcher chain P + 2 + e (see U_DvdStructure.h).
//
// Encoding: EncodeMenus turns every page into a ten-second VOB of the menu file (the
// background fading in, the highlight unit from picture 3 on), followed by a black still,
// and hands back the menu domain's VOBU collection.
//
// Threads: a collection and its pages are used by one thread at a time; the collection owns
// the text engine its pages draw with, so collections on different threads are independent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/drawing/U_Bitmap32.h"
#include "engine/base/U_LogConsts.h"
#include "engine/dvd/U_DvdStructure.h"
#include "engine/dvd/U_Encoder_50.h"
#include "engine/dvd/U_NavPack.h"
#include "engine/subtitles/U_SttPalette.h"
#include "engine/subtitles/U_SttRleCodec.h"
#include "platform/TextEngine.h"

namespace orv {

class TDVD_Menu_collection;
class TMenuPage;

inline constexpr int MenuMaxEntriesPerPage = 24;
inline constexpr int MenuGlyphSize = 16;
// Every page is a VOB of ten seconds; its highlight unit starts with this picture.
inline constexpr int MenuPagePicturesPal = 250;
inline constexpr int MenuPagePicturesNtsc = 300;
inline constexpr int MenuHighlightPicture = 3;
inline constexpr std::int64_t MenuBitRate = 9000000;

// The fixed colours of every page (0xAARRGGBB); colour 0 is transparent.
inline constexpr std::array<TColor32, 16> MenuPageColors = {
    Color32(0, 0, 0, 0),       Color32(155, 102, 0),   Color32(204, 155, 0),   Color32(255, 255, 0),
    Color32(255, 255, 155),    Color32(255, 204, 102), Color32(255, 51, 0),    Color32(152, 0, 0),
    Color32(255, 255, 255),    Color32(0, 51, 152),    Color32(0, 155, 255),   Color32(155, 204, 255),
    Color32(204, 255, 255),    Color32(0, 102, 0),     Color32(102, 204, 51),  Color32(155, 255, 102)};

// The highlight unit's four colours (page colour numbers) and contrasts (0-255).
inline constexpr std::array<int, 4> MenuHighlightColorIndex = {0, 4, 8, 14};
inline constexpr std::array<int, 4> MenuHighlightContrast = {0, 255, 255, 255};

// One button colour group: page colour numbers and contrasts (0-15) of the background,
// pattern, emphasis 1 and emphasis 2 pixels, when selected and when activated.
struct TMenuColorGroup {
    std::array<std::uint8_t, 4> SelectColors{}, SelectContrasts{}, ActionColors{}, ActionContrasts{};
    // The 8 bytes of the navigation pack's colour table.
    std::array<std::uint8_t, 8> Bytes() const;
};
inline constexpr std::array<TMenuColorGroup, 3> MenuColorGroups = {{
    {{0, 6, 8, 8}, {0, 15, 15, 15}, {0, 10, 8, 8}, {0, 15, 15, 15}},
    {{0, 10, 11, 12}, {0, 8, 8, 8}, {0, 13, 14, 15}, {0, 8, 8, 8}},
    {},
}};

// A button rectangle in highlight-canvas pixels, edges included (as the navigation pack
// takes it).
struct TMenuRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TMenuRect&) const = default;
};

enum class TArrowDirection { Left, Right, Up, Down };

class TMenuButton {
public:
    explicit TMenuButton(TMenuPage& Page);
    TMenuButton(const TMenuButton&) = delete;
    TMenuButton& operator=(const TMenuButton&) = delete;

    TMenuPage& Page() const { return page_; }

    TTextFont Font;       // "Tahoma", 18, bold, white
    std::string Caption;  // UTF-8; empty for the arrows
    double RelativeX = 0.15;  // the label's position as fractions of the canvas
    double RelativeY = 0;
    TBitmap32 Glyph;      // 16 x 16
    bool AutoAction = false;

    // Entry glyph: the top-left 15 x 15 pixels in page colour 1, the rest transparent.
    void MakeEntryGlyph();
    // Arrow glyph: transparent with a triangle in page colour 1, not anti-aliased.
    void MakeArrowGlyph(TArrowDirection Direction);

    // Neighbours; none (null) means the button itself.
    void SetUp(TMenuButton* B) { up_ = B; }
    void SetDown(TMenuButton* B) { down_ = B; }
    void SetLeft(TMenuButton* B) { left_ = B; }
    void SetRight(TMenuButton* B) { right_ = B; }
    // The neighbours as 1-based button numbers within the page.
    int UpNumber() const;
    int DownNumber() const;
    int LeftNumber() const;
    int RightNumber() const;

    void SetColorGroup(int G) { colorGroup_ = G; }
    int ColorGroup() const { return colorGroup_; }
    // The program chain of the button's command; the command becomes JumpSS VMGM PGC Target.
    void SetTarget(std::uint8_t Target);
    std::uint8_t Target() const { return target_; }
    const std::array<std::uint8_t, 8>& Command() const { return command_; }

    // Computes and stores the rectangle on a canvas of that size.
    const TMenuRect& Rectangle(int CanvasWidth, int CanvasHeight);
    const TMenuRect& Rect() const { return rect_; }

private:
    int NumberOf(const TMenuButton* B) const;

    TMenuPage& page_;
    TMenuButton* up_ = nullptr;
    TMenuButton* down_ = nullptr;
    TMenuButton* left_ = nullptr;
    TMenuButton* right_ = nullptr;
    int colorGroup_ = 1;
    std::uint8_t target_ = 0;
    std::array<std::uint8_t, 8> command_{};
    TMenuRect rect_;
};

class TMenuPage {
public:
    // Layout modes.
    static constexpr int OnePage = 0;
    static constexpr int WithArrows = 2;

    TMenuPage(TDVD_Menu_collection& Collection, int Index, bool First, bool Last);
    TMenuPage(const TMenuPage&) = delete;
    TMenuPage& operator=(const TMenuPage&) = delete;

    TDVD_Menu_collection& Collection() const { return collection_; }
    int Index() const { return index_; }
    bool First() const { return first_; }
    bool Last() const { return last_; }
    int LayoutMode() const { return layoutMode_; }

    const std::array<TColor32, 16>& Colors() const { return MenuPageColors; }
    // The colours as the DVD palette takes them (transparency = 255 - alpha).
    std::array<TSttColor, 16> PaletteColors() const;

    // The two layers Render draws.
    TBitmap32 BackgroundLayer;
    TBitmap32 ForegroundLayer;
    // PTS of the page's highlight unit (set when the multiplexer writes it).
    std::int64_t HighlightStart = 0;

    // Makes the page's buttons for these entry names (UTF-8) and lays them out.
    void BuildButtons(const std::vector<std::string>& Names);

    // Draws both layers for a canvas of Width x Height.
    void Render(int Width, int Height);
    // With Resize, Target becomes Width x Height of opaque black; then the background layer
    // is laid over it with BackgroundAlpha, the foreground layer with 255.
    void DrawTo(TBitmap32& Target, std::uint8_t BackgroundAlpha, bool Resize, int Width, int Height) const;
    // Sizes Bitmap to 720 x 540 (4:3) or 720 x 406 (16:9).
    static void SetPreviewSize(TBitmap32& Bitmap, bool Pal, bool Wide);

    // Builds the 8-bit highlight image (0 background, 1 glyph pixels) and its description
    // for the sub-picture coder; computes every button's rectangle.
    void BuildHighlight();
    const TPicture8& HighlightImage() const { return highlight_; }
    // Valid after BuildHighlight while the page lives; points into the page.
    const TSubPBuildRequest& HighlightDescription() const { return description_; }

    // The three colour groups as the navigation pack takes them.
    void WriteColorTable(std::span<std::uint8_t, 24> Target) const;
    std::array<std::uint8_t, 24> ColorTable() const;

    TMenuButton& Button(int I) { return *buttons_.at(static_cast<std::size_t>(I)); }
    const TMenuButton& Button(int I) const { return *buttons_.at(static_cast<std::size_t>(I)); }
    int Count() const { return static_cast<int>(buttons_.size()); }
    // The title entries (the first buttons; the arrows follow them).
    int EntryCount() const { return entryCount_; }
    // 0-based number of a button of this page; -1 for another's.
    int IndexOf(const TMenuButton* B) const;

private:
    TMenuButton& AddButton();
    void Layout(int EntriesPerPage);

    TDVD_Menu_collection& collection_;
    int index_;
    bool first_, last_;
    int layoutMode_ = OnePage;
    int entryCount_ = 0;
    std::vector<std::unique_ptr<TMenuButton>> buttons_;
    TPicture8 highlight_;
    std::array<std::uint32_t, 4> highlightColors_{};
    TSubPBuildRequest description_;
};

class TDVD_Menu_collection : public TLoggingObject, public TDvdMenuLayout {
public:
    // Engine: the text engine the pages draw with (the FreeType engine when none).
    explicit TDVD_Menu_collection(bool Pal, std::unique_ptr<TTextEngine> Engine = nullptr);
    ~TDVD_Menu_collection() override;

    void SetPal(bool Pal);
    bool Pal() const { return pal_; }
    // The highlight canvas: 720 x 572 (PAL) or 720 x 476 (NTSC).
    int CanvasWidth() const { return 720; }
    int CanvasHeight() const { return pal_ ? 572 : 476; }

    // Clamped to 1..24; a change empties the pages.
    void SetEntriesPerPage(int N);
    int EntriesPerPage() const { return entriesPerPage_; }
    void SetItemsFont(const TTextFont& F) { itemsFont_ = F; }
    void SetTitleFont(const TTextFont& F) { titleFont_ = F; }
    const TTextFont& ItemsFont() const { return itemsFont_; }
    const TTextFont& TitleFont() const { return titleFont_; }

    std::string Title;       // UTF-8, drawn at the top of every page (may be empty)
    std::string Background;  // picture file (may be empty or missing)
    int CurrentPage = -1;    // the page being encoded

    TDVDPalette& Palette() { return palette_; }

    // Empties the pages (the settings stay).
    void Clear() { ClearPages(); }
    // Builds the pages for the entry names; the page count. A background that cannot be
    // read is reported as a warning and the pages get the default gradient.
    int BuildPages(const std::vector<std::string>& Names);
    int PageCount() const { return pageCount_; }
    int EntryCount() const { return entryCount_; }
    TMenuPage& GetPage(int I) { return *pages_.at(static_cast<std::size_t>(I)); }
    const TMenuPage& GetPage(int I) const { return *pages_.at(static_cast<std::size_t>(I)); }

    // The picture read from Background by BuildPages (empty when none).
    const TBitmap32& BackgroundPicture() const { return picture_; }
    TTextEngine& TextEngine() { return *engine_; }

    // What the structure builder reads.
    int GetPageCount() const override { return pageCount_; }
    int GetPageEntryCount(int Page) const override;

    // ---- encoding (on the conversion's worker) ----

    // The picture as it goes to the encoder (a preview), and the video format of a page
    // once its encoding starts; passed on to the encoder.
    TEncFrameReadyEvent OnFrame;
    TEncStartEvent OnStart;
    // Asked before every picture: false stops the encoding (an abort).
    std::function<bool()> OnContinue;

    // Pictures of one page: 250 (PAL) or 300 (NTSC), ten seconds.
    int PagePictures() const { return pal_ ? MenuPagePicturesPal : MenuPagePicturesNtsc; }
    // Encodes every page (BuildPages first) as VOB k + 1 of FileName, then a black still
    // as the next VOB; 16:9 when Wide. The menu domain's collection, or nullptr when there
    // is no page, the encoding failed (logged) or it was stopped. The collection reads this
    // collection's palette, so it must not outlive it. With a held Folder, FileName is
    // written inside that folder only.
    std::unique_ptr<TVobuCollection> EncodeMenus(const std::string& FileName, bool Wide,
                                                 THeldFolderPtr Folder = nullptr);
    // The drawing event: picture Picture of the current page on a Width x Height canvas,
    // the background fading in; Stop when OnContinue says so.
    void DrawMenuFrame(int Picture, TBitmap32& Target, int Width, int Height, bool& Stop);
    // The sub-picture event: for picture 3 the current page's highlight unit, with the
    // page whose buttons the multiplexer hangs on the unit's VOBU; nothing otherwise.
    void GetMenuHighlight(int Picture, std::unique_ptr<TSPUH>& Unit, TMenuPage*& Page);

private:
    void ClearPages();

    bool pal_;
    std::unique_ptr<TTextEngine> engine_;
    TDVDPalette palette_;
    TTextFont itemsFont_, titleFont_;
    int entriesPerPage_ = 4;
    int pageCount_ = 0;
    int entryCount_ = 0;
    TBitmap32 picture_;
    std::vector<std::unique_ptr<TMenuPage>> pages_;
    // Encoding: the current page's highlight unit was made; the page's picture once its
    // background is fully in.
    bool highlightMade_ = false;
    struct TOpaquePicture {
        int Page = -1;
        TBitmap32 Picture;
    } opaque_;
};

// The font of the entry labels and buttons: "Tahoma", 18, bold, white.
TTextFont MenuItemsFont();
// The font of the title: "Tahoma", 22, bold and underlined, white.
TTextFont MenuTitleFont();

// Opacity of the background in picture P of a page: it fades in over the first 127
// pictures (2, 4, ... 254), then 255.
std::uint8_t MenuFadeAlpha(int Picture);

// The multiplexer's page-highlight event: records the highlight start on the page and
// returns its colour table and buttons for the navigation packs.
TNavHighlight MenuPageHighlight(TMenuPage& Page, std::int64_t HighlightStart);

// Draws over Target (a rendered page of any size) what a player shows of the page's
// highlight (BuildHighlight first), button Selected (0-based, -1 for none) in its colour
// group's selection colours.
void DrawHighlightPreview(const TMenuPage& Page, TBitmap32& Target, int Selected = -1);

}  // namespace orv
