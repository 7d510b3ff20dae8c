// Subtitle styles: one named style (TTypeSettingEntry) and an ordered, owning collection of
// styles looked up by name (TTypeSettingList).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/subtitles/U_SttColor.h"
#include "platform/TextFont.h"

namespace orv {

// Anchor positions: value / 3 is the row (0 bottom, 1 middle, 2 top), value % 3 the column
// (0 left, 1 centre, 2 right). Also the shadow direction.
enum E_Subtitle_Align : std::uint8_t {
    STTA_BOTTOM_LEFT,
    STTA_BOTTOM_CENTER,
    STTA_BOTTOM_RIGHT,
    STTA_MIDDLE_LEFT,
    STTA_MIDDLE_CENTER,
    STTA_MIDDLE_RIGHT,
    STTA_TOPLEFT,
    STTA_TOPCENTER,
    STTA_TOPRIGHT,
};

enum E_Wrap_Style : std::uint8_t {
    WS_SMART_EVEN,
    WS_TOP_WIDER,
    WS_EOL_WORDWRAP,
    WS_NO_WORDWRAP,
    WS_BOTTOM_WIDER,
};

// The published properties of a style in their storage order.
inline constexpr const char* TypeSettingPropertyNames[] = {
    "Name",         "RenderResX",   "RenderResY",  "Font",        "CodePage",   "RTLReadingOrder", "CText",
    "CShadow",      "COutline",     "CBackground", "LeftMargin",  "RightMargin", "VertMargin",     "Align",
    "OutlineSize",  "ShadowOffset", "ShadowAlign", "OpaqueBox",   "ScaleX",     "ScaleY",          "Angle",
    "Spacing",      "LineBreak",    "WrapStyle",   "FullConnexity"};

// True for the Arabic and Hebrew code pages.
bool IsRightToLeftCodePage(std::uint32_t CodePage);

class TTypeSettingList;

class TTypeSettingEntry {
public:
    // An entry without a collection, with the defaults (named "Default").
    TTypeSettingEntry();
    ~TTypeSettingEntry();
    TTypeSettingEntry(const TTypeSettingEntry&) = delete;
    TTypeSettingEntry& operator=(const TTypeSettingEntry&) = delete;

    TTypeSettingList* Collection() const { return collection_; }
    // Position in the collection; -1 without one.
    int Index() const;

    // Every property to its default; the name becomes UniqueName, the code page the ANSI page.
    // RTLReadingOrder and the font colour stay.
    void SetDefaults();
    std::string UniqueName() const;
    // Another entry of the same collection has this name (compared without regard to case).
    bool NameInUse(const std::string& Name) const;
    // The name, ", " and the code page's name when the code page is in CodePageList.
    std::string DisplayName() const;
    // Converts the pixel measures to another picture size; 0 leaves that dimension alone.
    void Rescale(int NewWidth, int NewHeight);
    // Brings a font height that no picture of the style's size can use (from a hand-made
    // project file, say) within the picture height, keeping its sign; a description of what
    // was changed, empty when nothing was.
    std::string ClampMeasures();

    // Copies every property into Dest (nothing for a missing Dest); RTLReadingOrder as it stands.
    void AssignTo(TTypeSettingEntry* Dest) const;
    void Assign(const TTypeSettingEntry& Source) { Source.AssignTo(this); }

    // Properties, in their storage order.
    const std::string& Name() const { return name_; }
    void SetName(const std::string& V) { name_ = V; }
    std::uint16_t RenderResX() const { return renderResX_; }
    void SetRenderResX(std::uint16_t V) { renderResX_ = V; }
    std::uint16_t RenderResY() const { return renderResY_; }
    void SetRenderResY(std::uint16_t V) { renderResY_ = V; }
    const TTextFont& Font() const { return font_; }
    TTextFont& FontRef() { return font_; }  // the owned font, changed in place (no colour rule)
    // Takes over every attribute of the font; red, green and blue of CText follow its colour
    // (a system colour as the platform shows it).
    void SetFont(const TTextFont* V);
    void SetFont(const TTextFont& V) { SetFont(&V); }
    // The code page of the file's text; 0 (the default) is the system's text.
    std::uint32_t CodePage() const { return codePage_; }
    // Also sets RTLReadingOrder to whether the code page is right to left.
    void SetCodePage(std::uint32_t V);
    bool RTLReadingOrder() const { return rtlReadingOrder_; }
    void SetRTLReadingOrder(bool V) { rtlReadingOrder_ = V; }
    TSttColor CText() const { return cText_; }
    void SetCText(TSttColor V) { cText_ = V; }
    TSttColor CShadow() const { return cShadow_; }
    void SetCShadow(TSttColor V) { cShadow_ = V; }
    TSttColor COutline() const { return cOutline_; }
    void SetCOutline(TSttColor V) { cOutline_ = V; }
    TSttColor CBackground() const { return cBackground_; }
    void SetCBackground(TSttColor V) { cBackground_ = V; }
    std::uint16_t LeftMargin() const { return leftMargin_; }
    void SetLeftMargin(std::uint16_t V) { leftMargin_ = V; }
    std::uint16_t RightMargin() const { return rightMargin_; }
    void SetRightMargin(std::uint16_t V) { rightMargin_ = V; }
    std::uint16_t VertMargin() const { return vertMargin_; }
    void SetVertMargin(std::uint16_t V) { vertMargin_ = V; }
    E_Subtitle_Align Align() const { return align_; }
    void SetAlign(E_Subtitle_Align V) { align_ = V; }
    std::uint16_t OutlineSize() const { return outlineSize_; }
    void SetOutlineSize(std::uint16_t V) { outlineSize_ = V; }
    std::uint16_t ShadowOffset() const { return shadowOffset_; }
    void SetShadowOffset(std::uint16_t V) { shadowOffset_ = V; }
    E_Subtitle_Align ShadowAlign() const { return shadowAlign_; }
    void SetShadowAlign(E_Subtitle_Align V) { shadowAlign_ = V; }
    bool OpaqueBox() const { return opaqueBox_; }
    void SetOpaqueBox(bool V) { opaqueBox_ = V; }
    std::uint16_t ScaleX() const { return scaleX_; }
    void SetScaleX(std::uint16_t V) { scaleX_ = V; }
    std::uint16_t ScaleY() const { return scaleY_; }
    void SetScaleY(std::uint16_t V) { scaleY_ = V; }
    std::int32_t Angle() const { return angle_; }
    void SetAngle(std::int32_t V) { angle_ = V; }
    std::uint8_t Spacing() const { return spacing_; }
    void SetSpacing(std::uint8_t V) { spacing_ = V; }
    std::uint16_t LineBreak() const { return lineBreak_; }
    void SetLineBreak(std::uint16_t V) { lineBreak_ = V; }
    E_Wrap_Style WrapStyle() const { return wrapStyle_; }
    // Values of 5 and above are ignored.
    void SetWrapStyle(int V);
    bool FullConnexity() const { return fullConnexity_; }
    void SetFullConnexity(bool V) { fullConnexity_ = V; }

    // The four colours in place.
    TSttColor* CTextPtr() { return &cText_; }
    TSttColor* CShadowPtr() { return &cShadow_; }
    TSttColor* COutlinePtr() { return &cOutline_; }
    TSttColor* CBackgroundPtr() { return &cBackground_; }

private:
    friend class TTypeSettingList;

    TTypeSettingList* collection_ = nullptr;
    std::string name_;
    std::uint16_t renderResX_ = 720;
    std::uint16_t renderResY_ = 572;
    TTextFont font_;
    std::uint32_t codePage_ = 0;
    bool rtlReadingOrder_ = false;
    TSttColor cText_ = 0x00FFFFFF;
    TSttColor cShadow_ = 0x80000000;
    TSttColor cOutline_ = 0x00000000;
    TSttColor cBackground_ = 0xFF000000;
    std::uint16_t leftMargin_ = 38;
    std::uint16_t rightMargin_ = 38;
    std::uint16_t vertMargin_ = 33;
    E_Subtitle_Align align_ = STTA_BOTTOM_CENTER;
    std::uint16_t outlineSize_ = 2;
    std::uint16_t shadowOffset_ = 3;
    E_Subtitle_Align shadowAlign_ = STTA_BOTTOM_RIGHT;
    bool opaqueBox_ = false;
    std::uint16_t scaleX_ = 100;
    std::uint16_t scaleY_ = 100;
    std::int32_t angle_ = 0;
    std::uint8_t spacing_ = 0;
    std::uint16_t lineBreak_ = 40;
    E_Wrap_Style wrapStyle_ = WS_SMART_EVEN;
    bool fullConnexity_ = false;
};

class TTypeSettingList {
public:
    TTypeSettingList() = default;
    ~TTypeSettingList();
    TTypeSettingList(const TTypeSettingList&) = delete;
    TTypeSettingList& operator=(const TTypeSettingList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    // A new entry with the defaults, joined as the last entry before the defaults were applied.
    TTypeSettingEntry* Add();
    TTypeSettingEntry* GetItem(int Index) const;  // nullptr outside the list
    TTypeSettingEntry* operator[](int Index) const { return GetItem(Index); }
    int IndexOf(const TTypeSettingEntry* Entry) const;
    void Delete(int Index);
    void Clear();
    // Moves an entry to another index.
    void Move(int From, int To);
    // This list becomes a copy of Source (new entries, copied properties).
    void Assign(const TTypeSettingList& Source);

    // The entry with exactly this name (case counts); the highest index of several; nullptr when none.
    TTypeSettingEntry* FindByName(const std::string& Name) const;
    // The entry found by name, else the first (a default one is added to an empty list).
    TTypeSettingEntry* FindOrFirst(const std::string& Name);
    // Every entry of Other is copied into the entry of the same name, added when missing.
    void Merge(const TTypeSettingList& Other);

private:
    std::vector<std::unique_ptr<TTypeSettingEntry>> items_;
};

}  // namespace orv
