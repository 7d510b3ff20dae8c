/*
 * Checks the code-page text helpers against fixed byte and text pairs: decoding by page number,
 * UTF-8 validation and how the system page picks UTF-8, setting the ANSI page, byte-order marks,
 * encoding, and UTF-8 round trips. Decoding never fails: each unreadable sequence becomes U+FFFD.
 * SetAnsiCodePage changes state that later calls read, so AnsiPageCanBeSet sets it back with 0
 * before its last checks.
 */
#include "engine/base/U_CodePageText.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(CodePageText, DecodesWindowsPages) {
    struct Case {
        std::string bytes;
        std::uint32_t cp;
        std::u32string text;
    };
    // Each row is bytes, page and expected text. Page 0 reads by the ANSI page and page 1 by its
    // OEM page. A page number the code does not know falls back to ANSI. A lead byte with nothing
    // after it, as in the lone "\x82" under 932, gives one U+FFFD.
    const Case cases[] = {
        {"caf\xE9", 1252, U"café"},
        {"caf\xE9", 0, U"café"},                                  // the ANSI page
        {"\xCF\xF0\xE8\xE2\xE5\xF2", 1251, U"Привет"},
        {"\xF9\xEC\xE5\xED", 1255, U"שלום"},
        {"\xE3\xCF\xC7\xE3", 1256, U"مدام"},
        {"\x82\xA0", 932, U"あ"},
        {"\x82", 932, U"\uFFFD"},                                 // cut multi-byte character
        {"a\x81z", 1252, U"a\uFFFDz"},                            // undefined in 1252
        {"\x9C", 1, U"£"},                                        // the OEM page that goes with 1252 (850)
        {"abc", 12345, U"abc"},                                   // unknown: read as ANSI
        {"\xC3\xA9\xC3(", 65001, U"é\uFFFD("},
    };
    // Streaming the page number names the failing row.
    for (const auto& c : cases) EXPECT_EQ(CodePageToUtf32(c.bytes, c.cp), c.text) << c.cp;
}

TEST(CodePageText, SystemPageIsUtf8ForValidUtf8Text) {
    struct {
        std::string Bytes;
        bool Valid;
    } Cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"caf\xE9", false},                 // a Western byte
        {"\xC3", false},                    // cut short
        {"\xC0\xAF", false},               // overlong
        {"\xE0\x80\xAF", false},           // overlong
        {"\xED\xA0\x80", false},           // surrogate
        {"\xF4\x90\x80\x80", false},       // above U+10FFFF
        {"\xC3\xA9\x80", false},           // stray continuation byte
    };
    for (const auto& c : Cases) EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << c.Bytes;

    // The system page resolves to UTF-8 only when the text is valid UTF-8, and otherwise to the
    // ANSI page (1252 here). An explicit page is returned as given.
    EXPECT_EQ(TextCodePage(SystemCodePage, true), Utf8CodePage);
    EXPECT_EQ(TextCodePage(SystemCodePage, false), 1252u);
    EXPECT_EQ(TextCodePage(1251, true), 1251u);  // an explicit page stays
    // Page 0 also reads valid UTF-8 as UTF-8: "caf" C3 A9 gives "café". The same bytes under 1252
    // give two characters, "Ã©".
    EXPECT_EQ(CodePageToUtf32("caf\xC3\xA9", 0), U"café");
    EXPECT_EQ(CodePageToUtf32("caf\xC3\xA9", 1252), U"cafÃ©");
}

TEST(CodePageText, AnsiPageCanBeSet) {
    SetAnsiCodePage(1251);
    // After the ANSI page is set to 1251, page 0 decodes by it, and the OEM page follows it to
    // 866.
    EXPECT_EQ(CodePageToUtf32("\xC0", 0), U"А");
    EXPECT_EQ(OemCodePage(), 866u);
    SetAnsiCodePage(0);
    EXPECT_EQ(AnsiCodePage(), 1252u);
    EXPECT_EQ(ResolveCodePage(2), 10000u);
}

TEST(CodePageText, ByteOrderMarksDecide) {
    // n receives the length of the mark found, and 0 when there is none.
    std::size_t n = 0;
    EXPECT_EQ(DetectBom("\xEF\xBB\xBFx", &n), TTextBom::Utf8);
    EXPECT_EQ(n, 3u);
    // FF FE followed by two zero bytes is taken as the UTF-32LE mark, not as UTF-16LE.
    EXPECT_EQ(DetectBom(std::string("\xFF\xFE\x00\x00", 4), &n), TTextBom::Utf32LE);
    EXPECT_EQ(DetectBom("ab", &n), TTextBom::None);
    EXPECT_EQ(n, 0u);

    // A byte-order mark decides the encoding over the page argument. The 1252 page applies only to
    // bytes with no mark, as in the last line of this test.
    EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF\xC3\xA9", 1252), U"é");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFF\xFE\x41\x00\xE9\x00", 6), 1252), U"Aé");
    // In UTF-16BE, the pair D83D DE00 combines into one character, U+1F600.
    EXPECT_EQ(DecodeTextBytes(std::string("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00", 8), 1252), U"A\U0001F600");
    // A high surrogate with no low one after it decodes to U+FFFD.
    EXPECT_EQ(DecodeTextBytes(std::string("\xFF\xFE\x00\xD8", 4), 1252), U"\uFFFD");  // lone surrogate
    EXPECT_EQ(DecodeTextBytes("\xE9", 1252), U"é");
}

TEST(CodePageText, EncodesWithQuestionMarks) {
    EXPECT_EQ(Utf32ToCodePage(U"café", 1252), "caf\xE9");
    // A character the page cannot hold is written as '?'.
    EXPECT_EQ(Utf32ToCodePage(U"aשb", 1252), "a?b");
    EXPECT_EQ(Utf32ToCodePage(U"あ", 932), "\x82\xA0");
}

TEST(CodePageText, Utf8RoundTrip) {
    const std::u32string t = U"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(Utf8ToUtf32(Utf32ToUtf8(t)), t);
    EXPECT_EQ(Utf8ToUtf32("\xED\xA0\x80"), U"\uFFFD");  // encoded surrogate
    // An overlong form gives one U+FFFD per byte. The encoded surrogate on the line above gives a
    // single one.
    EXPECT_EQ(Utf8ToUtf32("\xC0\xAF"), U"\uFFFD\uFFFD");  // overlong
}

}  // namespace
}  // namespace orv
