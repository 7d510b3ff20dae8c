// Layout: escapes, wrap styles and the tags put back into wrapped lines.
#include "engine/subtitles/U_SubtitleMap.h"

#include <gtest/gtest.h>

#include "engine/subtitles/U_SubtitleMap8.h"
#include "platform/TextEngineFake.h"

namespace orv {
namespace {

using Lines = TSttLines;

TEST(SubtitleEscapes, ByWrapStyle) {
    struct Case {
        std::u32string line;
        E_Wrap_Style style;
        Lines segments;
    };
    const Case cases[] = {
        {U"a\\nb", WS_NO_WORDWRAP, {U"a", U"b"}},
        {U"a\\nb", WS_SMART_EVEN, {U"a b"}},
        {U"a\\nb", WS_EOL_WORDWRAP, {U"a b"}},
        {U"a\\Nb", WS_EOL_WORDWRAP, {U"a", U"b"}},
        {U"a\\Nb", WS_NO_WORDWRAP, {U"a", U"b"}},
        {U"a\\Nb", WS_TOP_WIDER, {U"a b"}},
        {U"a\\\\b\\xc\\", WS_SMART_EVEN, {U"a\\b\\xc\\"}},
        {U"a\\N", WS_NO_WORDWRAP, {U"a"}},
        {U"\\N\\Nb", WS_NO_WORDWRAP, {U"", U"", U"b"}},
        {U"", WS_SMART_EVEN, {U""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitSubtitleEscapes(c.line, c.style), c.segments);
}

TEST(SubtitleWrap, Styles) {
    struct Case {
        Lines in;
        E_Wrap_Style style;
        int L;
        Lines out;
    };
    const std::u32string seven = U"one two three four five six seven";
    const Case cases[] = {
        {{U"short"}, WS_SMART_EVEN, 10, {U"short"}},
        {{U"aaaa bbbb cccc dddd"}, WS_SMART_EVEN, 10, {U"aaaa bbbb", U"cccc dddd"}},
        {{seven}, WS_TOP_WIDER, 20, {U"one two three four", U"five six seven"}},
        {{seven}, WS_BOTTOM_WIDER, 20, {U"one two three", U"four five six seven"}},
        {{U"Hello world again"}, WS_EOL_WORDWRAP, 8, {U"Hello", U"world", U"again"}},
        {{U"abcdefghijkl"}, WS_EOL_WORDWRAP, 8, {U"abcdef-", U"ghijkl"}},
        {{seven}, WS_NO_WORDWRAP, 5, {seven}},
        {{U"", U"x"}, WS_TOP_WIDER, 10, {U"", U"x"}},  // an empty line keeps its place
        {{U"", U"x"}, WS_BOTTOM_WIDER, 10, {U"", U"x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(WrapSubtitleLines(c.in, c.style, c.L), c.out) << int(c.style);
}

TEST(SubtitleWrap, TinyLineLengthsEnd) {
    for (int style = WS_SMART_EVEN; style <= WS_BOTTOM_WIDER; ++style)
        for (int L : {0, 1, 2, 3}) {
            Lines out = WrapSubtitleLines({U"abc def, ghi"}, static_cast<E_Wrap_Style>(style), L);
            EXPECT_FALSE(out.empty());
        }
}

TEST(SubtitleWrap, OriginsNameTheSourceLine) {
    std::vector<int> origins;
    Lines out = WrapSubtitleLines({U"aaaa bbbb", U"c", U"dddd eeee"}, WS_EOL_WORDWRAP, 5, &origins);
    EXPECT_EQ(out, (Lines{U"aaaa", U"bbbb", U"c", U"dddd", U"eeee"}));
    EXPECT_EQ(origins, (std::vector<int>{0, 0, 1, 2, 2}));
}

// A map drawing with the fake engine on a style with the given wrap.
struct LayoutFixture {
    TDVDPalette palette;
    TTypeSettingEntry style;
    TFakeTextEngine* engine = nullptr;
    std::unique_ptr<TSubtitleMap8> map;

    void Make(E_Wrap_Style Wrap, int L) {
        style.SetWrapStyle(Wrap);
        style.SetLineBreak(static_cast<std::uint16_t>(L));
        style.SetRenderResX(200);
        style.SetRenderResY(100);
        // No margins: these lines are cut by their length in characters alone.
        style.SetLeftMargin(0);
        style.SetRightMargin(0);
        auto e = std::make_unique<TFakeTextEngine>();
        engine = e.get();
        map = std::make_unique<TSubtitleMap8>(&palette, &style, std::move(e));
    }
    void Run(const Lines& In) {
        map->SetLines(In);
        map->Prepare();
    }
};

TEST(SubtitleLayout, TagsGoBackIntoWrappedLines) {
    struct Case {
        Lines in;
        E_Wrap_Style wrap;
        int L;
        Lines laidOut;
        Lines tagged;
    };
    const Case cases[] = {
        {{U"Hello there <i>world</i>"}, WS_SMART_EVEN, 12, {U"Hello there", U"world"},
         {U"Hello there", U"<i>world</i>"}},
        {{U"<b>aaaa bbbb</b> cccc"}, WS_EOL_WORDWRAP, 5, {U"aaaa", U"bbbb", U"cccc"},
         {U"<b>aaaa", U"bbbb</b>", U"cccc"}},
        {{U"<I>abcdefghijkl</I>"}, WS_EOL_WORDWRAP, 8, {U"abcdef-", U"ghijkl"}, {U"<i>abcdef-", U"ghijkl</i>"}},
        {{U"<font color=\"#ff0000\">red</font> and\\Nmore"}, WS_EOL_WORDWRAP, 40, {U"red and", U"more"},
         {U"<font color=\"#FF0000\">red</font> and", U"more"}},
        {{U"<i>a\\Nb</i>"}, WS_SMART_EVEN, 40, {U"a b"}, {U"<i>a b</i>"}},
        {{U"<i>a\\Nb</i>"}, WS_EOL_WORDWRAP, 40, {U"a", U"b"}, {U"<i>a", U"b</i>"}},
        {{U"x\\\\y"}, WS_SMART_EVEN, 40, {U"x\\y"}, {U"x\\y"}},
        {{U"<b></b>", U"two"}, WS_SMART_EVEN, 40, {U"", U"two"}, {U"<b></b>", U"two"}},
        // The closing tag after a blank the wrap trimmed stays on its line; the next line keeps its text.
        {{U"<i>Hello world </i>", U"Next"}, WS_EOL_WORDWRAP, 8, {U"Hello", U"world", U"Next"},
         {U"<i>Hello", U"world</i>", U"Next"}},
    };
    for (const auto& c : cases) {
        LayoutFixture f;
        f.Make(c.wrap, c.L);
        f.Run(c.in);
        EXPECT_EQ(f.map->LaidOutLines(), c.laidOut);
        EXPECT_EQ(f.map->SourceLines(), c.tagged);
    }
}

TEST(SubtitleLayout, WrappedItalicWordStaysItalicAndEnds) {
    LayoutFixture f;
    f.Make(WS_SMART_EVEN, 12);
    f.Run({U"Hello there <i>world</i>", U"x"});
    ASSERT_EQ(f.map->LaidOutLines().size(), 3u);
    std::u32string italic, plain;
    for (const auto& call : f.engine->Calls())
        ((call.Style & fsItalic) ? italic : plain) += call.Char;
    EXPECT_EQ(italic, U"world");
    EXPECT_EQ(plain, U"Hello therex");
    EXPECT_EQ(f.engine->Calls().back().Style, fsBold);  // back to the style's own font style
}

// Lines longer than the room between the margins (200 - 30 - 30 = 140 pixels here) are cut
// again at their last break that fits, measured in the font styles their tags give; a word
// wider than the room is cut between its characters with a hyphen, so that every piece fits
// and no letter is lost; WS_NO_WORDWRAP cuts nothing.
TEST(SubtitleLayout, LinesAreCutToTheRoomBetweenTheMargins) {
    struct Case {
        Lines in;
        std::uint32_t style;
        E_Wrap_Style wrap;
        Lines laidOut;
        Lines tagged;
    };
    // Fake metrics: 10 per character, 5 per blank, 2 more each when bold.
    const Case cases[] = {
        // 20 x 12 + 4 x 7 = 268; "aaaa bbbb cccc" would take 158.
        {{U"aaaa bbbb cccc dddd eeee"}, fsBold, WS_SMART_EVEN, {U"aaaa bbbb", U"cccc dddd", U"eeee"},
         {U"aaaa bbbb", U"cccc dddd", U"eeee"}},
        // 130 in the plain font, 148 with the bold run: the tag's width counts.
        {{U"aaaa <b>bbbb cccc</b>"}, 0, WS_SMART_EVEN, {U"aaaa bbbb", U"cccc"}, {U"aaaa <b>bbbb", U"cccc</b>"}},
        {{U"aaaa bbbb cccc"}, 0, WS_SMART_EVEN, {U"aaaa bbbb cccc"}, {U"aaaa bbbb cccc"}},
        // A break character other than a blank ends the first part.
        {{U"aaaa,bbbb,cccc,dddd"}, 0, WS_TOP_WIDER, {U"aaaa,bbbb,", U"cccc,dddd"}, {U"aaaa,bbbb,", U"cccc,dddd"}},
        // 13 letters and the hyphen fill the 140 pixels.
        {{U"aaaaaaaaaaaaaaaaaaaa b"}, 0, WS_EOL_WORDWRAP, {U"aaaaaaaaaaaaa-", U"aaaaaaa b"},
         {U"aaaaaaaaaaaaa-", U"aaaaaaa b"}},
        // Each piece of a word thrice the room fits; the tags follow their letters.
        {{U"x <i>abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP</i>"}, 0, WS_SMART_EVEN,
         {U"x", U"abcdefghijklm-", U"nopqrstuvw-", U"xyzABCDEFGHIJ-", U"KLMNOP"},
         {U"x", U"<i>abcdefghijklm-", U"nopqrstuvw-", U"xyzABCDEFGHIJ-", U"KLMNOP</i>"}},
        // A hyphen that fits is a break; the word after it is still too wide.
        {{U"aaaaaaaaaaaa-bbbbbbbbbbbbbbbb"}, 0, WS_SMART_EVEN, {U"aaaaaaaaaaaa-", U"bbbbbbbbbbbbb-", U"bbb"},
         {U"aaaaaaaaaaaa-", U"bbbbbbbbbbbbb-", U"bbb"}},
        {{U"aaaa bbbb cccc dddd eeee"}, 0, WS_NO_WORDWRAP, {U"aaaa bbbb cccc dddd eeee"},
         {U"aaaa bbbb cccc dddd eeee"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        LayoutFixture f;
        f.Make(c.wrap, 40);
        f.style.SetLeftMargin(30);
        f.style.SetRightMargin(30);
        f.style.FontRef().Style = c.style;
        f.map->AssignTypeSetting(&f.style);
        f.Run(c.in);
        EXPECT_EQ(f.map->LaidOutLines(), c.laidOut);
        EXPECT_EQ(f.map->SourceLines(), c.tagged);
    }
}

TEST(SubtitleLayout, LineLengthFromFontWhenZero) {
    LayoutFixture f;
    f.Make(WS_SMART_EVEN, 0);
    // Bold adds 2 to each: n 14, o 14, n 14, e 13 = 55 pixels.
    f.engine->SetCharWidth(U'n', 12);
    f.engine->SetCharWidth(U'o', 12);
    f.engine->SetCharWidth(U'e', 11);
    f.Run({U"x"});
    EXPECT_EQ(f.map->Style().LineBreak(), 60);

    TFakeTextEngine zero;
    zero.SetDefaultWidth(0);
    EXPECT_EQ(DefaultLineBreakForFont(TTextFont{}, &zero), 60);
    TFakeTextEngine plain;
    EXPECT_EQ(DefaultLineBreak("Any", 8, false, false, &plain), 82);  // 3300 / 40
}

TEST(SubtitleLayout, PrepareRunsOnlyWhenDirty) {
    LayoutFixture f;
    f.Make(WS_SMART_EVEN, 40);
    f.Run({U"ab"});
    const std::size_t calls = f.engine->Calls().size();
    EXPECT_FALSE(f.map->Dirty());
    f.map->Prepare();
    f.map->AssignTypeSetting(&f.style);  // a new style alone does not set the flag
    f.map->Prepare();
    EXPECT_EQ(f.engine->Calls().size(), calls);
    f.map->SetLines({U"cd"});
    EXPECT_TRUE(f.map->Dirty());
    f.map->Prepare();
    EXPECT_GT(f.engine->Calls().size(), calls);
}

}  // namespace
}  // namespace orv
