// The stored text as outside readers see it: Python's configparser reads back every
// value we write, and the layout is the one documented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/RegStoreFixture.h"
#include "tests/support/RunTool.h"
#include "tests/support/RequireTool.h"

namespace orv::test {
namespace {

// Every case is written as a value under this key of HKEY_CURRENT_USER.
const std::string Key = "Software\\KVU\\Orvandel\\settings";

// Two lower-case hex digits per byte, high nibble first: "\x01\xFF" gives "01ff". Names and data
// are compared this way so that no byte can be changed by printing.
std::string Hex(const std::string& Bytes) {
    static const char* D = "0123456789abcdef";
    std::string H;
    for (unsigned char C : Bytes) {
        H += D[C >> 4];
        H += D[C & 15];
    }
    return H;
}

// One value to write: its name and the typed value.
struct TCase {
    std::string Name;
    TRegValue Value;
};

std::vector<TCase> Cases() {
    std::string All;
    // All holds each byte from 0 to 255 once, in ascending order.
    for (int I = 0; I < 256; ++I) All += static_cast<char>(I);
    return {
        {"Quotes", TRegValue::String("say \"hi\" \"\"")},
        {"Backslashes", TRegValue::String("C:\\dir\\sub\\")},
        {"BackslashQuote", TRegValue::String("\\\"\\\\\"")},
        {"NonAscii", TRegValue::String("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC")},
        {"Equals", TRegValue::String("a=b==c=")},
        {"Lines", TRegValue::String("one\ntwo\r\nthree\n")},
        {"Tab", TRegValue::String("a\tb")},
        {"Empty", TRegValue::String("")},
        {"CommentLike", TRegValue::String("; not a comment # nor this")},
        {"Percent", TRegValue::String("%(x)s %% $HOME")},
        {"Blanks", TRegValue::String("  around  ")},
        {"Latin1Bytes", TRegValue::String("caf\xE9")},  // not UTF-8: kept as bytes
        {"Zero", TRegValue::Dword(0)},
        {"Answer", TRegValue::Dword(42)},
        {"Max", TRegValue::Dword(0xFFFFFFFF)},
        {"NoBytes", TRegValue::Binary("")},
        {"TwoBytes", TRegValue::Binary(std::string("\x01\x02", 2))},
        {"AllBytes", TRegValue::Binary(All)},
        {"Expand", {REG_EXPAND_SZ, std::string("%HOME%\0", 7)}},
        {"SizeZero", {REG_SZ, ""}},
        {"Unterminated", {REG_SZ, "abc"}},
        {"Name with \"quotes\" and \\", TRegValue::String("x")},
        {"", TRegValue::String("the default value")},
        {"N\xC3\xA4me", TRegValue::Dword(7)},
    };
}

// All cases go in through one Edit; the script must then print one tab-separated line per value:
// full key, hex name, type number and hex data.
TEST_F(RegStoreTest, ConfigparserReadsBackEveryValue) {
    if (!ProgramOnPath("python3")) ORV_MISSING((::testing::Message() << "python3 is missing").GetString());
    const auto Table = Cases();
    Store.Edit(TRegRoot::CurrentUser, [&](TRegEditor& E) {
        for (const TCase& C : Table) E.SetValue(Key, C.Name, C.Value);
    });

    std::string Out;
    // The script reads the user file the store just wrote and must exit with 0.
    ASSERT_EQ(RunForOutput({"python3", ORV_SOURCE_DIR "/tests/platform/regstore_read.py", Paths.UserFile}, &Out,
                           TToolStream::Inherit),
              0);
    std::string Expected;
    // Built in table order, so the script must report the values in the order they were written.
    for (const TCase& C : Table)
        Expected += "HKEY_CURRENT_USER\\" + Key + "\t" + Hex(C.Name) + "\t" + std::to_string(C.Value.Type) + "\t" +
                    Hex(C.Value.Data) + "\n";
    EXPECT_EQ(Out, Expected);

    // And our own reading gives the same values.
    const TRegView V = Store.Read(TRegRoot::CurrentUser);
    // Each value read back must equal the one written, and reading must report no problem.
    for (const TCase& C : Table) EXPECT_EQ(V.Value(Key, C.Name), C.Value) << C.Name;
    EXPECT_TRUE(V.Problems().empty());
}

// Writing a key also writes a section for each of its parents, even one with no values. Each
// section ends with a blank line.
TEST_F(RegStoreTest, LayoutIsRegedit4Text) {
    Store.WriteValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel", "Completion_Status", TRegValue::String("OK"));
    // A DWORD is written as eight lower-case hex digits: 42 becomes 0000002a.
    Store.WriteValue(TRegRoot::CurrentUser, Key, "N", TRegValue::Dword(42));
    Store.WriteValue(TRegRoot::CurrentUser, Key, "B", TRegValue::Binary("\x01\x02"));
    // The text holds a backslash, a quote and a line break; it is stored as hex(1) bytes with its
    // terminating zero appended, 61,5c,22,62,0a,00, not as quoted text.
    Store.WriteValue(TRegRoot::CurrentUser, Key, "T", TRegValue::String("a\\\"b\n"));
    EXPECT_EQ(ReadFile(Paths.UserFile),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\KVU]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel]\n"
              "\"Completion_Status\"=\"OK\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
              "\"N\"=dword:0000002a\n"
              "\"B\"=hex:01,02\n"
              "\"T\"=hex(1):61,5c,22,62,0a,00\n"
              "\n");
}

}  // namespace
}  // namespace orv::test
