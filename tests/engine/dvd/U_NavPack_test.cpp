/*
 * Tests the navigation pack writer and reader. TMPEG2_Nav_Pack::FillNav lays a TNavVobuInfo out as
 * PCI and DSI byte tables, WriteNavigationPack frames both tables in one sector-sized pack, and
 * ReadNavPacks parses them back from a stream. Most tests read fields back with big-endian helpers
 * at fixed table offsets, compare whole byte slices, and check that every byte no field covers
 * stays 0. SampleVobu and SixButtonPage give each field a distinct value, so a field written at
 * the wrong offset shows up. The reader tests build a stream with NavPackStream, then patch length
 * fields or cut the data short to reach each error path.
 */
#include "engine/dvd/U_NavPack.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace orv;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the 32-bit big-endian value at byte Off of D; offsets are relative to whatever span is
// passed, a whole pack or one table.
std::uint32_t Be32(std::span<const std::uint8_t> D, int Off) {
    return (std::uint32_t{D[Off]} << 24) | (std::uint32_t{D[Off + 1]} << 16) | (std::uint32_t{D[Off + 2]} << 8) |
           D[Off + 3];
}
std::uint32_t Be16(std::span<const std::uint8_t> D, int Off) { return (std::uint32_t{D[Off]} << 8) | D[Off + 1]; }
// Copies N bytes into a vector so EXPECT_EQ can compare whole runs and print them when they
// differ.
Bytes Slice(std::span<const std::uint8_t> D, int Off, int N) { return Bytes(D.begin() + Off, D.begin() + Off + N); }

// A mid-cell PAL VOBU with distinct values in every field.
TNavVobuInfo SampleVobu() {
    TNavVobuInfo V;
    V.FirstSector = 5000;
    V.PackCount = 120;
    V.UopCtl = 0x00000004;
    V.CellStartPts = 3600 + 10000;
    // 900000 ticks after the cell start is 250 PAL frames, so the elapsed time reads 10 s, frame
    // 0, which is BCD 0x00001040.
    V.StartPts = V.CellStartPts + 900000;
    V.Duration = 43200;
    V.PictureCount = 12;
    V.PtsOffset = 1800;
    V.VobStartDts = 10000;
    V.FrameDuration = 3600;
    // Only the 90 kHz base 12345 reaches nv_pck_scr; the remainder 17 is dropped.
    V.NavScr = 300.0 * 12345 + 17;
    V.RefEa = {10, 20, 30};
    V.VobId = 3;
    V.CellId = 2;
    V.VobVideoStart = 5400;
    V.VobVideoEnd = 9005400;
    V.NextVobu = kVobuPresent | 120;
    V.PrevVobu = kVobuPresent | 110;
    return V;
}

}  // namespace

// ---------------------------------------------------------------------------
// Framing

TEST(NavPackFraming, WholePackIsOneSector) {
    TMPEG2_Nav_Pack Nav(25);
    TNavVobuInfo V = SampleVobu();
    Nav.FillNav(V);
    TMPEG2_program_pack Pack;
    TMemoryStream S;
    // The return value is the byte count written, one whole pack.
    EXPECT_EQ(WriteNavigationPack(S, Pack, Nav, V.NavScr, 2), kPackSize);
    ASSERT_EQ(S.Size(), kPackSize);
    const Bytes& P = S.Data();
    EXPECT_EQ(Slice(P, 0, 4), (Bytes{0, 0, 1, 0xBA}));
    EXPECT_EQ(Slice(P, 14, 4), (Bytes{0, 0, 1, 0xBB}));
    // The audio bound of 2 sits above two low bits: 2 << 2 = 0x08.
    EXPECT_EQ(P[14 + 9], 0x08);  // audio bound 2
    // The PCI length 0x03D4 = 980 counts the sub-stream byte plus the 979-byte table; the DSI
    // header begins at 45 + 979 = 1024 with length 0x03FA = 1018 and sub-stream 1.
    EXPECT_EQ(Slice(P, 38, 7), (Bytes{0, 0, 1, 0xBF, 0x03, 0xD4, 0x00}));
    EXPECT_EQ(Slice(P, 45 + kPciSize, 7), (Bytes{0, 0, 1, 0xBF, 0x03, 0xFA, 0x01}));
    // The packet lengths cover sub-stream byte and table.
    EXPECT_EQ(Be16(P, 42), 1u + kPciSize);
    EXPECT_EQ(Be16(P, 45 + kPciSize + 4), 1u + kDsiSize);
    // The pack header carries the navigation SCR.
    TMPEG2_program_pack Ref;
    Ref.SetScr(V.NavScr);
    // Bytes 4 to 9 of a pack header hold the SCR, so they are compared with a header built from
    // the same value.
    EXPECT_EQ(Slice(P, 4, 6), Bytes(Ref.Header().begin() + 4, Ref.Header().begin() + 10));
}

// ---------------------------------------------------------------------------
// Field layout

TEST(NavPackFill, GeneralFieldsAtTheirOffsets) {
    TMPEG2_Nav_Pack Nav(25);
    const TNavVobuInfo V = SampleVobu();
    // For a mid-cell VOBU FillNav returns V.Duration unchanged.
    EXPECT_EQ(Nav.FillNav(V), 43200);
    const auto Pci = Nav.Pci();
    const auto Dsi = Nav.Dsi();
    struct {
        const char* Name;
        bool InPci;
        int Offset;
        std::uint32_t Value;
    } Cases[] = {
        {"pci nv_pck_lbn", true, 0, 5000},
        {"vobu_uop_ctl", true, 8, 4},
        {"vobu_s_ptm", true, 12, 1800 + 913600 - 10000},
        {"vobu_e_ptm", true, 16, 1800 + 913600 + 43200 - 10000},
        {"vobu_se_e_ptm", true, 20, 0},
        {"e_eltm", true, 24, 0x00001040},
        {"hli_ss", true, 96, 0},
        {"nv_pck_scr", false, 0, 12345},
        {"dsi nv_pck_lbn", false, 4, 5000},
        {"vobu_ea", false, 8, 119},
        {"vobu_1stref_ea", false, 12, 10},
        {"vobu_2ndref_ea", false, 16, 20},
        {"vobu_3rdref_ea", false, 20, 30},
        {"vob idn + cell idn", false, 24, 0x00030002},
        {"c_eltm", false, 28, 0x00001040},
        {"vob_v_s_s_ptm", false, 44, 5400},
        {"vob_v_e_e_ptm", false, 48, 9005400},
        {"next_video", false, 234, 0x80000000 | 120},
        {"next_vobu", false, 314, 0x80000000 | 120},
        {"prev_vobu", false, 318, 0x80000000 | 110},
        {"prev_video", false, 398, 0x80000000 | 110},
    };
    for (const auto& C : Cases) {
        // Offsets in Cases are relative to the chosen table, not to the pack.
        const std::span<const std::uint8_t> Table = C.InPci ? std::span<const std::uint8_t>(Pci) : Dsi;
        EXPECT_EQ(Be32(Table, C.Offset), C.Value) << C.Name;
    }
    // Everything the table does not list stays 0: the ISRC and angle blocks, the
    // HLI of a VOBU without a page, the recording information.
    for (int i = 28; i < 979; ++i) ASSERT_EQ(Pci[i], 0) << i;
    for (int i = 52; i < 234; ++i) ASSERT_EQ(Dsi[i], 0) << i;
    for (int i = 546; i < 1017; ++i) ASSERT_EQ(Dsi[i], 0) << i;
}

TEST(NavPackFill, ElapsedTimeIsBcdAtThePackRate) {
    struct {
        int Rate;
        std::int64_t FrameDuration, Ticks;
        Bytes Expected;
    } Cases[] = {
        {25, 3600, 900000, {0x00, 0x00, 0x10, 0x40}},        // 250 frames: 10 s, frame 0
        {30, 3003, 900000, {0x00, 0x00, 0x09, 0xE9}},        // 299 frames: 9 s, frame 29
        {25, 3600, 0, {0x00, 0x00, 0x00, 0x40}},
        {25, 3600, 3600ll * (25 * 3725 + 7), {0x01, 0x02, 0x05, 0x47}},  // 1 h 2 min 5 s, frame 7
        {30, 3003, -3003, {0x00, 0x00, 0x00, 0xC0}},         // before the cell start: zero
    };
    for (const auto& C : Cases) {
        TMPEG2_Nav_Pack Nav(C.Rate);
        TNavVobuInfo V = SampleVobu();
        V.FrameDuration = C.FrameDuration;
        V.StartPts = V.CellStartPts + C.Ticks;
        Nav.FillNav(V);
        // The same value lands in PCI e_eltm at 24 and DSI c_eltm at 28.
        EXPECT_EQ(Slice(Nav.Pci(), 24, 4), C.Expected) << C.Ticks;
        EXPECT_EQ(Slice(Nav.Dsi(), 28, 4), C.Expected) << C.Ticks;
    }
}

TEST(NavPackFill, FrameRateAboveTwentyFiveCountsAsThirty) {
    // Rates up to 25 map to 25 and higher rates to 30.
    EXPECT_EQ(TMPEG2_Nav_Pack(24).FrameRate(), 25);
    EXPECT_EQ(TMPEG2_Nav_Pack(25).FrameRate(), 25);
    EXPECT_EQ(TMPEG2_Nav_Pack(29).FrameRate(), 30);
    TMPEG2_Nav_Pack Nav(30);
    // Clear keeps the frame rate given to the constructor.
    Nav.Clear();
    EXPECT_EQ(Nav.FrameRate(), 30);
}

TEST(NavPackFill, StillAtTheEndOfItsCell) {
    struct {
        std::int64_t FrameDuration;
        int Pictures;
        bool First, Last;
        std::int64_t Unit, Expected;
    } Cases[] = {
        {3003, 1, true, true, 900000, 42042},    // NTSC still
        {3600, 1, true, true, 900000, 43200},    // PAL still
        {3003, 1, true, false, 900000, 900000},  // not the end of the cell
        {3003, 2, true, true, 900000, 900000},   // more than one picture
        {3600, 1, false, true, 3600, 3600},      // the one-picture last GOP of a moving picture
    };
    for (const auto& C : Cases) {
        TMPEG2_Nav_Pack Nav(C.FrameDuration == 3600 ? 25 : 30);
        TNavVobuInfo V = SampleVobu();
        V.FrameDuration = C.FrameDuration;
        V.Duration = C.Unit;
        V.PictureCount = C.Pictures;
        V.FirstOfCell = C.First;
        V.LastOfCell = C.Last;
        EXPECT_EQ(Nav.FillNav(V), C.Expected);
        // vobu_e_ptm minus vobu_s_ptm equals the returned duration, so the written end time
        // follows the same rule.
        EXPECT_EQ(Be32(Nav.Pci(), 16) - Be32(Nav.Pci(), 12), C.Expected);
    }
}

TEST(NavPackFill, PointersAtTheEdgesOfACell) {
    struct {
        bool First, Last;
        std::uint32_t NextVideo, NextVobu, PrevVobu, PrevVideo;
    } Cases[] = {
        {false, false, 0x80000078, 0x80000078, 0x8000006E, 0x8000006E},
        {false, true, 0xBFFFFFFF, 0x3FFFFFFF, 0x8000006E, 0x8000006E},
        {true, false, 0x80000078, 0x80000078, 0x3FFFFFFF, 0xBFFFFFFF},
        {true, true, 0xBFFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF, 0xBFFFFFFF},
    };
    for (const auto& C : Cases) {
        TMPEG2_Nav_Pack Nav;
        TNavVobuInfo V = SampleVobu();
        V.FirstOfCell = C.First;
        V.LastOfCell = C.Last;
        Nav.FillNav(V);
        EXPECT_EQ(Be32(Nav.Dsi(), 234), C.NextVideo);
        EXPECT_EQ(Be32(Nav.Dsi(), 314), C.NextVobu);
        EXPECT_EQ(Be32(Nav.Dsi(), 318), C.PrevVobu);
        EXPECT_EQ(Be32(Nav.Dsi(), 398), C.PrevVideo);
    }
    // A neighbour never made known counts as none.
    TMPEG2_Nav_Pack Nav;
    TNavVobuInfo V = SampleVobu();
    V.NextVobu = kNoVobu;
    Nav.FillNav(V);
    // An unknown next VOBU yields the same next_video value as the last VOBU of a cell.
    EXPECT_EQ(Be32(Nav.Dsi(), 234), 0xBFFFFFFFu);
}

TEST(NavPackFill, SearchTablesOrderedByDirection) {
    TMPEG2_Nav_Pack Nav;
    TNavVobuInfo V = SampleVobu();
    for (int i = 0; i < kSearchStepCount; ++i) {
        // Each entry encodes its own index, so the stored order can be read from the values.
        V.Forward[i] = kVobuPresent | static_cast<std::uint32_t>(100 + i);
        V.Backward[i] = kVobuPresent | static_cast<std::uint32_t>(200 + i);
    }
    Nav.FillNav(V);
    // Forward from 120 s down to 0.5 s, backward from 0.5 s up to 120 s.
    EXPECT_EQ(Be32(Nav.Dsi(), 238), kVobuPresent | 118);
    // The 19 forward entries fill 238 to 313, between next_video at 234 and next_vobu at 314; the
    // backward entries fill 322 to 397, before prev_video at 398.
    EXPECT_EQ(Be32(Nav.Dsi(), 238 + 18 * 4), kVobuPresent | 100);
    EXPECT_EQ(Be32(Nav.Dsi(), 322), kVobuPresent | 200);
    EXPECT_EQ(Be32(Nav.Dsi(), 322 + 18 * 4), kVobuPresent | 218);
}

TEST(NavPackFill, SynchronisationEntries) {
    TMPEG2_Nav_Pack Nav;
    TNavVobuInfo V = SampleVobu();
    // Stream 2 has a sync value, but AudioPresent leaves its bit clear, so 0 is written.
    V.AudioSync = {3, 5, 0x3FFF, 0, 0, 0, 0, 0};
    V.AudioPresent = 0x03;  // the third stream has no pack in this VOBU
    V.SubpictureSync[0] = 0;
    V.SubpictureSync[1] = kVobuPresent | 240;
    V.SubpictureSync[2] = 0;
    V.SubpictureStarted = 0x3;  // streams 0 and 1 started; 2 not
    Nav.FillNav(V);
    // Eight 16-bit audio entries fill 402 to 417, then 32-bit subpicture entries follow from 418.
    EXPECT_EQ(Be16(Nav.Dsi(), 402), 3u);
    EXPECT_EQ(Be16(Nav.Dsi(), 404), 5u);
    EXPECT_EQ(Be16(Nav.Dsi(), 406), 0u);
    EXPECT_EQ(Nav.AudioSync(1), 5);
    // Stream 0 has started but has no sync value, so it reads 0x7FFFFFFF; stream 2 has not started
    // and stays 0.
    EXPECT_EQ(Be32(Nav.Dsi(), 418), 0x7FFFFFFFu);
    EXPECT_EQ(Be32(Nav.Dsi(), 422), 0x80000000u | 240);
    EXPECT_EQ(Be32(Nav.Dsi(), 426), 0u);
    // Only indexes 0 to 7 are accepted.
    EXPECT_THROW(Nav.AudioSync(8), std::out_of_range);
    EXPECT_THROW(Nav.AudioSync(-1), std::out_of_range);
}

// ---------------------------------------------------------------------------
// Highlight information

namespace {

TNavHighlight SixButtonPage() {
    TNavHighlight H;
    H.HighlightStart = 10000 + 3 * 3600;
    H.ColorTable = {0x88, 0x60, 0xFF, 0xF0, 0x88, 0xA0, 0xFF, 0xF0, 0xCB, 0xA0, 0x88, 0x80,
                    0xFE, 0xD0, 0x88, 0x80, 0,    0,    0,    0,    0,    0,    0,    0};
    for (int i = 0; i < 6; ++i) {
        TNavButton B;
        B.ColorGroup = 1;
        B.Left = 82 + i;
        B.Right = 99 + i;
        B.Top = 100 + 60 * i;
        B.Bottom = 117 + 60 * i;
        // Up and Down form a ring over buttons 1 to 6: button 1 points up to 6 and down to 2, and
        // button 6 points up to 5 and down to 1.
        B.Up = (i + 5) % 6 + 1;
        B.Down = (i + 1) % 6 + 1;
        B.LeftNeighbour = i + 1;
        B.RightNeighbour = i + 1;
        B.Command = {0x30, 0x06, 0x00, static_cast<std::uint8_t>(8 + i), 0x00, 0xC0, 0x00, 0x00};
        H.Buttons.push_back(B);
    }
    return H;
}

}  // namespace

TEST(NavPackHighlight, SixButtonPage) {
    TMPEG2_Nav_Pack Nav;
    TNavVobuInfo V = SampleVobu();
    const TNavHighlight H = SixButtonPage();
    V.Highlight = &H;
    Nav.FillNav(V);
    const auto Pci = Nav.Pci();
    EXPECT_EQ(Be16(Pci, 96), 1u);
    // The highlight start goes through the same offset as the VOBU times: 1800 + HighlightStart −
    // 10000.
    EXPECT_EQ(Be32(Pci, 98), static_cast<std::uint32_t>(1800 + H.HighlightStart - 10000));
    EXPECT_EQ(Be32(Pci, 102), 0xFFFFFFFFu);
    EXPECT_EQ(Be32(Pci, 106), 0xFFFFFFFFu);
    // libdvdread reads this word as one button group of display type 0.
    EXPECT_EQ(Be16(Pci, 110), 0x1000u);
    EXPECT_EQ(Slice(Pci, 112, 6), (Bytes{0, 6, 6, 0, 0, 0}));
    EXPECT_EQ(Slice(Pci, 118, 24), Bytes(H.ColorTable.begin(), H.ColorTable.end()));
    // Button 1: group 1, x 82-99, y 100-117, up 6, down 2, left = right = 1.
    EXPECT_EQ(Slice(Pci, 142, 18), (Bytes{0x45, 0x20, 0x63, 0x06, 0x40, 0x75, 6, 2, 1, 1, 0x30, 0x06, 0x00, 0x08,
                                          0x00, 0xC0, 0x00, 0x00}));
    // The remaining 30 entries and the recording information stay 0.
    for (int i = 142 + 6 * 18; i < 979; ++i) ASSERT_EQ(Pci[i], 0) << i;
}

TEST(NavPackHighlight, ButtonFieldsClampToTheirWidths) {
    TMPEG2_Nav_Pack Nav;
    TNavButton B;
    B.ColorGroup = 3;
    B.AutoAction = true;
    B.Left = -5;
    B.Right = 5000;
    B.Top = 1023;
    B.Bottom = 1024;
    B.Up = 64;
    B.Down = -1;
    Nav.SetButton(35, B);
    // C0 03 FF packs group 3, left −5 clamped to 0 and right 5000 clamped to 1023; 7F F3 FF packs
    // auto action 1, top 1023 and bottom 1024 clamped to 1023; Up 64 becomes 63 and Down −1
    // becomes 0.
    EXPECT_EQ(Slice(Nav.Pci(), 142 + 35 * 18, 10), (Bytes{0xC0, 0x03, 0xFF, 0x7F, 0xF3, 0xFF, 63, 0, 1, 1}));
    // Slots 0 to 35 exist, so 36 and −1 throw.
    EXPECT_THROW(Nav.SetButton(36, B), std::out_of_range);
    EXPECT_THROW(Nav.SetButton(-1, B), std::out_of_range);
}

TEST(NavPackHighlight, TooManyButtonsIsAnError) {
    TMPEG2_Nav_Pack Nav;
    TNavVobuInfo V = SampleVobu();
    TNavHighlight H;
    // 37 buttons exceed the 36 slots; FillNav reports this as invalid_argument, not the
    // out_of_range of SetButton.
    H.Buttons.resize(37);
    V.Highlight = &H;
    EXPECT_THROW(Nav.FillNav(V), std::invalid_argument);
}

TEST(NavPackFill, RefillClearsTheFormerContent) {
    TMPEG2_Nav_Pack Nav;
    TNavVobuInfo V = SampleVobu();
    const TNavHighlight H = SixButtonPage();
    V.Highlight = &H;
    Nav.FillNav(V);
    V.Highlight = nullptr;
    Nav.FillNav(V);
    // The second fill has no highlight and zeroes the whole HLI and button area left by the first,
    // so FillNav clears the tables before writing.
    for (int i = 96; i < 979; ++i) ASSERT_EQ(Nav.Pci()[i], 0) << i;
}

// ---------------------------------------------------------------------------
// Reading navigation packets back

namespace {

// A navigation pack followed by a video pack, as a stream positioned after the
// 00 00 01 BF of the PCI packet.
TMemoryStream NavPackStream(const TMPEG2_Nav_Pack& Nav) {
    TMemoryStream S;
    TMPEG2_program_pack Pack;
    // SCR 0 and one audio stream; the video pack after it means the reader must stop at the end of
    // the DSI, not at the end of the data.
    WriteNavigationPack(S, Pack, Nav, 0, 1);
    Pack.Write(S, false);
    TMPEG2_video_pack Pes(kVideoStreamId);
    Pes.Write(S);
    // 42 = 38 + 4, so reading starts at the PCI length field.
    S.SetPosition(42);
    return S;
}

}  // namespace

TEST(NavPackRead, RoundTripOfBothPackets) {
    TMPEG2_Nav_Pack Out;
    TNavVobuInfo V = SampleVobu();
    V.AudioSync = {7, 0, 0, 0, 0, 0, 0, 0x3FFF};
    V.AudioPresent = 0x81;
    Out.FillNav(V);
    TMemoryStream S = NavPackStream(Out);

    TMPEG2_Nav_Pack In;
    // Counted from position 42: PCI length field and payload, DSI start code, DSI length field and
    // payload; 42 + 2006 ends exactly at kPackSize.
    EXPECT_EQ(In.ReadNavPacks(S), 2 + 980 + 4 + 2 + 1018);
    EXPECT_EQ(S.Position(), kPackSize);
    EXPECT_EQ(In.PciLength(), 980);
    EXPECT_EQ(In.DsiLength(), 1018);
    // The sub-stream id comes from the DSI packet; when only a PCI packet is read it stays 0.
    EXPECT_EQ(In.SubStreamId(), 1);
    EXPECT_TRUE(std::equal(In.Pci().begin(), In.Pci().end(), Out.Pci().begin()));
    EXPECT_TRUE(std::equal(In.Dsi().begin(), In.Dsi().end(), Out.Dsi().begin()));
    EXPECT_EQ(In.AudioSync(0), 7);
    EXPECT_EQ(In.AudioSync(7), 0x3FFF);
    EXPECT_EQ(In.VobuEa(), 119u);
    EXPECT_EQ(In.DsiNvPckLbn(), 5000u);
    EXPECT_EQ(In.VobVEPtm(), 9005400u);
}

TEST(NavPackRead, PciWithoutDsiStepsBack) {
    TMPEG2_Nav_Pack Out;
    Out.FillNav(SampleVobu());
    TMemoryStream S = NavPackStream(Out);
    // Turn the DSI start code into something else.
    S.Data()[45 + kPciSize + 3] = 0xBE;
    TMPEG2_Nav_Pack In;
    In.SetAudioSync(0, 9);  // stale content must not survive the read
    // Only the PCI length field and payload count, and the stream stays just after the PCI so the
    // next reader sees the other start code.
    EXPECT_EQ(In.ReadNavPacks(S), 2 + 980);
    EXPECT_EQ(S.Position(), 42 + 2 + 980);
    EXPECT_EQ(In.DsiLength(), 0);
    EXPECT_EQ(In.AudioSync(0), 0);
    EXPECT_EQ(In.SubStreamId(), 0);
}

TEST(NavPackRead, ZeroLengthEndsTheRead) {
    TMPEG2_Nav_Pack Out;
    Out.FillNav(SampleVobu());
    {
        TMemoryStream S = NavPackStream(Out);
        // A PCI length of 0 makes ReadNavPacks return after the length field without an error.
        S.Data()[42] = 0;
        S.Data()[43] = 0;
        TMPEG2_Nav_Pack In;
        EXPECT_EQ(In.ReadNavPacks(S), 2);
    }
    {
        TMemoryStream S = NavPackStream(Out);
        S.Data()[45 + kPciSize + 4] = 0;
        S.Data()[45 + kPciSize + 5] = 0;
        TMPEG2_Nav_Pack In;
        EXPECT_EQ(In.ReadNavPacks(S), 2);
        EXPECT_EQ(In.PciLength(), 980);
    }
}

TEST(NavPackRead, LongerPacketsAreSkippedToTheirEnd) {
    // A PCI packet 10 bytes longer than its table, then a DSI packet.
    TMPEG2_Nav_Pack Out;
    Out.FillNav(SampleVobu());
    TMemoryStream Src = NavPackStream(Out);
    Bytes D = Src.Data();
    // Ten extra bytes after the PCI table, with the length raised to 0x03DE = 990, make the reader
    // skip past them to find the DSI start code.
    D.insert(D.begin() + 45 + kPciSize, 10, 0xEE);
    D[42] = 0x03;
    D[43] = 0xDE;
    TMemoryStream S;
    S.WriteBuffer(D.data(), static_cast<std::int64_t>(D.size()));
    S.SetPosition(42);
    TMPEG2_Nav_Pack In;
    EXPECT_EQ(In.ReadNavPacks(S), 2 + 990 + 4 + 2 + 1018);
    EXPECT_EQ(In.DsiLength(), 1018);
    EXPECT_EQ(In.VobuEa(), 119u);
}

TEST(NavPackRead, CorruptOrTruncatedPacketsAreErrors) {
    TMPEG2_Nav_Pack Out;
    Out.FillNav(SampleVobu());
    const Bytes Good = NavPackStream(Out).Data();
    struct {
        const char* Name;
        int Cut;              // bytes of the pack kept (0: all)
        int PatchAt, Patch;   // 16-bit value written at PatchAt (-1: none)
    } Cases[] = {
        {"pci length too short", 0, 42, 979},
        {"pci length 1", 0, 42, 1},
        {"dsi length too short", 0, 45 + kPciSize + 4, 1000},
        {"pci cut short", 500, -1, 0},
        {"pci length beyond the end", 45 + kPciSize, 42, 0xFFFF},
        {"dsi cut short", 1500, -1, 0},
        {"dsi length field cut", 45 + kPciSize + 5, -1, 0},
        {"pci length field cut", 43, -1, 0},
    };
    for (const auto& C : Cases) {
        Bytes D = Good;
        if (C.PatchAt >= 0) {
            // Patches are written big-endian, like the length fields they replace.
            D[C.PatchAt] = static_cast<std::uint8_t>(C.Patch >> 8);
            D[C.PatchAt + 1] = static_cast<std::uint8_t>(C.Patch & 0xFF);
        }
        // A Cut of 0 keeps the whole pack.
        if (C.Cut) D.resize(C.Cut);
        TMemoryStream S;
        S.WriteBuffer(D.data(), static_cast<std::int64_t>(D.size()));
        S.SetPosition(42);
        TMPEG2_Nav_Pack In;
        // This case cuts the data just after the PCI table, so a length of 0xFFFF runs past the
        // end.
        if (C.PatchAt == 42 && C.Patch == 0xFFFF) {
            // A PCI length past the end of the data leaves no DSI to read.
            EXPECT_NO_THROW(In.ReadNavPacks(S)) << C.Name;
            EXPECT_EQ(In.DsiLength(), 0) << C.Name;
            continue;
        }
        EXPECT_THROW(In.ReadNavPacks(S), std::runtime_error) << C.Name;
    }
}
