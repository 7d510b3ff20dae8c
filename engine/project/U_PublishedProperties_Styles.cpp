/*
 * Builds the published-property tables for fonts, subtitle styles and style lists. Each table is
 * built once, on the first call, as a function-local static and returned by reference. The font
 * table is nested inside the style table through Object, and the list table describes each of its
 * items with the style table through Items. A list is therefore read and written as a tree: list,
 * then entries, then each entry's font. Properties are registered in a fixed order, and that order
 * matters where one property's writer changes another, as Size does to Height.
 */
#include "engine/project/U_PublishedProperties_Styles.h"

#include "engine/subtitles/U_SttBase.h"
#include "platform/TextFont.h"

namespace orv {

// Most font properties pass the same data member as both reader and writer. Only Size has a writer
// of its own, SetSize.
const TPropertyTable& FontProperties() {
    using F = TTextFont;
    // A function-local static is initialised once, even under concurrent first calls. Every later
    // call returns this same table.
    static const TPropertyTable Table =
        TPropertyTableBuilder<F>("TFont")
            .Charset("Charset", &F::Charset, &F::Charset)
            .Color("Color", &F::Color, &F::Color)
            .Integer<std::int32_t>("Height", &F::Height, &F::Height)
            .WideString("Name", &F::Name, &F::Name)
            .Integer<std::int32_t>("Orientation", &F::Orientation, &F::Orientation)
            .Enumeration<TFontPitch>("Pitch", {"fpDefault", "fpVariable", "fpFixed"}, &F::Pitch, &F::Pitch)
            // Read after Height, the size sets the height again, as the platform's fonts do.
            .Integer<std::int32_t>("Size", &F::Size, &F::SetSize)
            .Set("Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &F::Style, &F::Style)
            .Build();
    return Table;
}

const TPropertyTable& TypeSettingEntryProperties() {
    using E = TTypeSettingEntry;
    // The same nine names serve Align and ShadowAlign, so both properties spell a given value
    // alike. The list is only needed while the static table is built on the first call.
    const std::initializer_list<std::string_view> AlignNames = {
        "STTA_BOTTOM_LEFT",  "STTA_BOTTOM_CENTER", "STTA_BOTTOM_RIGHT", "STTA_MIDDLE_LEFT", "STTA_MIDDLE_CENTER",
        "STTA_MIDDLE_RIGHT", "STTA_TOPLEFT",       "STTA_TOPCENTER",    "STTA_TOPRIGHT"};
    // The two alignment writers are lambdas because the entry's setters take E_Subtitle_Align,
    // while the enumeration hands over a plain int.
    static const TPropertyTable Table =
        TPropertyTableBuilder<E>("TTypeSettingEntry")
            .WideString("Name", &E::Name, &E::SetName)
            .Integer<std::uint16_t>("RenderResX", &E::RenderResX, &E::SetRenderResX)
            .Integer<std::uint16_t>("RenderResY", &E::RenderResY, &E::SetRenderResY)
            .Object<TTextFont>("Font", &FontProperties, &E::FontRef)
            .Integer<std::uint32_t>("CodePage", &E::CodePage, &E::SetCodePage)
            .Boolean("RTLReadingOrder", &E::RTLReadingOrder, &E::SetRTLReadingOrder)
            .ColorWord("CText", &E::CText, &E::SetCText)
            .ColorWord("CShadow", &E::CShadow, &E::SetCShadow)
            .ColorWord("COutline", &E::COutline, &E::SetCOutline)
            .ColorWord("CBackground", &E::CBackground, &E::SetCBackground)
            .Integer<std::uint16_t>("LeftMargin", &E::LeftMargin, &E::SetLeftMargin)
            .Integer<std::uint16_t>("RightMargin", &E::RightMargin, &E::SetRightMargin)
            .Integer<std::uint16_t>("VertMargin", &E::VertMargin, &E::SetVertMargin)
            .Enumeration<int>("Align", AlignNames, &E::Align,
                              [](E& Entry, int V) { Entry.SetAlign(static_cast<E_Subtitle_Align>(V)); })
            .Integer<std::uint16_t>("OutlineSize", &E::OutlineSize, &E::SetOutlineSize)
            .Integer<std::uint16_t>("ShadowOffset", &E::ShadowOffset, &E::SetShadowOffset)
            .Enumeration<int>("ShadowAlign", AlignNames, &E::ShadowAlign,
                              [](E& Entry, int V) { Entry.SetShadowAlign(static_cast<E_Subtitle_Align>(V)); })
            .Boolean("OpaqueBox", &E::OpaqueBox, &E::SetOpaqueBox)
            .Integer<std::uint16_t>("ScaleX", &E::ScaleX, &E::SetScaleX)
            .Integer<std::uint16_t>("ScaleY", &E::ScaleY, &E::SetScaleY)
            .Integer<std::int32_t>("Angle", &E::Angle, &E::SetAngle)
            .Integer<std::uint8_t>("Spacing", &E::Spacing, &E::SetSpacing)
            .Integer<std::uint16_t>("LineBreak", &E::LineBreak, &E::SetLineBreak)
            .Enumeration<int>("WrapStyle",
                              {"WS_SMART_EVEN", "WS_TOP_WIDER", "WS_EOL_WORDWRAP", "WS_NO_WORDWRAP", "WS_BOTTOM_WIDER"},
                              &E::WrapStyle, &E::SetWrapStyle)
            .Boolean("FullConnexity", &E::FullConnexity, &E::SetFullConnexity)
            .Build();
    return Table;
}

const TPropertyTable& TypeSettingListProperties() {
    using L = TTypeSettingList;
    // The list has no properties of its own. Its items are reached through Count, a by-index
    // accessor, Clear and Add. The accessor and Add both dereference the pointer the list returns,
    // and each item is described by TypeSettingEntryProperties.
    static const TPropertyTable Table =
        TPropertyTableBuilder<L>("TTypeSettingList")
            .Items<TTypeSettingEntry>(
                &TypeSettingEntryProperties, &L::Count,
                [](L& List, int Index) -> TTypeSettingEntry& { return *List.GetItem(Index); }, &L::Clear,
                [](L& List) -> TTypeSettingEntry& { return *List.Add(); })
            .Build();
    return Table;
}

}  // namespace orv
