// The about box's version rows.
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "ui/dialogs/F_About_Rows.h"

using namespace orv;

// The result always has five rows in a fixed order, whatever is passed in. A file that is missing
// or not loaded gets an empty version, and a comma-separated version comes back with dots.
TEST(AboutRows, EveryFileHasItsRowInOrderEvenWhenMissing) {
    test::TempDir Dir;
    const std::string Program = Dir.file("orvandel");
    const auto Rows = AboutVersionRows(Program, {{"libavutil", 0, "57.28.100"}, {"libavcodec", 0, "52, 20, 0, 0"}});
    ASSERT_EQ(Rows.size(), 5u);
    EXPECT_EQ(Rows[0].File, "orvandel");
    EXPECT_EQ(Rows[0].Version, "");  // no such file
    EXPECT_EQ(Rows[1].File, "libkvu_hwe.so");
    EXPECT_EQ(Rows[1].Version, "");  // missing from the program's folder
    EXPECT_EQ(Rows[2].File, "libavcodec");
    EXPECT_EQ(Rows[2].Version, "52.20.0.0");
    EXPECT_EQ(Rows[3].File, "libavformat");
    EXPECT_EQ(Rows[3].Version, "");  // not loaded
    EXPECT_EQ(Rows[4].File, "libavutil");
    EXPECT_EQ(Rows[4].Version, "57.28.100");
}

// The blanks after the commas go too, and a string with no commas is returned as it is.
TEST(AboutRows, CommasBecomeDots) {
    EXPECT_EQ(DotsForCommas("52, 20, 0, 0"), "52.20.0.0");
    EXPECT_EQ(DotsForCommas("2,1,0,110"), "2.1.0.110");
    EXPECT_EQ(DotsForCommas("1.0"), "1.0");
}
