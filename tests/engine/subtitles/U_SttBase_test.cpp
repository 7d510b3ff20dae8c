/*
 * Tests the subtitle style entries and their list. The entry checks cover default values, how a
 * code page sets the right-to-left flag, the font and colour setters, rescaling to a new render
 * size, and copying. The list checks cover naming, lookup, merge, assign and move. Entries made by
 * a list know their index and their owning list. Names made by Add skip any name already taken
 * without regard to case, while FindByName compares exactly.
 */
#include "engine/subtitles/U_SttBase.h"

#include <gtest/gtest.h>

#include "engine/base/U_CodePageText.h"

namespace orv {
namespace {

TEST(TypeSettingEntry, Defaults) {
    TTypeSettingEntry e;
    EXPECT_EQ(e.Name(), "Default");
    EXPECT_EQ(e.RenderResX(), 720);
    EXPECT_EQ(e.RenderResY(), 572);
    EXPECT_EQ(e.Font().Name, "Tahoma");
    EXPECT_EQ(e.Font().Size(), 24);
    EXPECT_EQ(e.Font().Height, -32);  // 24 points at 96 dpi
    EXPECT_EQ(e.Font().Style, fsBold);
    EXPECT_EQ(e.CodePage(), SystemCodePage);
    EXPECT_FALSE(e.RTLReadingOrder());
    EXPECT_EQ(e.CText(), 0x00FFFFFFu);
    EXPECT_EQ(e.CShadow(), 0x80000000u);
    EXPECT_EQ(e.COutline(), 0x00000000u);
    EXPECT_EQ(e.CBackground(), 0xFF000000u);
    EXPECT_EQ(e.LeftMargin(), 38);
    EXPECT_EQ(e.RightMargin(), 38);
    EXPECT_EQ(e.VertMargin(), 33);
    EXPECT_EQ(e.Align(), STTA_BOTTOM_CENTER);
    EXPECT_EQ(e.OutlineSize(), 2);
    EXPECT_EQ(e.ShadowOffset(), 3);
    EXPECT_EQ(e.ShadowAlign(), STTA_BOTTOM_RIGHT);
    EXPECT_FALSE(e.OpaqueBox());
    EXPECT_EQ(e.ScaleX(), 100);
    EXPECT_EQ(e.ScaleY(), 100);
    EXPECT_EQ(e.Angle(), 0);
    EXPECT_EQ(e.Spacing(), 0);
    EXPECT_EQ(e.LineBreak(), 40);
    EXPECT_EQ(e.WrapStyle(), WS_SMART_EVEN);
    EXPECT_FALSE(e.FullConnexity());
}

TEST(TypeSettingEntry, SetDefaultsKeepsReadingOrderAndFontColour) {
    TTypeSettingEntry e;
    e.SetCodePage(1256);
    e.FontRef().Color = 0x0000FF;
    e.SetLeftMargin(5);
    // SetDefaults restores the margins and the code page. It keeps the right-to-left flag that
    // page 1256 set and the font colour.
    e.SetDefaults();
    EXPECT_TRUE(e.RTLReadingOrder());
    EXPECT_EQ(e.Font().Color, 0x0000FFu);
    EXPECT_EQ(e.LeftMargin(), 38);
    EXPECT_EQ(e.CodePage(), SystemCodePage);
}

TEST(TypeSettingEntry, UniqueNames) {
    TTypeSettingList list;
    // Each later Add proposes "style #N", with N the count after adding, and raises N while that
    // name is taken.
    EXPECT_EQ(list.Add()->Name(), "Default");
    EXPECT_EQ(list.Add()->Name(), "style #2");
    list.GetItem(1)->SetName("style #3");
    EXPECT_EQ(list.Add()->Name(), "style #4");  // 3 entries: "style #3" is taken
    list.Delete(2);
    list.GetItem(1)->SetName("STYLE #3");
    EXPECT_EQ(list.Add()->Name(), "style #4");  // "style #3" in use without regard to case
}

TEST(TypeSettingEntry, NameInUseIgnoresCaseButFindByNameDoesNot) {
    TTypeSettingList list;
    TTypeSettingEntry* a = list.Add();
    TTypeSettingEntry* b = list.Add();
    EXPECT_TRUE(b->NameInUse("DEFAULT"));
    // NameInUse looks only at the other entries of the same list. An entry outside any list never
    // finds a clash.
    EXPECT_FALSE(a->NameInUse("DEFAULT"));  // never the entry itself
    EXPECT_EQ(list.FindByName("DEFAULT"), nullptr);
    EXPECT_EQ(list.FindByName("Default"), a);
    b->SetName("Default");
    // With duplicate names, FindByName returns the entry at the highest index.
    EXPECT_EQ(list.FindByName("Default"), b);  // the highest index
    TTypeSettingEntry alone;
    EXPECT_FALSE(alone.NameInUse("Default"));
}

TEST(TypeSettingEntry, CodePageSetsReadingOrder) {
    TTypeSettingEntry e;
    for (std::uint32_t cp : {708u, 709u, 710u, 720u, 862u, 864u, 1255u, 1256u, 10004u, 10005u, 20420u, 20424u,
                             20838u, 28596u, 28598u, 38598u}) {
        e.SetCodePage(cp);
        EXPECT_TRUE(e.RTLReadingOrder()) << cp;
    }
    e.SetCodePage(1252);
    EXPECT_FALSE(e.RTLReadingOrder());
    e.SetCodePage(1256);
    e.SetRTLReadingOrder(false);  // read back after the code page: the stored flag stays
    EXPECT_FALSE(e.RTLReadingOrder());
    EXPECT_EQ(e.CodePage(), 1256u);
}

TEST(TypeSettingEntry, WrapStyleIgnoresUnknownValues) {
    TTypeSettingEntry e;
    e.SetWrapStyle(WS_NO_WORDWRAP);
    // Values above 4 are ignored, so the last valid value stays. 4 itself is taken.
    e.SetWrapStyle(7);
    e.SetWrapStyle(5);
    EXPECT_EQ(e.WrapStyle(), WS_NO_WORDWRAP);
    e.SetWrapStyle(4);
    EXPECT_EQ(e.WrapStyle(), WS_BOTTOM_WIDER);
}

TEST(TypeSettingEntry, FontSetterTakesColourIntoText) {
    TTypeSettingEntry e;
    e.SetCText(0x40000000);
    TTextFont f;
    f.Name = "DejaVu Sans";
    f.Height = -20;
    f.Style = fsItalic | fsUnderline;
    // The font colour is stored 0x00BBGGRR. SetFont moves it into CText as RRGGBB and keeps
    // CText's top byte: 0x00332211 with 0x40 gives 0x40112233.
    f.Color = 0x00332211;  // red 0x11, green 0x22, blue 0x33
    e.SetFont(f);
    EXPECT_EQ(e.Font(), f);
    EXPECT_EQ(e.CText(), 0x40112233u);
    // A null font changes nothing.
    e.SetFont(nullptr);
    EXPECT_EQ(e.Font(), f);
    f.Color = clWindowText;  // the default font colour: black text
    e.SetFont(f);
    EXPECT_EQ(e.CText(), 0x40000000u);
}

TEST(TypeSettingEntry, RescaleTable) {
    struct Case {
        int W, H;
        int fontHeight;
        int vert, left, shadow, outline, spacing, scaleX, scaleY;
        int resX, resY;
    };
    // Rescale scales from the current 720x572. Vertical sizes (font height, vertical margin,
    // ScaleY) go by H/572. Margins, shadow, outline, spacing and ScaleX go by W/720. A zero keeps
    // that axis. Row one: 32 * 476 / 572 ≈ 26.6 gives -27, and ScaleY 100 * 476 / 572 ≈ 83.2 gives
    // 83.
    const Case cases[] = {
        {720, 476, -27, 27, 38, 3, 2, 4, 100, 83, 720, 476},  // PAL to NTSC height
        {0, 0, -32, 33, 38, 3, 2, 4, 100, 100, 720, 572},     // 0: nothing changes
        {1440, 0, -32, 33, 76, 6, 4, 8, 200, 100, 1440, 572},
        {360, 286, -16, 16, 19, 2, 1, 2, 50, 50, 360, 286},   // 16.5 -> 16, 1.5 -> 2 (halves to even)
    };
    for (const auto& c : cases) {
        TTypeSettingEntry e;
        e.SetSpacing(4);
        e.Rescale(c.W, c.H);
        EXPECT_EQ(e.Font().Height, c.fontHeight) << c.W << "x" << c.H;
        EXPECT_EQ(e.VertMargin(), c.vert);
        EXPECT_EQ(e.LeftMargin(), c.left);
        EXPECT_EQ(e.RightMargin(), c.left);
        EXPECT_EQ(e.ShadowOffset(), c.shadow);
        EXPECT_EQ(e.OutlineSize(), c.outline);
        EXPECT_EQ(e.Spacing(), c.spacing);
        EXPECT_EQ(e.ScaleX(), c.scaleX);
        EXPECT_EQ(e.ScaleY(), c.scaleY);
        EXPECT_EQ(e.RenderResX(), c.resX);
        EXPECT_EQ(e.RenderResY(), c.resY);
    }
}

TEST(TypeSettingEntry, RescaleKeepsSignOfCellHeight) {
    TTypeSettingEntry e;
    e.FontRef().Height = 40;
    // Only the height changes, and halving keeps a positive cell height positive: 40 becomes 20.
    e.Rescale(0, 286);
    EXPECT_EQ(e.Font().Height, 20);
}

TEST(TypeSettingEntry, RescaleFromZeroSizeOnlyTakesTheSize) {
    TTypeSettingEntry e;
    // With no old size to scale from, Rescale only records the new size; margins and font stay as
    // they were.
    e.SetRenderResX(0);
    e.SetRenderResY(0);
    e.Rescale(720, 576);
    EXPECT_EQ(e.RenderResX(), 720);
    EXPECT_EQ(e.RenderResY(), 576);
    EXPECT_EQ(e.LeftMargin(), 38);
    EXPECT_EQ(e.Font().Height, -32);
}

TEST(TypeSettingEntry, AssignCopiesEverythingAndKeepsReadingOrderAsItStands) {
    TTypeSettingEntry a, b;
    a.SetName("Big");
    a.SetCodePage(1255);
    a.SetRTLReadingOrder(false);
    a.SetCText(0x11223344);
    a.SetCShadow(1);
    a.SetCOutline(2);
    a.SetCBackground(3);
    a.FontRef().Height = -50;
    a.SetAlign(STTA_TOPRIGHT);
    a.SetShadowAlign(STTA_MIDDLE_LEFT);
    a.SetOpaqueBox(true);
    a.SetAngle(-45);
    a.SetWrapStyle(WS_TOP_WIDER);
    a.SetFullConnexity(true);
    a.SetRenderResX(1920);
    a.SetRenderResY(1080);
    // AssignTo copies the right-to-left flag as it stands, false here, rather than deriving it
    // again from page 1255.
    a.AssignTo(&b);
    EXPECT_EQ(b.Name(), "Big");
    EXPECT_EQ(b.CodePage(), 1255u);
    EXPECT_FALSE(b.RTLReadingOrder());
    EXPECT_EQ(b.CText(), 0x11223344u);
    EXPECT_EQ(b.CShadow(), 1u);
    EXPECT_EQ(b.COutline(), 2u);
    EXPECT_EQ(b.CBackground(), 3u);
    EXPECT_EQ(b.Font().Height, -50);
    EXPECT_EQ(b.Align(), STTA_TOPRIGHT);
    EXPECT_EQ(b.ShadowAlign(), STTA_MIDDLE_LEFT);
    EXPECT_TRUE(b.OpaqueBox());
    EXPECT_EQ(b.Angle(), -45);
    EXPECT_EQ(b.WrapStyle(), WS_TOP_WIDER);
    EXPECT_TRUE(b.FullConnexity());
    EXPECT_EQ(b.RenderResX(), 1920);
    EXPECT_EQ(b.RenderResY(), 1080);
    a.AssignTo(nullptr);  // nothing happens
}

TEST(TypeSettingEntry, DisplayName) {
    TTypeSettingEntry e;
    e.SetCodePage(1252);
    // A known code page adds its name to the display name. An unknown page leaves the plain name.
    EXPECT_EQ(e.DisplayName(), "Default, (ANSI - Latin I)");
    e.SetCodePage(12345);
    EXPECT_EQ(e.DisplayName(), "Default");
}

TEST(TypeSettingList, FindOrFirst) {
    TTypeSettingList list;
    // On an empty list, FindOrFirst adds a default entry and returns it. A missing name, or one
    // differing only in case, gives the first entry.
    TTypeSettingEntry* e = list.FindOrFirst("Anything");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(e->Name(), "Default");
    TTypeSettingEntry* b = list.Add();
    b->SetName("Sign");
    EXPECT_EQ(list.FindOrFirst("Sign"), b);
    EXPECT_EQ(list.FindOrFirst("sign"), e);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(b->Collection(), &list);
}

TEST(TypeSettingList, MergeCopiesByNameAndAddsMissing) {
    TTypeSettingList mine, other;
    mine.Add()->SetName("Default");
    mine.Add()->SetName("Keep");
    TTypeSettingEntry* d = other.Add();
    d->SetName("Default");
    d->SetVertMargin(99);
    TTypeSettingEntry* n = other.Add();
    n->SetName("New");
    n->SetLeftMargin(7);
    // Entries of other whose name matches one here are copied over it, and the rest are appended.
    // "Default" takes margin 99, "Keep" stays, and "New" is added third.
    mine.Merge(other);
    ASSERT_EQ(mine.Count(), 3);
    EXPECT_EQ(mine.GetItem(0)->VertMargin(), 99);
    EXPECT_EQ(mine.GetItem(1)->Name(), "Keep");
    EXPECT_EQ(mine.GetItem(2)->Name(), "New");
    EXPECT_EQ(mine.GetItem(2)->LeftMargin(), 7);
}

TEST(TypeSettingList, AssignAndMove) {
    TTypeSettingList a, b;
    a.Add()->SetName("One");
    a.Add()->SetName("Two");
    // Assign replaces b's entries with copies that b owns. Move(1, 0) brings "Two" to the front.
    // An index past the end gives nullptr.
    b.Assign(a);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.GetItem(1)->Name(), "Two");
    EXPECT_EQ(b.GetItem(1)->Collection(), &b);
    b.Move(1, 0);
    EXPECT_EQ(b.GetItem(0)->Name(), "Two");
    EXPECT_EQ(b.GetItem(5), nullptr);
}

}  // namespace
}  // namespace orv
