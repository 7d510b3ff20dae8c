// The packed version integer and the version text as a number.
#include <gtest/gtest.h>

#include <string>

#include "components/C_VersionInfo.h"

namespace orv {
namespace {

struct TPackCase {
    const char* Text;
    std::uint32_t Packed;
};

TEST(VersionPacking, TextsPackToTheirFields) {
    const TPackCase Cases[] = {
        {"2.1.0.110", 0x0201006E},
        {"1,2", 0x01020000},
        {"2.0.0.95 beta", 0x02000000 + 95},
        {"v3 . 7 x.12.900", (3u << 24) | (7u << 16) | (12u << 10) | 900},
        {"1.2.", 0x01020000},
        {"", 0},
        {"...", 0},
        {"1.2.64.1024", 0x01020000},  // release and build wrap to 0
        {"256.257.0.0", 0x00010000},
        // Over-long groups wrap at 2^32 (never an error), then keep their low bits.
        {"123456789012345678901234.0.0.0", 0xF2000000},
        {"1234567890123456789012345.0.0.0", 0xF2000000},  // digits after the 24th are dropped
        {"1.0.0.4294967297", 0x01000001},
        {"1.0.1000000000000.0", 0x01000000},
        {"99999999999999999999999999999999999999999999", 0xFF000000},
    };
    for (const auto& C : Cases) EXPECT_EQ(ParseVersionString(C.Text), C.Packed) << C.Text;
}

TEST(VersionPacking, ExtraGroupsAreIgnoredAndTextRoundTrips) {
    EXPECT_EQ(ParseVersionString("1.2.3.4.5"), ParseVersionString("1.2.3.4"));
    EXPECT_EQ(PackedVersionToStr(ParseVersionString("3.7.12.900")), "3.7.12.900");
    EXPECT_EQ(PackedVersionToStr(0x0201006E), "2.1.0.110");
    EXPECT_EQ(PackedVersionToStr(0xFFFFFFFF), "255.255.63.1023");
}

TEST(VersionPacking, TextToFloat) {
    const struct {
        const char* Text;
        double Value;
    } Cases[] = {
        {"2.1.0.110", 2.1011}, {"1.5 beta", 1.5}, {"", 0},        {"1.5", 1.5},    {" 2.25 ", 2.25},
        {"1e3", 1000},         {"1,", 1.0},       {"1,5.2", 1.52}, {"abc", 0},      {"2.0.0.95 beta", 2.0095},
        {"1.2-rc", 0},         {"7", 7},
    };
    for (const auto& C : Cases) EXPECT_DOUBLE_EQ(VersionTextToFloat(C.Text), C.Value) << C.Text;
}

}  // namespace
}  // namespace orv
