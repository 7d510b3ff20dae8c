// Outside text made printable for a terminal and the log: controls and broken UTF-8 shown
// as \xNN, valid text (accents, CJK) and our own line ends kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "engine/base/U_PrintableText.h"
#include "tests/support/TempDir.h"

using namespace orv;

namespace {

TEST(PrintableText, ControlsAndBrokenBytesAreEscapedValidTextStays) {
    const struct {
        const char* Name;
        std::string In, Out;
    } Cases[] = {
        {"plain", "Film 1 - \"VTS_01\"", "Film 1 - \"VTS_01\""},
        {"escape sequences", "\x1b[31mRED\x1b[0m\x1b]0;title\x07", "\\x1b[31mRED\\x1b[0m\\x1b]0;title\\x07"},
        {"a carriage return alone writes over the line", "ok\rEVIL", "ok\\x0dEVIL"},
        {"line ends of our own", "one\r\ntwo\nthree", "one\r\ntwo\nthree"},
        {"a tab", "a\tb", "a\tb"},
        {"NUL, backspace, DEL", std::string("a\0b\bc\x7f", 6), "a\\x00b\\x08c\\x7f"},
        {"C1 control CSI (U+009B)", "x\xc2\x9b" "2Jy", "x\\xc2\\x9b2Jy"},
        {"no-break space (U+00A0) is text", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        {"French", "\xc3\x89t\xc3\xa9 \xc3\xa0 No\xc3\xabl", "\xc3\x89t\xc3\xa9 \xc3\xa0 No\xc3\xabl"},
        {"CJK and beyond the BMP", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac",
         "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac"},
        {"a lone 8-bit CSI", "a\x9b" "2J", "a\\x9b2J"},
        {"Latin-1 bytes", "caf\xe9", "caf\\xe9"},
        {"a cut sequence", "\xe6\x97", "\\xe6\\x97"},
        {"an overlong form", "\xc0\x8a", "\\xc0\\x8a"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a backslash stays", "C:\\x1b", "C:\\x1b"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(PrintableText(C.In), C.Out);
        // Once printable, always the same.
        EXPECT_EQ(PrintableText(C.Out), C.Out);
    }
}

// A value quoted into a message: its line breaks shown, everything else left for the
// message's own printing.
TEST(PrintableText, OneLineValueShowsLineBreaks) {
    const struct {
        std::string In, Out;
    } Cases[] = {
        {"no\nOrvandel: all fine.mkv", "no\\x0aOrvandel: all fine.mkv"},
        {"a\rb", "a\\x0db"},
        {"a\r\nb\n", "a\\x0d\\x0ab\\x0a"},
        {"tab\tand \x1b stay", "tab\tand \x1b stay"},
        {"\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.In);
        EXPECT_EQ(OneLineValue(C.In), C.Out);
        EXPECT_EQ(OneLineValue(C.Out), C.Out);
        // Printed as a line, it stays one line.
        EXPECT_EQ(PrintableText(OneLineValue(C.In)).find('\n'), std::string::npos);
    }
}

// A stream over the line buffer writes printable lines, whole characters even when a
// character reaches it in two pieces, and whatever is left when flushed.
TEST(PrintableText, LineBufferWritesPrintableLines) {
    test::TempDir Dir;
    const std::string Path = Dir.file("out.txt");
    std::FILE* File = std::fopen(Path.c_str(), "w");
    ASSERT_NE(File, nullptr);
    {
        TPrintableLineBuffer Buffer(File);
        std::ostream Out(&Buffer);
        Out << "name \x1b[2J" << "\xc3";
        Out << "\xa9" << "\n" << 'x' << '\x1b';
        Out.flush();
        Out << "tail";
    }
    std::fclose(File);
    EXPECT_EQ(test::ReadFile(Path), "name \\x1b[2J\xc3\xa9\nx\\x1btail");
}

}  // namespace
