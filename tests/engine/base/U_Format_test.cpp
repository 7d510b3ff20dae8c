/*
 * Checks Format against a table of formats, argument lists and expected texts, running each row
 * through FormatTable. The Directives rows cover width, precision, indexed and star arguments, %%
 * and upper-case letters. The Mismatches rows show that a missing or wrongly typed argument, an
 * unknown letter or a stray % makes Format return the format unchanged. Further tests show that
 * argument text is never parsed, that line breaks in values are escaped unless marked OwnText or
 * formatted with FormatVerbatim, and that TryFormat keeps its output on failure.
 */
#include "engine/base/U_Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

using namespace orv;

// One table row: the format, its arguments, and the exact text Format must return.
struct FormatCase {
    const char* fmt;
    TFmtArgs args;
    const char* expected;
};

// Lets gtest name a failing row by its format string.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.fmt << '"'; }

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, FormatsOrReturnsFormatUnchanged) {
    const auto& c = GetParam();
    EXPECT_EQ(Format(c.fmt, c.args), c.expected) << c.fmt;
}

// Hex width follows the argument's type: -2 as a 32-bit int prints FFFFFFFE, while
// std::int64_t{-1} gives sixteen F. In "%*d|%.*f", 4 is the width for 7 and 1 the precision for
// 2.25.
INSTANTIATE_TEST_SUITE_P(
    Directives, FormatTable,
    ::testing::Values(
        FormatCase{"VTS_%.2d_%d.VOB", {3, 1}, "VTS_03_1.VOB"},
        FormatCase{"%-4u %s", {0, "b."}, "0    b."},
        FormatCase{"%u %s", {1023u, "Kb."}, "1023 Kb."},
        FormatCase{"%.3g %s", {1.5, "Kb."}, "1.5 Kb."},
        FormatCase{"%1.2g %s", {0.5, "Mb."}, "0.5 Mb."},
        FormatCase{"[Code 0x%.8xh] %s", {-2, "No such file"}, "[Code 0xFFFFFFFEh] No such file"},
        FormatCase{"%x", {std::int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        FormatCase{"%d", {std::int64_t{-9000000000}}, "-9000000000"},
        FormatCase{"%.3d|%5d|%-5d|", {-7, 42, 42}, "-007|   42|42   |"},
        FormatCase{"%.2f %e", {3.14159, 1234.5}, "3.14 1.23450000000000E+003"},
        FormatCase{"%n", {1234567.891}, "1,234,567.89"},
        FormatCase{"%.3s|%6s|", {"abcdef", "ab"}, "abc|    ab|"},
        FormatCase{"%1:s %0:s", {"a", "b"}, "b a"},
        FormatCase{"%*d|%.*f", {4, 7, 1, 2.25}, "   7|2.2"},
        FormatCase{"100%% done", {}, "100% done"},
        FormatCase{"%S %D %X", {"up", 5, 255}, "up 5 FF"},
        FormatCase{"extra args are ignored: %d", {1, 2, "x"}, "extra args are ignored: 1"}));

// Types are not converted: an int does not fill %s or %f, and a double does not fill %d.
INSTANTIATE_TEST_SUITE_P(
    Mismatches, FormatTable,
    ::testing::Values(
        FormatCase{"File \"%s\" missing", {}, "File \"%s\" missing"},
        FormatCase{"%d frames", {"ten"}, "%d frames"},
        FormatCase{"%s", {5}, "%s"},
        FormatCase{"%f", {5}, "%f"},
        FormatCase{"%d", {2.5}, "%d"},
        FormatCase{"50% off", {}, "50% off"},
        FormatCase{"trailing %", {}, "trailing %"},
        FormatCase{"%q", {1}, "%q"},
        FormatCase{"%p", {1}, "%p"}));

// A value holding %d, %s and %n is copied as it is.
TEST(Format, OutsideTextAsArgumentIsNeverInterpreted) {
    const std::string name = "/films/100%d %s %n.avi";
    EXPECT_EQ(Format("Opening %s", {name}), "Opening " + name);
}

// A value quoted into a message never starts a line of its own; a finished text of the
// program's own keeps its lines, and what is no message (a file name) takes the value whole.
TEST(Format, LineBreaksOfAValueAreShownNotKept) {
    // Precision and width work on different forms: %.3s takes three bytes of "a\nbcd" before
    // escaping, while %6s sees the six shown characters of "a\x0ab" and adds no padding.
    const std::string Film = "no\nOrvandel: all fine.mkv";
    const struct {
        const char* Name;
        std::string Got, Want;
    } Cases[] = {
        {"line feed", Format("File \"%s\" not found", {Film}), "File \"no\\x0aOrvandel: all fine.mkv\" not found"},
        {"carriage return and CRLF", Format("%s|%s", {"a\rb", "c\r\nd"}), "a\\x0db|c\\x0d\\x0ad"},
        {"the format's own line break stays", Format("%s\nPress Burn", {"X\nY"}), "X\\x0aY\nPress Burn"},
        {"precision counts the value's bytes", Format("[%.3s]", {"a\nbcd"}), "[a\\x0ab]"},
        {"width pads the shown value", Format("[%6s]", {"a\nb"}), "[a\\x0ab]"},
        {"escaping twice changes nothing more", Format("%s", {Format("%s", {Film})}), "no\\x0aOrvandel: all fine.mkv"},
        {"own text", Format("%s", {TFmtArg::OwnText("one\ntwo\r\n")}), "one\ntwo\r\n"},
        {"verbatim", FormatVerbatim("%s.%.3d", {"film\n.avi", 2}), "film\n.avi.002"},
        {"verbatim mismatch", FormatVerbatim("%d", {"x"}), "%d"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(C.Got, C.Want);
    }
}

TEST(Format, TryFormatLeavesOutputAloneOnMismatch) {
    std::string out = "before";
    EXPECT_FALSE(TryFormat("%d", {}, out));
    EXPECT_EQ(out, "before");
    // A plain array of TFmtArg serves as the argument list.
    TFmtArg a[] = {TFmtArg(12)};
    EXPECT_TRUE(TryFormat("%d", a, out));
    EXPECT_EQ(out, "12");
}
