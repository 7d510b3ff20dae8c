// Program chains: the layout of one PGC and its sub-tables, command counts and
// their room, and the two PGC containers built and read back.
#include "engine/dvd/U_IFO_PGC.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace orv;

namespace {

// One chain's shape: counts, expected total size, and the expected offsets of the command table,
// program map, cell playback and cell position tables, where 0 means the sub-table is absent.
struct TShape {
    int Programs, Cells, Commands;
    std::uint64_t Size;
    std::uint16_t Cmd, Map, Playback, Position;
};

}  // namespace

TEST(IfoPGC, LayoutOfSubTables) {
    // Layout traced for 3/3/5: 236-byte header, command table 8 + 5×8 ends at 284 where the map
    // starts, the map's 3 bytes pad to an even 288, 3 playback entries of 24 reach 360, and 3
    // position entries of 4 end at 372. The 1/1/0 case shows the 1-byte map padded to 2.
    const TShape Cases[] = {
        {3, 3, 5, 372, 236, 284, 288, 360},
        {0, 0, 0, 236, 0, 0, 0, 0},
        {0, 0, 2, 260, 236, 0, 0, 0},
        {1, 1, 0, 266, 0, 236, 238, 262},
        {5, 5, 4, 236 + 40 + 6 + 140, 236, 276, 282, 402},
    };
    for (const TShape& S : Cases) {
        TTitle_Program_Chain_Table T;
        // Build takes one shape per chain in each vector; here there is a single chain.
        const std::vector<int> P{S.Programs}, C{S.Cells}, K{S.Commands};
        T.Build(1, P, C, K);
        TPGC_Table& Pgc = T.GetPGC(0);
        EXPECT_EQ(Pgc.GetSize(), S.Size) << S.Programs << "/" << S.Cells << "/" << S.Commands;
        EXPECT_EQ(TPGC_Table::LayoutSize(S.Programs, S.Cells, S.Commands), S.Size);
        EXPECT_EQ(Pgc.GetCommandTableOffset(), S.Cmd);
        EXPECT_EQ(Pgc.GetProgramMapOffset(), S.Map);
        EXPECT_EQ(Pgc.GetCellPlaybackOffset(), S.Playback);
        EXPECT_EQ(Pgc.GetCellPositionOffset(), S.Position);
        EXPECT_EQ(Pgc.GetPrograms(), S.Programs);
        EXPECT_EQ(Pgc.GetCells(), S.Cells);
        // One chain costs 16 container bytes: an 8-byte header plus one 8-byte entry, consistent
        // with 24 for two chains below.
        EXPECT_EQ(T.GetSize(), 16 + S.Size);
    }
}

TEST(IfoPGC, ShapesTheFieldsCannotHoldAreRefused) {
    TTitle_Program_Chain_Table T;
    const std::vector<int> One{1}, Big{256}, Zero{0}, Neg{-1};
    // 256 does not fit the byte-sized program and cell counts.
    EXPECT_THROW(T.Build(1, Big, Big, Zero), std::runtime_error);
    EXPECT_THROW(T.Build(1, One, One, Neg), std::runtime_error);
    EXPECT_THROW(T.Build(2, One, One, One), std::runtime_error);  // fewer shapes than chains
    // 128 chains are refused even with empty shapes.
    EXPECT_THROW(T.Build(128, std::vector<int>(128, 0), std::vector<int>(128, 0), std::vector<int>(128, 0)),
                 std::runtime_error);
    // Sub-table offsets are 16-bit.
    EXPECT_THROW(T.Build(1, One, One, std::vector<int>{9000}), std::runtime_error);
}

TEST(IfoPGC, FieldsOfHeaderAndCells) {
    TTitle_Program_Chain_Table T;
    // The rate set on the container reaches the chains it builds.
    T.SetFrameRate(25);
    const std::vector<int> P{2}, C{2}, K{0};
    T.Build(1, P, C, K);
    TPGC_Table& Pgc = T.GetPGC(0);
    EXPECT_EQ(Pgc.GetFrameRate(), 25);
    // 1878 frames at 25 fps is 75 s and 3 frames, written as BCD 00 01 15 with frame byte 0x40 |
    // 0x03, as checked at offset 4 below.
    Pgc.SetPlaybackTime(25 * 75 + 3);
    Pgc.SetProhibitedOps(0x00080BC1);
    Pgc.SetAudioControl(7, 0x8100);
    Pgc.SetSubpictureControl(31, 0x80010203);
    Pgc.SetColor(15, 0xFFFFFF);
    Pgc.SetProgramMapEntry(1, 2);
    Pgc.SetCellCategory(1, 0x08);
    Pgc.SetCellStillTime(1, 0xFF);
    // 50 frames at 25 fps is 2 s and 0 frames, hence 0x00000240 at Cp + 4.
    Pgc.SetCellPlaybackTime(1, 50);
    Pgc.SetFirstVobuStart(1, 100);
    Pgc.SetLastVobuStart(1, 150);
    Pgc.SetLastVobuEnd(1, 160);
    Pgc.SetCellVobId(1, 3);
    Pgc.SetCellId(1, 4);

    EXPECT_EQ(Pgc.GetDWord(4), 0x00011543u);
    EXPECT_EQ(Pgc.GetDWord(8), 0x00080BC1u);
    EXPECT_EQ(Pgc.GetWord(26), 0x8100);
    EXPECT_EQ(Pgc.GetDWord(152), 0x80010203u);
    // Palette entry 15 is stored converted: 0xFFFFFF becomes Y 235, Cr 128, Cb 128 as ColorToYCrCb
    // gives, while GetColor returns the original.
    EXPECT_EQ(Pgc.GetDWord(224), 0x00EB8080u);
    EXPECT_EQ(Pgc.GetColor(15), 0xFFFFFFu);
    // Cp is cell 1's entry, one 24-byte entry into the playback table; Pos is cell 1's entry, 4
    // bytes into the position table.
    const std::uint64_t Map = Pgc.GetProgramMapOffset(), Cp = Pgc.GetCellPlaybackOffset() + 24,
                        Pos = Pgc.GetCellPositionOffset() + 4;
    EXPECT_EQ(Pgc.GetByte(Map + 1), 2);
    EXPECT_EQ(Pgc.GetByte(Cp), 0x08);
    EXPECT_EQ(Pgc.GetByte(Cp + 2), 0xFF);
    EXPECT_EQ(Pgc.GetDWord(Cp + 4), 0x00000240u);
    EXPECT_EQ(Pgc.GetDWord(Cp + 8), 100u);
    EXPECT_EQ(Pgc.GetDWord(Cp + 16), 150u);
    EXPECT_EQ(Pgc.GetDWord(Cp + 20), 160u);
    EXPECT_EQ(Pgc.GetWord(Pos), 3);
    EXPECT_EQ(Pgc.GetByte(Pos + 3), 4);
    EXPECT_DOUBLE_EQ(Pgc.GetPlaybackTime(), (75.0 + 3.0 / 25.0) / 86400.0);

    // Entries outside the fixed arrays or the counts are refused.
    EXPECT_THROW(Pgc.SetAudioControl(8, 0), std::runtime_error);
    EXPECT_THROW(Pgc.SetSubpictureControl(32, 0), std::runtime_error);
    EXPECT_THROW(Pgc.SetColor(16, 0), std::runtime_error);
    // Index 2 is past the two cells; in the next line, past the two programs.
    EXPECT_THROW(Pgc.SetCellCategory(2, 0), std::runtime_error);
    EXPECT_THROW(Pgc.SetProgramMapEntry(2, 1), std::runtime_error);
    // Built with zero commands, the chain has command table offset 0, so there is nowhere to store
    // a count.
    EXPECT_THROW(Pgc.SetPreCommands(1), std::runtime_error);  // no command table
}

TEST(IfoPGC, CommandCountsRewriteTheEndAddressAndStayInTheirRoom) {
    TTitle_Program_Chain_Table T;
    const std::vector<int> P{1}, C{1}, K{4};
    T.Build(1, P, C, K);
    TPGC_Table& Pgc = T.GetPGC(0);
    // Capacity is the number of 8-byte commands fitting between the command table header and the
    // program map.
    EXPECT_EQ(Pgc.GetCommandCapacity(), 4);
    Pgc.SetPreCommands(2);
    Pgc.SetPostCommands(2);
    // Setting counts rewrites the end address as 8 + 4 × 8 − 1 = 39.
    EXPECT_EQ(Pgc.GetCommandTableEnd(), 39);
    Pgc.SetPreCommand(1, 0x61000000, 0x00840000);
    auto Post = Pgc.PostCommand(0);
    Post[0] = 0x71;
    // Pre-command 1 lies at 8 + 8 past the table start, and post commands follow the pre-commands,
    // so post-command 0 is at + 16.
    EXPECT_EQ(Pgc.GetDWord(236 + 8 + 8), 0x61000000u);
    EXPECT_EQ(Pgc.GetDWord(236 + 8 + 12), 0x00840000u);
    EXPECT_EQ(Pgc.GetByte(236 + 8 + 16), 0x71);
    // A fifth command would overwrite the program map.
    EXPECT_THROW(Pgc.SetPreCommands(3), std::runtime_error);
    // Each accessor index is checked against its own count or the capacity.
    EXPECT_THROW(Pgc.PostCommand(2), std::runtime_error);
    EXPECT_THROW(Pgc.PreCommand(4), std::runtime_error);
    // The refused count change leaves the counts and the program map bytes untouched.
    EXPECT_EQ(Pgc.GetPreCommands(), 2);
    EXPECT_EQ(Pgc.GetByte(Pgc.GetProgramMapOffset()), 0);
}

TEST(IfoPGC, FirstPlayInitialisation) {
    // Raw zeroed bytes are attached directly, so the chain's size starts as the 236-byte header.
    std::vector<std::uint8_t> Bytes(1024, 0);
    TPGC_Table Pgc;
    Pgc.SetFrameRate(25);
    Pgc.Attach(Bytes.data(), Bytes.size());
    EXPECT_EQ(Pgc.GetSize(), 236u);
    // Writes a zero playback time at the part's 25 fps (frame byte 0x40) and a command table at
    // 236 holding one pre-command, whose end address is 8 + 8 − 1 = 15.
    Pgc.InitFirstPlay();
    EXPECT_EQ(Pgc.GetDWord(4), 0x00000040u);
    EXPECT_EQ(Pgc.GetCommandTableOffset(), 236);
    const std::vector<std::uint8_t> Cmd(Bytes.begin() + 236, Bytes.begin() + 252);
    EXPECT_EQ(Cmd, (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0, 15, 0x30, 0x02, 0, 0, 0, 0x01, 0, 0}));
    // Capacity counts from the attached bytes: (1024 − 236 − 8) / 8 = 97.
    EXPECT_EQ(Pgc.GetCommandCapacity(), 97);
}

TEST(IfoVTS_PGCIT, BuildAndReadBack) {
    TTitle_Program_Chain_Table T;
    const std::vector<int> P{2, 0}, C{2, 0}, K{4, 1};
    T.Build(2, P, C, K);
    // 24 = 8-byte header + two 8-byte entries; the chains follow in order.
    const std::uint64_t S0 = TPGC_Table::LayoutSize(2, 2, 4), S1 = TPGC_Table::LayoutSize(0, 0, 1);
    ASSERT_EQ(T.GetSize(), 24 + S0 + S1);
    EXPECT_EQ(T.GetEndAddress(), T.GetSize() - 1);
    EXPECT_EQ(T.GetCategory(0), 0x81000000u);
    EXPECT_EQ(T.GetCategory(1), 0x02000000u);
    EXPECT_EQ(T.GetOffset(0), 24u);
    EXPECT_EQ(T.GetOffset(1), 24u + S0);
    T.GetPGC(0).SetPreCommands(3);
    T.GetPGC(0).SetPostCommands(1);
    T.GetPGC(1).SetPreCommands(1);

    std::vector<std::uint8_t> B(T.GetData(), T.GetData() + T.GetSize());
    // Bytes 6 and 7 are the low half of the end-address dword at 4; Attach recomputes the end from
    // the chains.
    B[7] = 0xFF;  // a too large end address is repaired
    B[6] = 0xFF;
    TTitle_Program_Chain_Table R;
    R.SetFrameRate(25);
    R.Attach(B.data(), B.size());
    ASSERT_EQ(R.GetPGCCount(), 2);
    EXPECT_EQ(R.GetEndAddress(), T.GetSize() - 1);
    EXPECT_EQ(R.GetSize(), 2048u);
    EXPECT_EQ(R.GetPGC(0).GetCells(), 2);
    EXPECT_EQ(R.GetPGC(1).GetPreCommands(), 1);
    EXPECT_EQ(R.GetPGC(1).GetFrameRate(), 25);
    // Index 2 is past the two chains read back.
    EXPECT_THROW(R.GetPGC(2), std::runtime_error);
}

TEST(IfoPGCI_UT, BuildLanguageUnits) {
    TMenu_Program_Chain_Table T;
    // PerUnit splits the shape vectors across units: the first two shapes go to unit 0, the third
    // to unit 1.
    const std::vector<int> PerUnit{2, 1}, P{1, 0, 0}, C{1, 0, 0}, K{0, 2, 1};
    T.Build(2, PerUnit, P, C, K);
    const std::uint64_t S0 = TPGC_Table::LayoutSize(1, 1, 0), S1 = TPGC_Table::LayoutSize(0, 0, 2),
                        S2 = TPGC_Table::LayoutSize(0, 0, 1);
    // The container has an 8-byte header plus 8 per unit; each unit has an 8-byte header plus 8
    // per chain, then its chains. Unit offsets count from the container start, chain offsets from
    // the unit start.
    const std::uint64_t Unit0 = 8 + 16, Unit0Size = 8 + 16 + S0 + S1, Unit1 = Unit0 + Unit0Size;
    ASSERT_EQ(T.GetSize(), Unit1 + 16 + S2);
    EXPECT_EQ(T.GetEndAddress(), T.GetSize() - 1);
    for (int u = 0; u < 2; ++u) {
        // Built units get language "en" and flags 0x80.
        EXPECT_EQ(T.GetLanguage(u), "en");
        EXPECT_EQ(T.GetMenuFlags(u), 0x80);
    }
    EXPECT_EQ(T.GetUnitOffset(0), Unit0);
    EXPECT_EQ(T.GetUnitOffset(1), Unit1);
    EXPECT_EQ(T.GetUnitPGCCount(0), 2);
    EXPECT_EQ(T.GetUnitEnd(0), Unit0Size - 1);
    EXPECT_EQ(T.GetPGCCategory(0, 0), 0x83);
    EXPECT_EQ(T.GetPGCCategory(0, 1), 0);
    EXPECT_EQ(T.GetPGCCategory(1, 0), 0x83);
    EXPECT_EQ(T.GetPGCOffset(0, 1), 24u + S0);
    EXPECT_EQ(T.GetPGC(0, 1).GetData(), T.GetData() + Unit0 + 24 + S0);
    EXPECT_EQ(T.GetPGC(1, 0).GetCommandCapacity(), 1);
    // Unit 1 holds a single chain.
    EXPECT_THROW(T.GetPGC(1, 1), std::runtime_error);
    T.GetPGC(0, 1).SetPostCommands(2);
    T.GetPGC(1, 0).SetPreCommands(1);

    std::vector<std::uint8_t> B(T.GetData(), T.GetData() + T.GetSize());
    TMenu_Program_Chain_Table R;
    R.Attach(B.data(), B.size());
    EXPECT_EQ(R.GetPGC(0, 0).GetCells(), 1);
    EXPECT_EQ(R.GetSize(), 2048u);
    EXPECT_EQ(R.GetEndAddress(), T.GetSize() - 1);
}

TEST(IfoPGCI_UT, SharedProgramChainIsCountedOnce) {
    TMenu_Program_Chain_Table T;
    const std::vector<int> PerUnit{2}, P{0, 0}, C{0, 0}, K{0, 0};
    T.Build(1, PerUnit, P, C, K);
    std::vector<std::uint8_t> B(T.GetData(), T.GetData() + T.GetSize());
    B.resize(2048, 0);
    // Point the second PGC at the first and claim a huge end address.
    TIfoPart Edit;
    Edit.Attach(B.data(), B.size());
    // Unit 0 starts at 16; entry 1 begins 8 + 8 into it, with its offset 4 bytes further. Copying
    // entry 0's offset makes both entries name one chain.
    Edit.SetDWord(16 + 8 + 12, Edit.GetDWord(16 + 8 + 4));
    Edit.SetDWord(4, 0xFFFFFF);
    TMenu_Program_Chain_Table R;
    R.Attach(B.data(), B.size());
    // Recomputed end: 8 header + 8 unit entry + 8 unit header + 16 for two chain entries + one
    // 236-byte chain − 1, because the shared chain is counted once.
    EXPECT_EQ(R.GetEndAddress(), 8u + 8 + 8 + 16 + 236 - 1);
    EXPECT_EQ(R.GetPGC(0, 0).GetData(), R.GetPGC(0, 1).GetData());
}

// Damaged chains are refused when attached, never read past the bytes.
TEST(IfoPGC, AttachRefusesSubTablesOutsideTheBytes) {
    TTitle_Program_Chain_Table T;
    const std::vector<int> P{2}, C{2}, K{2};
    T.Build(1, P, C, K);
    const std::vector<std::uint8_t> Good(T.GetData(), T.GetData() + T.GetSize());
    // Offset 12 is chain 0's offset field, 16 + n is byte n of the chain, and 0 is the chain-count
    // word. A chain offset of 256 leaves only 334 − 256 = 78 bytes, fewer than the 236-byte
    // header.
    struct {
        const char* Name;
        std::uint64_t Offset;
        std::vector<std::uint8_t> Patch;
    } Cases[] = {
        {"PGC offset past the table", 12, {0, 0, 0x40, 0}},
        {"PGC header cut short", 12, {0, 0, 1, 0}},
        {"cell count past the bytes", 16 + 3, {200}},
        {"command count past the bytes", 16 + 236, {0x7F, 0xFF}},
        {"program map offset past the bytes", 16 + 230, {0xFF, 0xF0}},
        {"cell position offset past the bytes", 16 + 234, {0x7F, 0xF0}},
        {"too many program chains", 0, {0xFF, 0xFF}},
    };
    for (const auto& Case : Cases) {
        std::vector<std::uint8_t> B = Good;
        std::copy(Case.Patch.begin(), Case.Patch.end(), B.begin() + static_cast<std::ptrdiff_t>(Case.Offset));
        TTitle_Program_Chain_Table R;
        EXPECT_THROW(R.Attach(B.data(), B.size()), std::runtime_error) << Case.Name;
        // A refused Attach leaves the table holding no chains.
        EXPECT_EQ(R.GetPGCCount(), 0) << Case.Name;
    }
}
