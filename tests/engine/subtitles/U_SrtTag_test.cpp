/*
 * Tests the SRT tag parser. TSrtTagFactory::ParseTag takes one recognised tag off the front of the
 * text and returns a tag object, or returns nullptr and leaves the text as it was. TakeChar takes
 * one plain character. Tags change the factory's TSrtTagStateStack when applied. The factory also
 * remembers the last colour it parsed. StripSubtitleTags removes recognised tags and keeps unknown
 * ones. CountFontColors reports up to three colours of a line, with a parser of its own for each
 * call.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/subtitles/U_SrtTagParser.h"
#include "platform/TextFont.h"

namespace orv {
namespace {

TEST(SrtTagParser, SimpleTagsInEitherCase) {
    TSrtTagFactory f;
    // Simple tags match in either case and are written back in lower case. "<!B>" is the negation
    // form of bold.
    std::u32string t = U"<I>x</i><!B></!b><U>";
    TSrtTag* a = f.ParseTag(t);
    ASSERT_NE(dynamic_cast<TSrtTagI*>(a), nullptr);
    EXPECT_EQ(a->GetText(), U"<i>");
    // "x" is not a tag, so the parser returns null and the text keeps its "x".
    EXPECT_EQ(f.ParseTag(t), nullptr);
    EXPECT_EQ(TakeChar(t), U'x');
    EXPECT_NE(dynamic_cast<TSrtTagSI*>(f.ParseTag(t)), nullptr);
    EXPECT_EQ(f.ParseTag(t)->GetText(), U"<!b>");
    EXPECT_EQ(f.ParseTag(t)->GetText(), U"</!b>");
    EXPECT_EQ(f.ParseTag(t)->GetText(), U"<u>");
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(TakeChar(t), U' ');  // an empty text yields a space
}

TEST(SrtTagParser, NotTags) {
    TSrtTagFactory f;
    // Each is rejected. Simple tags fail with a space inside the brackets or an unknown name. Font
    // tags fail in upper case, without quotes or '#', with only one hex digit, or without the
    // closing '>'. The parser must then leave the text unchanged.
    for (std::u32string t : {U"< i>", U"<i >", U"<x>", U"</FONT>", U"<FONT color=\"#ff0000\">",
                             U"<font color=#ff0000>", U"<font color=\"#f\">", U"<fontcolor=\"#ff0000\">",
                             U"<font color=\"ff0000\">", U"<font color=\"#ff0000\""}) {
        const std::u32string before = t;
        EXPECT_EQ(f.ParseTag(t), nullptr);
        EXPECT_EQ(t, before);
    }
}

TEST(SrtTagParser, FontColourForms) {
    struct Case {
        std::u32string text;
        TSttColor color;
        std::u32string rest;
    };
    // The hex digits are read as one number. Six digits give 0x00RRGGBB, and eight digits keep the
    // top byte. Shorter forms align to the right: "#ff" gives 0x000000FF. Spaces around '=' and
    // before '>' are allowed, and hex digits may be mixed case.
    const Case cases[] = {
        {U"<font color=\"#ff0000\">a", 0x00FF0000, U"a"},
        {U"<font  color = \"#00Ff00\" >a", 0x0000FF00, U"a"},
        {U"<font color=\"#80112233\">a", 0x80112233, U"a"},
        {U"<font color=\"#1234567\">a", 0x01234567, U"a"},
        {U"<font color=\"#ff\">a", 0x000000FF, U"a"},
    };
    for (const auto& c : cases) {
        TSrtTagFactory f;
        std::u32string t = c.text;
        auto* tag = dynamic_cast<TSrtTagColor*>(f.ParseTag(t));
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->Color(), c.color);
        EXPECT_EQ(t, c.rest);
    }
}

TEST(SrtTagParser, FontTagWithoutColourKeepsThePreviousColour) {
    TSrtTagFactory f;
    std::u32string t = U"<font color=\"#00ff00\"><font >x";
    f.ParseTag(t);
    // "<font >" carries no colour, so the tag takes the colour that this factory parsed last,
    // green.
    auto* tag = dynamic_cast<TSrtTagColor*>(f.ParseTag(t));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->Color(), 0x0000FF00u);
    EXPECT_EQ(t, U"x");
}

// Writes the low Digits nibbles of C in uppercase, most significant first. For example,
// Hex(0x00FF0000, 6) gives "FF0000".
std::u32string Hex(TSttColor C, int Digits) {
    std::u32string h;
    for (int i = Digits - 1; i >= 0; --i) h += U"0123456789ABCDEF"[(C >> (4 * i)) & 15];
    return h;
}

TEST(SrtTagParser, ColourTagTextReadsBack) {
    for (TSttColor c : {0x00FF0000u, 0x00000000u, 0x0000000Fu, 0x80123456u}) {
        TSrtTagFactory f;
        // Eight digits are used so that the top byte reaches the tag. Reading GetText back with a
        // fresh factory must give the same colour, so nothing depends on state left in the first
        // factory.
        std::u32string t = U"<font color=\"#" + Hex(c, 8) + U"\">";
        auto* tag = dynamic_cast<TSrtTagColor*>(f.ParseTag(t));
        ASSERT_NE(tag, nullptr);
        std::u32string written = tag->GetText();
        TSrtTagFactory g;
        auto* back = dynamic_cast<TSrtTagColor*>(g.ParseTag(written));
        ASSERT_NE(back, nullptr) << c;
        EXPECT_EQ(back->Color(), c);
    }
    TSrtTagFactory f;
    std::u32string t = U"<font color=\"#ff0000\">";
    // A colour whose top byte is zero is written with six uppercase digits.
    EXPECT_EQ(f.ParseTag(t)->GetText(), U"<font color=\"#FF0000\">");
}

TEST(SrtTagParser, CloseTagPopsWhateverPushed) {
    TSrtTagFactory f;
    TSrtTagStateStack& s = f.States();
    // A white base state at depth 1 gives the close tags something to sit on.
    s.Push();
    s.SetTop({0, 0x00FFFFFF, {}});
    // "<b>" pushes to depth 2 and "<i>" pushes to depth 3. "</b>" then pops the top push, which
    // here is the italic one, whatever tag made it. That leaves the bold state on top at depth 2.
    std::u32string t = U"<b><i>x</b>";
    while (!t.empty())
        if (TSrtTag* tag = f.ParseTag(t)) tag->Apply(s);
        else TakeChar(t);
    TSrtTagState top;
    s.GetTop(top);
    EXPECT_EQ(top.Style, fsBold);
    EXPECT_EQ(s.Depth(), 2);
}

TEST(SrtTagParser, NegationsAndColourApply) {
    TSrtTagFactory f;
    TSrtTagStateStack& s = f.States();
    s.Push();
    // "<!b>" clears only the bold bit, and the font tag replaces only the colour. Italic and
    // strike-out survive.
    s.SetTop({fsBold | fsItalic | fsStrikeOut, 1, {}});
    std::u32string t = U"<!b><font color=\"#123456\">";
    f.ParseTag(t)->Apply(s);
    f.ParseTag(t)->Apply(s);
    TSrtTagState top;
    s.GetTop(top);
    EXPECT_EQ(top.Style, fsItalic | fsStrikeOut);
    EXPECT_EQ(top.Color, 0x00123456u);
}

TEST(SrtTagStateStack, GrowsAndKeepsStates) {
    TSrtTagStateStack s;
    // The stack starts with room for 64 states. Pushing 100 must grow it and keep every earlier
    // state, reachable by index through At.
    EXPECT_EQ(s.Capacity(), 64);
    for (int i = 0; i < 100; ++i) {
        s.Push();
        s.SetTop({static_cast<std::uint32_t>(i), static_cast<TSttColor>(i), {}});
    }
    EXPECT_EQ(s.Depth(), 100);
    EXPECT_GE(s.Capacity(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(s.At(i).Color, static_cast<TSttColor>(i));
    TSrtTagState st{7, 7, {}};
    // Pops past the bottom stop at depth 0. GetTop on an empty stack leaves its argument
    // untouched.
    for (int i = 0; i < 150; ++i) s.Pop();
    EXPECT_EQ(s.Depth(), 0);
    s.GetTop(st);
    EXPECT_EQ(st.Color, 7u);  // unchanged at depth 0
}

TEST(StripSubtitleTags, KeepsUnknownTagsAsText) {
    // "<font>" without a space or colour is not a tag, so it stays as text, unlike "<font >".
    EXPECT_EQ(StripSubtitleTags(U"<i>Hello</i> <x>"), U"Hello <x>");
    EXPECT_EQ(StripSubtitleTags(U"<font color=\"#ff0000\">a</font> <font>b"), U"a <font>b");
    std::vector<std::u32string> lines{U"<b>a</b>", U"b<u>"};
    StripSubtitleTagsList(lines);
    EXPECT_EQ(lines, (std::vector<std::u32string>{U"a", U"b"}));
}

TEST(CountFontColors, Table) {
    const TSttColor W = 0x00FFFFFF, R = 0x00FF0000, G = 0x0000FF00, B = 0x000000FF;
    struct Case {
        std::u32string text;
        int count;
        TSttColor first, second, third;
    };
    // The three outputs start white. When some text lies outside any colour tag, the default
    // colour takes the first slot and tag colours follow in order: "<red>a</font> b" gives 2, then
    // W, R. Text coloured only inside "<i>" counts just its tag colour. A tag naming white counts
    // apart from the default. An empty line counts 1.
    const Case cases[] = {
        {U"plain", 1, W, W, W},
        {U"<font color=\"#ff0000\">a</font> b", 2, W, R, W},
        {U"<i><font color=\"#ff0000\">a</font></i>", 1, R, W, W},
        {U"<font color=\"#ff0000\">a</font><font color=\"#00ff00\">b</font>", 2, R, G, W},
        {U"<font color=\"#ff0000\">a</font><font color=\"#00ff00\">b</font>c", 3, W, R, G},
        {U"<font color=\"#ff0000\">a</font><font color=\"#00ff00\">b</font><font color=\"#0000ff\">c</font>", 3, R, G,
         B},
        {U"<font color=\"#ffffff\">a</font>b", 2, W, W, W},  // the default colour counts again
        {U"", 1, W, W, W},
    };
    for (const auto& c : cases) {
        TSttColor a = W, b = W, d = W;
        EXPECT_EQ(CountFontColors(c.text, a, b, d), c.count);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
        EXPECT_EQ(d, c.third);
    }
}

TEST(CountFontColors, ParallelCallsDoNotShareState) {
    // Each call has its own parser: colours seen by one thread never leak into another.
    auto work = [](TSttColor color, int& failures) {
        // The bare "<font >" takes the colour last seen by its own parser. No text lies outside a
        // tag, so the first slot must always hold this thread's colour.
        const std::u32string text = U"<font color=\"#" + Hex(color, 6) + U"\">a</font><font >b</font>";
        for (int n = 0; n < 2000; ++n) {
            TSttColor a = 0, b = 0, c = 0;
            CountFontColors(text, a, b, c);
            if (a != color) ++failures;
        }
    };
    int f1 = 0, f2 = 0;
    std::thread t1(work, 0x00FF0000u, std::ref(f1));
    std::thread t2(work, 0x000000FFu, std::ref(f2));
    t1.join();
    t2.join();
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, 0);
}

}  // namespace
}  // namespace orv
