// The VOBU collection the IFO builder reads: stream attributes and control
// words, counts without gaps, durations and the time map.
#include <gtest/gtest.h>

#include "engine/dvd/U_VobuCollection.h"

using namespace orv;

namespace {

TEST(DvdMuxCollection, AudioAttributesAndControlWords) {
    TVobuCollection C;
    C.RegisterAudio(0, AudioCodingAc3, 6, "EN");
    C.RegisterAudio(1, AudioCodingDts, 2, "fra");  // three letters become two
    C.RegisterAudio(2, AudioCodingMpeg, 2, "");
    using A8 = std::array<std::uint8_t, 8>;
    EXPECT_EQ(C.AudioAttributes(0), (A8{0x04, 5, 'e', 'n', 0, 0, 0, 0}));
    EXPECT_EQ(C.AudioAttributes(1), (A8{0xC4, 1, 'f', 'r', 0, 0, 0, 0}));
    EXPECT_EQ(C.AudioAttributes(2), (A8{0x40, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(C.AudioAttributes(3), A8{});
    EXPECT_EQ(C.AudioControl(0), 0x8000);
    EXPECT_EQ(C.AudioControl(2), 0x8200);
    EXPECT_EQ(C.AudioControl(3), 0);
    EXPECT_EQ(C.AudioStreamCount(), 3);
}

TEST(DvdMuxCollection, SubpictureAttributesAndControlWords) {
    TVobuCollection C;
    C.RegisterSubpicture(0, "de");
    C.RegisterSubpicture(5, "xyz");  // no such language: none
    using A6 = std::array<std::uint8_t, 6>;
    EXPECT_EQ(C.SubpictureAttributes(0), (A6{1, 0, 'd', 'e', 0, 0}));
    EXPECT_EQ(C.SubpictureAttributes(5), A6{});
    EXPECT_EQ(C.SubpictureAttributes(1), A6{});
    EXPECT_EQ(C.SubpictureControl(0), 0x80000000u);
    EXPECT_EQ(C.SubpictureControl(5), 0x85050505u);
    EXPECT_EQ(C.SubpictureControl(1), 0u);
    C.Subpicture(5).DisplayModes = {true, false, true, false};
    EXPECT_EQ(C.SubpictureControl(5), 0x85000500u);
}

// A stream number without packets between two with packets keeps its place: the
// counts reach the highest stream number, and the silent stream is unavailable.
TEST(DvdMuxCollection, CountsReachTheHighestStreamNumber) {
    TVobuCollection C;
    C.RegisterAudio(0, AudioCodingAc3, 2, "en");
    C.RegisterAudio(2, AudioCodingAc3, 2, "de");
    C.RegisterSubpicture(3, "en");
    EXPECT_EQ(C.AudioStreamCount(), 3);
    EXPECT_EQ(C.AudioControl(1), 0);
    EXPECT_EQ(C.AudioControl(2), 0x8200);
    EXPECT_EQ(C.AudioAttributes(2)[2], 'd');
    EXPECT_EQ(C.SubpictureCount(), 4);
    EXPECT_EQ(C.SubpictureControl(3), 0x83030303u);
}

TEST(DvdMuxCollection, ClearKeepsFlagsSubpicturesAndPalette) {
    TDVDPalette Palette;
    Palette.Add(SttColor32(0x12, 0x34, 0x56, 0x80));
    TVobuCollection C(&Palette);
    C.Wide = true;
    C.Pulldown = true;
    C.SetFrameRate(30);
    C.DefaultSubpictureStream = 2;
    C.RegisterAudio(0, AudioCodingAc3, 2, "en");
    C.RegisterSubpicture(1, "en");
    TCell Cell;
    Cell.CellId = 1;
    C.AddVobu(10, Cell, 3600, 43200, 5);
    C.BytesWritten = 5;
    C.OverflowCount = 1;
    C.Clear();
    EXPECT_EQ(C.Count(), 0);
    EXPECT_EQ(C.LastSector(), 0u);
    EXPECT_EQ(C.AudioStreamCount(), 0);
    EXPECT_EQ(C.FrameRate(), 25);
    EXPECT_EQ(C.DefaultSubpictureStream, -1);
    EXPECT_EQ(C.BytesWritten, 0);
    EXPECT_EQ(C.OverflowCount, 0);
    EXPECT_TRUE(C.Wide);
    EXPECT_TRUE(C.Pulldown);
    EXPECT_EQ(C.SubpictureCount(), 2);
    EXPECT_EQ(C.PaletteColor(0), 0x123456u);  // transparency dropped
    EXPECT_EQ(C.PaletteColor(16), 0u);
    EXPECT_THROW(C.SetFrameRate(24), std::invalid_argument);
}

TEST(DvdMuxCollection, DurationsCountEveryVobuOnce) {
    TVobuCollection C;
    TCell Cell;
    Cell.CellId = 1;
    C.AddVobu(0, Cell, 3600, 43200, 10);
    C.AddVobu(10, Cell, 46800, 43200, 20);
    C.AddVobu(30, Cell, 90000, -500, 3);  // a negative span counts 0
    EXPECT_EQ(C.DurationInFrames(), 86400 * 25 / 90000);
    EXPECT_EQ(C.DurationMs(), (90000 - 500) / 90);
    EXPECT_EQ(C.LastSector(), 32u);
    C.SetFrameRate(30);
    EXPECT_EQ(C.DurationInFrames(), 86400 * 30 / 90000);
}

// One VOBU a second, cells changing at 6 s: a 4-second map names the VOBU before
// the first one starting at or after each 4 s mark, with the cell change marked.
TEST(DvdMuxCollection, TimeMapEntriesAndCellChanges) {
    TVobuCollection C;
    TCell Cell1, Cell2;
    Cell1.CellId = 1;
    Cell2.CellId = 2;
    for (int i = 0; i < 10; ++i) C.AddVobu(100 * i, i < 6 ? Cell1 : Cell2, 3600 + 90000 * i, 90000, 100);
    // Duration 10.04 s: round(10040 / 4000) = 3 entries, the last beyond the end.
    auto Map = C.BuildTimeMap(4);
    ASSERT_NE(Map, nullptr);
    ASSERT_EQ(Map->GetCount(), 1);
    EXPECT_EQ(Map->GetTimeUnit(0), 4);
    ASSERT_EQ(Map->GetEntryCount(0), 3);
    EXPECT_EQ(Map->GetEntry(0, 0), 300u);                // VOBU 4 starts at 4.04 s: entry VOBU 3
    EXPECT_EQ(Map->GetEntry(0, 1), 700u | 0x80000000u);  // VOBU 8 (cell 2) found: entry VOBU 7
    EXPECT_EQ(Map->GetEntry(0, 2), 900u);                // past the last start: the last VOBU
    // 10 s / 30 s rounds to 0: the map is there, with no entries.
    auto Short = C.BuildTimeMap(30);
    ASSERT_NE(Short, nullptr);
    ASSERT_EQ(Short->GetCount(), 1);
    EXPECT_EQ(Short->GetTimeUnit(0), 30);
    EXPECT_EQ(Short->GetEntryCount(0), 0);
    EXPECT_EQ(TVobuCollection().BuildTimeMap(4)->GetEntryCount(0), 0);  // no VOBU at all
    EXPECT_EQ(C.BuildTimeMap(0), nullptr);
}

// A title of two parts: each VOB's times start again, the title's clock runs on. Two VOBs
// of five one-second VOBUs, each in its own cell 1: the map counts 10.08 s and marks the
// change of VOB as a change of cell.
TEST(DvdMuxCollection, TimeMapRunsOverEveryVobOfTheTitle) {
    TVobuCollection C;
    TCell Vob1, Vob2;
    Vob1.VobId = 1;
    Vob2.VobId = 2;
    Vob1.CellId = Vob2.CellId = 1;
    for (int i = 0; i < 10; ++i) C.AddVobu(100 * i, i < 5 ? Vob1 : Vob2, 3600 + 90000 * (i % 5), 90000, 100);
    EXPECT_EQ(C.DurationMs(), 10040);
    auto Map = C.BuildTimeMap(4);
    ASSERT_NE(Map, nullptr);
    ASSERT_EQ(Map->GetEntryCount(0), 3);
    EXPECT_EQ(Map->GetEntry(0, 0), 300u);                // VOBU 4 starts at 4.04 s: entry VOBU 3
    EXPECT_EQ(Map->GetEntry(0, 1), 700u | 0x80000000u);  // VOBU 8 (VOB 2) at 8.04 s: entry VOBU 7
    EXPECT_EQ(Map->GetEntry(0, 2), 900u);
}

}  // namespace
