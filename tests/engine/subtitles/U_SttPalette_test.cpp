/*
 * Checks how SttColor32 packs red, green, blue and transparency into one word with transparency in
 * the top byte, and how TDVDPalette keeps at most 16 colours. Add skips a colour whose RGB is
 * already held, whatever its transparency. IndexOf and NearestIndex compare RGB only, and an empty
 * palette answers 0. SetColors fills all 16 entries from a 64-byte block, after which Add changes
 * nothing.
 */
#include "engine/subtitles/U_SttPalette.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(SttColor, PacksBytesWithTransparencyOnTop) {
    EXPECT_EQ(SttColor32(255, 255, 255, 0), 0x00FFFFFFu);
    EXPECT_EQ(SttColor32(0, 0, 0, 128), 0x80000000u);
    EXPECT_EQ(SttColor32(0x12, 0x34, 0x56, 0x78), 0x78123456u);
    EXPECT_EQ(SttColorToDVD(0x80123456u), 0x80123456u);
}

TEST(DVDPalette, AddKeepsDistinctColoursUpTo16) {
    TDVDPalette p;
    for (int i = 0; i < 17; ++i) p.Add(SttColor32(static_cast<std::uint8_t>(i), 0, 0, 0));
    EXPECT_EQ(p.Count(), 16);
    EXPECT_EQ(p.IndexOf(SttColor32(16, 0, 0, 0)), -1);
    EXPECT_EQ(p.GetColor(15), SttColor32(15, 0, 0, 0));
}

TEST(DVDPalette, SameRgbWithOtherTransparencyIsNotAdded) {
    TDVDPalette p;
    p.Add(0x00FFFFFF);
    p.AddColor(0x80FFFFFF);
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(p.IndexOf(0xFFFFFFFF), 0);
}

TEST(DVDPalette, NearestIndex) {
    TDVDPalette empty;
    EXPECT_EQ(empty.NearestIndex(0x123456), 0);

    TDVDPalette p;
    p.Add(0x000000);  // 0
    p.Add(0x0000FF);  // 1
    p.Add(0x100000);  // 2: red 16
    p.Add(0x00FF00);  // 3
    p.Add(0x00FF01);  // 4
    p.Add(0x300000);  // 5: red 48
    // On a tie the earlier entry wins.
    EXPECT_EQ(p.NearestIndex(0x200000), 2);  // red 32: halfway between 2 and 5
    EXPECT_EQ(p.NearestIndex(0xFF0000FF), 1);  // exact, transparency ignored
    // Green 0xF0 is nearer to entry 3 than to entry 4, whose blue of 1 adds distance.
    EXPECT_EQ(p.NearestIndex(0x00F000), 3);
}

TEST(DVDPalette, SetColorsFillsAllAndBlocksAdd) {
    std::uint8_t block[64] = {};
    for (int i = 0; i < 16; ++i) {
        // Each four-byte entry is read with byte 0 as blue and byte 3 as transparency, so entry 5
        // becomes 0xFF000005.
        block[4 * i] = static_cast<std::uint8_t>(i);  // blue
        block[4 * i + 3] = 0xFF;                        // transparency
    }
    TDVDPalette p;
    p.SetColors(block);
    EXPECT_EQ(p.Count(), 16);
    EXPECT_EQ(p.GetColor(5), 0xFF000005u);
    p.Add(0x00ABCDEF);
    EXPECT_EQ(p.IndexOf(0x00ABCDEF), -1);
}

}  // namespace
}  // namespace orv
