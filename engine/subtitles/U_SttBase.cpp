/*
 * Holds subtitle styles: one named entry of rendering properties, and a list that owns entries and
 * looks them up by name. Each entry points back to its list, which it uses for its index and to
 * make names unique. Names are compared without regard to case when testing for clashes, but
 * FindByName compares them exactly. Rescale converts pixel measures between picture sizes by
 * rounding the scaled value and clamping it to the field's type.
 */
#include "engine/subtitles/U_SttBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/U_CodePageText.h"
#include "engine/base/U_Format.h"
#include "engine/base/U_Round.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

// Simple case folding for name comparison: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic.
char32_t FoldCase(char32_t c) {
    // Uppercase code points map to lowercase ones, and everything else is returned as it is. For
    // example, 0x41 becomes 0x61, 0x401 becomes 0x451 (+80), 0x100 becomes 0x101 because even is
    // upper there, 0x139 becomes 0x13A because odd is upper from 0x139 on, and 0x178 becomes 0xFF.
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c < 0x80) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Pairs of upper and lower case; the pairing flips parity at 0x139 and again at 0x14A.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool isUpper = oddUpper ? (c & 1) != 0 : (c & 1) == 0;
        return isUpper ? c + 1 : c;
    }
    return c;
}

bool SameTextNoCase(const std::string& A, const std::string& B) {
    // Both names are decoded to code points first, so the lengths compared are counts of
    // characters, not bytes.
    std::u32string a = Utf8ToUtf32(A), b = Utf8ToUtf32(B);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// round(Value * F) stored in the width of T (clamped to its range).
template <typename T>
T Scaled(T Value, float F) {
    // Rounds half to even, then clamps. For example, a uint8 value of 200 scaled by 2 gives 255,
    // and 38 scaled by 1920/720 gives 101.33, which becomes 101.
    std::int64_t r = RoundHalfEven(static_cast<double>(Value) * static_cast<double>(F));
    r = std::clamp<std::int64_t>(r, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    return static_cast<T>(r);
}

}  // namespace

// Any code page not in this list, including 0 for the system's text, counts as left to right.
bool IsRightToLeftCodePage(std::uint32_t CodePage) {
    switch (CodePage) {
        case 708: case 709: case 710: case 720: case 862: case 864: case 1255: case 1256: case 10004:
        case 10005: case 20420: case 20424: case 20838: case 28596: case 28598: case 38598:
            return true;
        default:
            return false;
    }
}

// --- TTypeSettingEntry ---

TTypeSettingEntry::TTypeSettingEntry() { SetDefaults(); }

TTypeSettingEntry::~TTypeSettingEntry() = default;

// A linear search of the owning list.
int TTypeSettingEntry::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

void TTypeSettingEntry::SetDefaults() {
    // The name is taken before anything else; without a collection UniqueName gives "Default".
    name_ = UniqueName();
    renderResX_ = 720;
    renderResY_ = 572;
    // The font colour is saved here because the font is replaced just below, and then written
    // back.
    const std::uint32_t color = font_.Color;
    font_ = TTextFont{};
    font_.Name = "Tahoma";
    font_.SetSize(24);
    font_.Style = fsBold;
    font_.Color = color;
    codePage_ = SystemCodePage;  // the system's text: UTF-8, or the ANSI page for files that are not
    cText_ = 0x00FFFFFF;
    cShadow_ = 0x80000000;
    cOutline_ = 0x00000000;
    cBackground_ = 0xFF000000;
    leftMargin_ = 38;
    rightMargin_ = 38;
    vertMargin_ = 33;
    align_ = STTA_BOTTOM_CENTER;
    outlineSize_ = 2;
    shadowOffset_ = 3;
    shadowAlign_ = STTA_BOTTOM_RIGHT;
    opaqueBox_ = false;
    scaleX_ = 100;
    scaleY_ = 100;
    angle_ = 0;
    spacing_ = 0;
    lineBreak_ = 40;
    wrapStyle_ = WS_SMART_EVEN;
    fullConnexity_ = false;
}

std::string TTypeSettingEntry::UniqueName() const {
    // Add joins the new entry before calling SetDefaults, so Count includes it. The first entry is
    // "Default"; a second one starts at "style #2" and counts up past names already used.
    if (!collection_ || collection_->Count() <= 1) return "Default";
    int n = collection_->Count();
    std::string name = Format("style #%d", {n});
    while (NameInUse(name)) name = Format("style #%d", {++n});
    return name;
}

bool TTypeSettingEntry::NameInUse(const std::string& Name) const {
    if (!collection_) return false;
    for (int i = 0; i < collection_->Count(); ++i) {
        const TTypeSettingEntry* e = collection_->GetItem(i);
        // The entry itself is skipped, so renaming an entry to its own name is no clash.
        if (e != this && SameTextNoCase(e->name_, Name)) return true;
    }
    return false;
}

std::string TTypeSettingEntry::DisplayName() const {
    for (const auto& cp : CodePageList())
        if (cp.CodePage >= 0 && static_cast<std::uint32_t>(cp.CodePage) == codePage_) return name_ + ", " + cp.Text;
    return name_;
}

// For example, going from 720x572 to 1920x1080 scales the horizontal measures by 2.667 and the
// vertical ones by 1.888: the left margin 38 becomes 101, scaleX 100 becomes 267, and the vertical
// margin 33 becomes 62.
void TTypeSettingEntry::Rescale(int NewWidth, int NewHeight) {
    // A style without a picture size (0) cannot be scaled from; it just takes the new size.
    if (NewWidth != 0 && NewWidth != renderResX_) {
        if (renderResX_ != 0) {
            const float f = static_cast<float>(NewWidth) / static_cast<float>(renderResX_);
            leftMargin_ = Scaled(leftMargin_, f);
            rightMargin_ = Scaled(rightMargin_, f);
            shadowOffset_ = Scaled(shadowOffset_, f);
            scaleX_ = Scaled(scaleX_, f);
            outlineSize_ = Scaled(outlineSize_, f);
            spacing_ = Scaled(spacing_, f);
        }
        renderResX_ = static_cast<std::uint16_t>(NewWidth);
    }
    if (NewHeight != 0 && NewHeight != renderResY_) {
        if (renderResY_ != 0) {
            const float g = static_cast<float>(NewHeight) / static_cast<float>(renderResY_);
            font_.Height = Scaled(font_.Height, g);
            vertMargin_ = Scaled(vertMargin_, g);
            scaleY_ = Scaled(scaleY_, g);
        }
        renderResY_ = static_cast<std::uint16_t>(NewHeight);
    }
}

std::string TTypeSettingEntry::ClampMeasures() {
    // A line taller than the picture shows nothing whole; a style without a picture size is
    // measured against the default one.
    const std::int64_t Limit = renderResY_ > 0 ? renderResY_ : 572;
    const std::int64_t Height = font_.Height;
    if (Height >= -Limit && Height <= Limit) return {};
    // For example, with renderResY_ 572 a height of -700 becomes -572, and the message reports
    // 700.
    font_.Height = static_cast<int>(Height < 0 ? -Limit : Limit);
    return Format("the font height %d is more than the picture's %d lines; it is taken as %d",
                  {static_cast<long long>(Height < 0 ? -Height : Height), static_cast<int>(Limit),
                   static_cast<int>(Limit)});
}

void TTypeSettingEntry::AssignTo(TTypeSettingEntry* Dest) const {
    // Copying onto itself is skipped; collection_ is not copied, so Dest stays in its own list.
    if (!Dest || Dest == this) return;
    Dest->name_ = name_;
    Dest->font_ = font_;
    Dest->codePage_ = codePage_;
    Dest->rtlReadingOrder_ = rtlReadingOrder_;
    Dest->cText_ = cText_;
    Dest->cShadow_ = cShadow_;
    Dest->cOutline_ = cOutline_;
    Dest->cBackground_ = cBackground_;
    Dest->leftMargin_ = leftMargin_;
    Dest->rightMargin_ = rightMargin_;
    Dest->vertMargin_ = vertMargin_;
    Dest->align_ = align_;
    Dest->outlineSize_ = outlineSize_;
    Dest->shadowOffset_ = shadowOffset_;
    Dest->shadowAlign_ = shadowAlign_;
    Dest->opaqueBox_ = opaqueBox_;
    Dest->scaleX_ = scaleX_;
    Dest->scaleY_ = scaleY_;
    Dest->angle_ = angle_;
    Dest->spacing_ = spacing_;
    Dest->lineBreak_ = lineBreak_;
    Dest->wrapStyle_ = wrapStyle_;
    Dest->fullConnexity_ = fullConnexity_;
    Dest->renderResX_ = renderResX_;
    Dest->renderResY_ = renderResY_;
}

void TTypeSettingEntry::SetFont(const TTextFont* V) {
    if (!V) return;
    font_ = *V;
    const std::uint32_t c = ColorToRGB(V->Color);  // 0x00BBGGRR
    // Swaps the byte order and keeps cText_'s top byte. For example, c = 0x00112233 gives 0x332211
    // in the low three bytes.
    cText_ = (cText_ & 0xFF000000u) | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

void TTypeSettingEntry::SetCodePage(std::uint32_t V) {
    codePage_ = V;
    rtlReadingOrder_ = IsRightToLeftCodePage(V);
}

void TTypeSettingEntry::SetWrapStyle(int V) {
    // Values outside 0 .. WS_BOTTOM_WIDER leave the wrap style as it was.
    if (V >= 0 && V <= WS_BOTTOM_WIDER) wrapStyle_ = static_cast<E_Wrap_Style>(V);
}

// --- TTypeSettingList ---

TTypeSettingList::~TTypeSettingList() { Clear(); }

TTypeSettingEntry* TTypeSettingList::Add() {
    auto e = std::make_unique<TTypeSettingEntry>();
    e->collection_ = this;
    items_.push_back(std::move(e));
    // The constructor has already applied the defaults without a collection; they are applied
    // again here so that UniqueName sees the list.
    items_.back()->SetDefaults();
    return items_.back().get();
}

TTypeSettingEntry* TTypeSettingList::GetItem(int Index) const {
    return Index >= 0 && Index < Count() ? items_[static_cast<std::size_t>(Index)].get() : nullptr;
}

int TTypeSettingList::IndexOf(const TTypeSettingEntry* Entry) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].get() == Entry) return i;
    return -1;
}

void TTypeSettingList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    // The entry is destroyed with its unique_ptr.
    items_.erase(items_.begin() + Index);
}

void TTypeSettingList::Clear() { items_.clear(); }

void TTypeSettingList::Move(int From, int To) {
    if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To) return;
    auto e = std::move(items_[static_cast<std::size_t>(From)]);
    items_.erase(items_.begin() + From);
    // To indexes the list after the removal. For example, [A, B, C] moved from 0 to 2 gives [B, C,
    // A].
    items_.insert(items_.begin() + To, std::move(e));
}

void TTypeSettingList::Assign(const TTypeSettingList& Source) {
    if (&Source == this) return;
    Clear();
    // Add gives each copy a generated name, which AssignTo then overwrites with the source's name.
    for (const auto& e : Source.items_) e->AssignTo(Add());
}

TTypeSettingEntry* TTypeSettingList::FindByName(const std::string& Name) const {
    // Searches from the end, so the entry with the highest index wins when several share a name.
    for (int i = Count() - 1; i >= 0; --i)
        if (items_[static_cast<std::size_t>(i)]->Name() == Name) return items_[static_cast<std::size_t>(i)].get();
    return nullptr;
}

TTypeSettingEntry* TTypeSettingList::FindOrFirst(const std::string& Name) {
    if (TTypeSettingEntry* e = FindByName(Name)) return e;
    if (items_.empty()) Add();
    return items_.front().get();
}

void TTypeSettingList::Merge(const TTypeSettingList& Other) {
    if (&Other == this) return;
    for (const auto& e : Other.items_) {
        TTypeSettingEntry* d = FindByName(e->Name());
        // If Other holds the same name twice, the first one adds an entry and the second one
        // overwrites it.
        if (!d) d = Add();
        e->AssignTo(d);
    }
}

}  // namespace orv
