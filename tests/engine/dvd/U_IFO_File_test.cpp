// Whole IFO files: assembling a VTSI and a VMGI from built tables, the header,
// the first-play PGC, saving and loading, validity, damaged files, the sectors
// a set occupies, the duration estimate and the attribute blocks.
#include "engine/dvd/U_IFO_File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/base/U_Stream.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// Copies the whole file image so it can be compared or changed byte by byte.
std::vector<std::uint8_t> FileBytes(const TIfo& F) { return {F.GetData(), F.GetData() + F.GetSize()}; }

// Loading from a memory stream lets tests feed altered or truncated bytes without writing files.
void LoadBytes(TIfo& F, const std::vector<std::uint8_t>& Bytes) {
    TMemoryStream S;
    S.Data() = Bytes;
    F.LoadFromStream(S);
}

// Writes V big-endian at Off. at() throws std::out_of_range when the four bytes do not fit.
void PutDWord(std::vector<std::uint8_t>& B, std::size_t Off, std::uint32_t V) {
    for (int i = 0; i < 4; ++i) B.at(Off + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(V >> (24 - 8 * i));
}

// Reads a big-endian 32-bit value. Header fields multiplied by 2048 give byte offsets of tables.
std::uint32_t GetDWordAt(const std::vector<std::uint8_t>& B, std::size_t Off) {
    return (std::uint32_t{B.at(Off)} << 24) | (std::uint32_t{B.at(Off + 1)} << 16) | (std::uint32_t{B.at(Off + 2)} << 8) |
           B.at(Off + 3);
}

// True when no table and no attribute block is attached. It is used to show that a refused or
// invalid load left nothing half-read.
bool AllPartsEmpty(const TIfo& F) {
    return F.FirstPlayPGC().IsEmpty() && F.TT_SRPT().IsEmpty() && F.VMGM_PGCI_UT().IsEmpty() &&
           F.VTS_ATRT().IsEmpty() && F.MenuAttributes().IsEmpty() && F.TitleAttributes().IsEmpty() &&
           F.VTS_PGCIT().IsEmpty() && F.VTS_PGCIT().GetPGCCount() == 0 && F.VTS_VOBU_ADMAP().IsEmpty() &&
           F.VTS_TMAPTI().IsEmpty() && F.VTSM_PGCI_UT().IsEmpty();
}

// Reads every entry the loaded tables declare; a file that loaded must allow it.
void WalkPgc(const TPGC_Table& P) {
    if (P.IsEmpty()) return;
    P.GetPlaybackTime();
    for (int c = 0; c < 16; ++c) P.GetColor(c);
    // An offset of zero means the PGC has no such table, so only tables that are present are
    // walked.
    if (P.GetProgramMapOffset())
        for (int p = 0; p < P.GetPrograms(); ++p) P.GetProgramMapEntry(p);
    if (P.GetCellPlaybackOffset())
        for (int c = 0; c < P.GetCells(); ++c) P.GetCellPlaybackTime(c), P.GetLastVobuEnd(c);
    if (P.GetCellPositionOffset())
        for (int c = 0; c < P.GetCells(); ++c) P.GetCellVobId(c), P.GetCellId(c);
    if (const std::uint64_t Cmd = P.GetCommandTableOffset()) {
        const int Total = P.GetPreCommands() + P.GetPostCommands() + P.GetCellCommands();
        // The command table has an 8-byte header followed by 8-byte commands. The second dword of
        // each is read; for example, i = 2 reads Cmd + 28, so the last byte of the last command is
        // touched.
        for (int i = 0; i < Total; ++i) P.GetDWord(Cmd + 8 + 8 * static_cast<std::uint64_t>(i) + 4);
    }
}

// Walks every PGC of every language unit of a menu table.
void WalkMenu(const TMenu_Program_Chain_Table& T) {
    if (T.IsEmpty()) return;
    for (int u = 0; u < T.GetLanguageCount(); ++u) {
        T.GetLanguage(u);
        for (int j = 0; j < T.GetUnitPGCCount(u); ++j) WalkPgc(T.GetPGC(u, j));
    }
}

void WalkAdt(const TCell_Address_Table& T) {
    for (int i = 0; i < T.GetCellCount(); ++i) T.GetLastSector(i);
}

void WalkMap(const TVOBU_Address_Map& T) {
    for (int i = 0; i < T.GetCount(); ++i) T.GetEntry(i);
}

// Touches every entry that each loaded table declares. A file that loaded must allow this without
// an accessor throwing, and an invalid file is skipped.
void Walk(const TIfo& F) {
    if (!F.IsValid()) return;
    WalkPgc(F.FirstPlayPGC());
    if (!F.TT_SRPT().IsEmpty())
        for (int i = 0; i < F.TT_SRPT().GetTitleCount(); ++i) F.TT_SRPT().GetStartSector(i);
    if (!F.VTS_ATRT().IsEmpty())
        for (int i = 0; i < F.VTS_ATRT().GetCount(); ++i) F.VTS_ATRT().GetEntryAttributes(i);
    for (int i = 0; i < F.VTS_PGCIT().GetPGCCount(); ++i) WalkPgc(F.VTS_PGCIT().GetPGC(i));
    WalkMenu(F.VMGM_PGCI_UT());
    WalkMenu(F.VTSM_PGCI_UT());
    for (int j = 0; j < F.VTS_PTT_SRPT().GetChapterCount(); ++j) F.VTS_PTT_SRPT().GetPGN(j);
    WalkAdt(F.VTS_C_ADT());
    WalkAdt(F.VMGM_C_ADT());
    WalkAdt(F.VTSM_C_ADT());
    WalkMap(F.VTS_VOBU_ADMAP());
    WalkMap(F.VMGM_VOBU_ADMAP());
    WalkMap(F.VTSM_VOBU_ADMAP());
    const TTime_Map& M = F.VTS_TMAPTI();
    if (!M.IsEmpty())
        for (int i = 0; i < M.GetCount(); ++i)
            for (int j = 0; j < M.GetEntryCount(i); ++j) M.GetEntry(i, j);
    // A title set carries title attributes and a VMG carries menu attributes, so the block that
    // applies is read.
    const TIFOVideoAttributes& A = F.IsTitleSet() ? F.TitleAttributes() : F.MenuAttributes();
    A.GetPictureWidth();
    F.GetDuration();
}

struct TSamples {
    std::vector<std::uint8_t> Vtsi, Vmgi;
};

// Both files come from one sample layout with a menu, and the VMGI is built from the VTSI, so the
// two images agree.
TSamples SampleFiles() {
    TSampleDiscOptions O;
    O.WithMenu = true;
    const TSampleDisc D = SampleDiscLayout(O);
    auto Vtsi = BuildSampleVtsi(O, D);
    auto Vmgi = BuildSampleVmgi(O, D, *Vtsi);
    return {FileBytes(*Vtsi), FileBytes(*Vmgi)};
}

}  // namespace

TEST(IfoFile, VtsiPlacesTablesInWholeSectors) {
    TVTS_PTT_SRPT_Table Ptt;
    Ptt.Build(1, 3);
    TTitle_Program_Chain_Table Pgcit;
    const std::vector<int> P{80}, C{80}, K{0};
    // Sector plan: 0 is the MAT, 1 the PTT, 2-3 the PGCIT, 4 the time map, 5 the cell addresses
    // and 6 the VOBU map, which gives the 7 sectors asserted below.
    Pgcit.Build(1, P, C, K);  // 2572 bytes: two sectors
    TTime_Map Tmap;
    const std::vector<int> Counts{3};
    Tmap.Build(Counts);
    TCell_Address_Table Adt;
    Adt.Build(2);
    TVOBU_Address_Map Map;
    Map.Build(4);
    Map.SetEntry(3, 0xABCDEF);

    TIfo F;
    F.BuildVTSI(&Ptt, &Pgcit, &Map, &Adt, nullptr, nullptr, &Tmap, nullptr);
    ASSERT_EQ(F.GetSize(), 7u * 2048);
    EXPECT_EQ(F.GetIdentifier(), "DVDVIDEO-VTS");
    EXPECT_TRUE(F.IsValid());
    EXPECT_TRUE(F.IsTitleSet());
    struct {
        std::uint32_t Header, Sector;
    } Want[] = {{0xC8, 1}, {0xCC, 2}, {0xD0, 0}, {0xD4, 4}, {0xD8, 0}, {0xDC, 0}, {0xE0, 5}, {0xE4, 6}};
    for (const auto& W : Want) EXPECT_EQ(F.GetTableSector(W.Header), W.Sector) << std::hex << W.Header;
    EXPECT_EQ(F.GetLastSectorOfIfo(), 6u);
    // Byte 0x21 is compared as the raw value the builder writes.
    EXPECT_EQ(F.GetByte(0x21), 0x11);
    EXPECT_EQ(F.GetMatEndAddress(), 2047u);
    // The table's bytes are copied to its sector; the rest of the sector is zero.
    const std::vector<std::uint8_t> Bytes = FileBytes(F);
    EXPECT_TRUE(std::equal(Pgcit.GetData(), Pgcit.GetData() + Pgcit.GetSize(), Bytes.begin() + 2 * 2048));
    EXPECT_TRUE(std::all_of(Bytes.begin() + 2 * 2048 + Pgcit.GetSize(), Bytes.begin() + 4 * 2048,
                            [](std::uint8_t b) { return b == 0; }));
    // The VOBU map entry 3 lies after the 4-byte header and three earlier entries, at 6 * 2048 + 4
    // + 3 * 4.
    EXPECT_EQ(GetDWordAt(Bytes, 6 * 2048 + 16), 0xABCDEFu);
    // The attribute blocks are attached; the tables are not until the file is read.
    EXPECT_EQ(F.TitleAttributes().GetData(), F.GetData() + 0x200);
    EXPECT_EQ(F.MenuAttributes().GetData(), F.GetData() + 0x100);
    EXPECT_TRUE(F.VTS_PGCIT().IsEmpty());
}

TEST(IfoFile, VmgiHeaderAndFirstPlayPgc) {
    TVMG_PTT_SRPT_Table Tt;
    Tt.Build(1);
    TIfo Vts;
    // An empty VTSI is built only so the attribute table gets one entry.
    Vts.BuildVTSI(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    TVMG_VTS_ATRT_Table Atrt;
    TIfo* Files[] = {&Vts};
    Atrt.Build(Files);

    TIfo F;
    // The frame rate is set before building so the first-play playback time is encoded at 25 fps.
    F.SetFrameRate(25);
    F.BuildVMGI(&Tt, &Atrt, nullptr, nullptr, nullptr);
    EXPECT_EQ(F.GetIdentifier(), "DVDVIDEO-VMG");
    EXPECT_FALSE(F.IsTitleSet());
    // Three sectors: the MAT with the first-play PGC, then TT_SRPT, then VTS_ATRT.
    EXPECT_EQ(F.GetSize(), 3u * 2048);
    EXPECT_EQ(F.GetTableSector(TIfo::hdVMG_TT_SRPT), 1u);
    EXPECT_EQ(F.GetTableSector(TIfo::hdVMG_VTS_ATRT), 2u);
    EXPECT_EQ(F.GetTableSector(TIfo::hdVMGM_PGCI_UT), 0u);
    EXPECT_EQ(F.GetLastSectorOfIfo(), 2u);
    EXPECT_EQ(F.GetCategory(), 0x00400000u);
    EXPECT_EQ(F.GetVolumeCount(), 1);
    EXPECT_EQ(F.GetVolumeNumber(), 1);
    EXPECT_EQ(F.GetSide(), 1);
    EXPECT_EQ(F.GetTitleSetCount(), 1);
    EXPECT_EQ(F.GetProviderId(), "KVU SOFTWARE");
    EXPECT_EQ(F.GetByte(0x40 + 12), 0);
    EXPECT_EQ(F.GetFirstPlayAddress(), 1024u);
    EXPECT_EQ(F.GetMatEndAddress(), 1275u);
    const std::vector<std::uint8_t> B = FileBytes(F);
    EXPECT_EQ(GetDWordAt(B, 1024 + 4), 0x00000040u);  // playback time 0 at 25 fps
    // The command table starts 236 bytes into the PGC, and after its 8-byte header come the 8 raw
    // bytes of the first command.
    EXPECT_EQ(GetDWordAt(B, 1024 + 236 + 8), 0x30020000u);
    EXPECT_EQ(GetDWordAt(B, 1024 + 236 + 12), 0x00010000u);

    F.FirstPlayPGC().SetPreCommands(4);
    F.UpdateMatEndAddress();
    // Four pre-commands add three more 8-byte commands, so the end moves from 1275 to 1275 + 24.
    EXPECT_EQ(F.GetMatEndAddress(), 1299u);
}

// The commands start at 1024 + 236 + 8 = 1268. Then 97 commands end at 1268 + 776 = 2044, inside
// sector 0, while 98 would end at 2052.
TEST(IfoFile, FirstPlayCommandsMustEndWithinTheFirstSector) {
    TVMG_PTT_SRPT_Table Tt;
    Tt.Build(1);
    TIfo F;
    F.BuildVMGI(&Tt, nullptr, nullptr, nullptr, nullptr);
    const std::vector<std::uint8_t> TableSector(F.GetData() + 2048, F.GetData() + 4096);
    EXPECT_NO_THROW(F.FirstPlayPGC().SetPreCommands(97));
    EXPECT_NO_THROW(F.FirstPlayPGC().SetPreCommand(96, 0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_THROW(F.FirstPlayPGC().SetPreCommands(98), std::runtime_error);
    EXPECT_THROW(F.FirstPlayPGC().PreCommand(97), std::runtime_error);
    // The refused calls must leave the next sector, where TT_SRPT lies, unchanged.
    EXPECT_EQ(std::vector<std::uint8_t>(F.GetData() + 2048, F.GetData() + 4096), TableSector);
}

TEST(IfoFile, SaveAndLoadBack) {
    TempDir Dir;
    TSampleDiscOptions O;
    const TSampleDisc D = SampleDiscLayout(O);
    auto Vtsi = BuildSampleVtsi(O, D);
    const std::string Name = Dir.file("VTS_12_0.IFO");
    Vtsi->SaveToFile(Name);
    EXPECT_EQ(Vtsi->GetFileName(), Name);
    // No .tmp file may be left beside the saved file.
    EXPECT_FALSE(std::filesystem::exists(Name + ".tmp"));

    TIfo R;
    EXPECT_EQ(R.LoadFromFile(Name), static_cast<std::int64_t>(Vtsi->GetSize()));
    EXPECT_EQ(FileBytes(R), FileBytes(*Vtsi));
    // The title set number is taken from the file name, VTS_12_0.
    EXPECT_EQ(R.GetTitleSetNumber(), 12);
    EXPECT_EQ(R.GetFrameRate(), 25);
    ASSERT_EQ(R.VTS_PGCIT().GetPGCCount(), 1);
    const TPGC_Table& Pgc = R.VTS_PGCIT().GetPGC(0);
    EXPECT_EQ(Pgc.GetFrameRate(), 25);
    EXPECT_EQ(Pgc.GetCells(), 3);
    EXPECT_EQ(Pgc.GetLastVobuEnd(2), D.Cells[2].Last);
    EXPECT_EQ(R.VTS_VOBU_ADMAP().GetCount(), TSampleDisc::VobuCount);
    EXPECT_EQ(R.VTS_C_ADT().GetCellCount(), 3);
    EXPECT_EQ(R.VTS_TMAPTI().GetEntryCount(0), 3);
    EXPECT_EQ(R.VTS_PTT_SRPT().GetChapterCount(), 3);
    EXPECT_EQ(R.VTSM_PGCI_UT().GetPGC(0, 0).GetPreCommands(), 1);
    EXPECT_EQ(R.TitleAttributes().GetAudioLanguage(0), "en");

    // Saving again replaces the file whole.
    Vtsi->SetLastSectorOfSet(12345);
    Vtsi->SaveToFile(Name);
    TIfo Again;
    Again.LoadFromFile(Name);
    EXPECT_EQ(Again.GetLastSectorOfSet(), 12345u);
}

TEST(IfoFile, SaveFailureLeavesNothingBehind) {
    TempDir Dir;
    TIfo F;
    F.BuildVTSI(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The target directory does not exist, so saving fails and nothing may be created in Dir.
    EXPECT_THROW(F.SaveToFile(Dir.file("missing/VTS_01_0.IFO")), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_empty(Dir.path()));
    // The file was never written, so loading it throws as well.
    EXPECT_THROW(F.LoadFromFile(Dir.file("VTS_01_0.IFO")), std::runtime_error);
}

TEST(IfoFile, TitleSetNumberFromTheName) {
    struct {
        const char* Name;
        int Number;
    } Cases[] = {{"/dvd/VIDEO_TS/VIDEO_TS.IFO", 0}, {"/dvd/VTS_12_0.IFO", 12}, {"vts_07_0.ifo", 7},
                 {"VTS_07_0.BUP", 7},               {"X.IFO", 0},              {"", 0}};
    // The number comes only from a VTS_nn_ name, in either case and with either extension; other
    // names and the empty name give 0.
    for (const auto& C : Cases) EXPECT_EQ(TIfo::TitleSetNumberOf(C.Name), C.Number) << C.Name;
}

TEST(IfoFile, InvalidFilesStayUnattached) {
    const std::vector<std::uint8_t> Good = SampleFiles().Vtsi;
    struct {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    } Cases[] = {
        {"shorter than a sector", std::vector<std::uint8_t>(Good.begin(), Good.begin() + 2047)},
        {"version high byte set", [&] { auto B = Good; B[0x20] = 1; return B; }()},
        {"wrong identifier", [&] { auto B = Good; B[11] = 'X'; return B; }()},
        {"empty", {}},
    };
    // These bytes are not refused with an exception. The file is marked invalid, no table is
    // attached, and its size is still that of the bytes given.
    for (const auto& C : Cases) {
        TIfo F;
        ASSERT_NO_THROW(LoadBytes(F, C.Bytes)) << C.Name;
        EXPECT_FALSE(F.IsValid()) << C.Name;
        EXPECT_TRUE(AllPartsEmpty(F)) << C.Name;
        EXPECT_EQ(F.GetSize(), C.Bytes.size()) << C.Name;
    }
}

// A damaged or hostile file gives a clear error, never a read outside the file.
TEST(IfoFile, DamagedTablesAreRefused) {
    const TSamples S = SampleFiles();
    // Table offsets are taken from the header sector pointers times 2048, so each case below can
    // damage a field inside a table.
    const std::uint32_t VtsPgcit = GetDWordAt(S.Vtsi, 0xCC) * 2048, VtsMap = GetDWordAt(S.Vtsi, 0xE4) * 2048,
                        VtsTmap = GetDWordAt(S.Vtsi, 0xD4) * 2048, VmgTt = GetDWordAt(S.Vmgi, 0xC4) * 2048,
                        VmgAtrt = GetDWordAt(S.Vmgi, 0xD0) * 2048, VmgMenu = GetDWordAt(S.Vmgi, 0xC8) * 2048;
    struct {
        const char* Name;
        bool Vmg;
        std::size_t Offset;
        std::uint32_t Value;
    } Cases[] = {
        {"VTS_PGCIT sector past the file", false, 0xCC, 0x00000FFF},
        {"VTS_VOBU_ADMAP sector far past the file", false, 0xE4, 0xFFFFFFFF},
        {"VTS_PGCIT count", false, VtsPgcit, 0xFFFF0000},
        {"VTS_PGCIT offset of PGC 1", false, VtsPgcit + 12, 0x7FFFFFF0},
        {"VOBU map end address", false, VtsMap, 0x7FFFFFFF},
        {"time map offset", false, VtsTmap + 8, 0x00FFFFFF},
        {"first-play address past the file", true, 0x84, 0x10000},
        {"TT_SRPT title count", true, VmgTt, 0xFFFF0000},
        {"VTS_ATRT entry offset", true, VmgAtrt + 8, 0xFFFFFFF0},
        {"PGCI_UT unit offset", true, VmgMenu + 12, 0x0000FFF0},
        {"PGCI_UT unit PGC count", true, VmgMenu + 16, 0x7FFF0000},
    };
    // Each case changes one dword in a fresh copy of the sample, so every refusal comes from that
    // field alone.
    for (const auto& C : Cases) {
        std::vector<std::uint8_t> B = C.Vmg ? S.Vmgi : S.Vtsi;
        PutDWord(B, C.Offset, C.Value);
        TIfo F;
        EXPECT_THROW(LoadBytes(F, B), std::runtime_error) << C.Name;
        EXPECT_TRUE(AllPartsEmpty(F)) << C.Name;
    }
}

TEST(IfoFile, DamagedFileErrorNamesTheTableAndTheFile) {
    TempDir Dir;
    std::vector<std::uint8_t> B = SampleFiles().Vtsi;
    PutDWord(B, GetDWordAt(B, 0xE4) * 2048, 0x7FFFFFFF);  // VOBU map end address
    const std::string Name = Dir.file("VTS_01_0.IFO");
    WriteFile(Name, std::string(B.begin(), B.end()));
    TIfo F;
    try {
        F.LoadFromFile(Name);
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& E) {
        const std::string Msg = E.what();
        EXPECT_NE(Msg.find("VOBU_ADMAP"), std::string::npos) << Msg;
        EXPECT_NE(Msg.find(Name), std::string::npos) << Msg;
        // A '%' would show a format placeholder left in the message.
        EXPECT_EQ(Msg.find('%'), std::string::npos) << Msg;
    }
    EXPECT_TRUE(AllPartsEmpty(F));
}

TEST(IfoFile, TruncatedFilesAreRefusedOrLoadWhole) {
    const TSamples S = SampleFiles();
    for (const std::vector<std::uint8_t>* Full : {&S.Vtsi, &S.Vmgi}) {
        // The lengths 0, 97, 194 and so on fall at many different offsets within sectors, cutting
        // through headers and tables alike.
        for (std::size_t Len = 0; Len < Full->size(); Len += 97) {
            std::vector<std::uint8_t> B(Full->begin(), Full->begin() + static_cast<std::ptrdiff_t>(Len));
            TIfo F;
            try {
                LoadBytes(F, B);
            } catch (const std::runtime_error&) {
                EXPECT_TRUE(AllPartsEmpty(F)) << Len;
                continue;
            }
            // A truncated file that did load must still let every declared entry be read.
            EXPECT_NO_THROW(Walk(F)) << Len;
        }
    }
}

TEST(IfoFile, RandomlyCorruptedFilesNeverReadOutsideTheirBytes) {
    const TSamples S = SampleFiles();
    // The fixed seed makes every round, and any failure, repeat from run to run.
    std::mt19937 Rng(20240611);
    int Loaded = 0, Refused = 0;
    for (int Round = 0; Round < 1500; ++Round) {
        std::vector<std::uint8_t> B = (Round % 2) ? S.Vmgi : S.Vtsi;
        const int Hits = 1 + static_cast<int>(Rng() % 6);
        for (int h = 0; h < Hits; ++h) {
            // Mostly header pointers and table headers, where damage matters most.
            const std::size_t Sector = Rng() % (B.size() / 2048);
            // One hit in four lands anywhere in the sector; the rest land in its first 300 bytes.
            const std::size_t Off = Sector * 2048 + (Rng() % 4 == 0 ? Rng() % 2048 : Rng() % 300);
            // The offset is clamped to the last byte in case the picked offset lies past the end.
            B[std::min(Off, B.size() - 1)] = static_cast<std::uint8_t>(Rng());
        }
        TIfo F;
        try {
            LoadBytes(F, B);
        } catch (const std::runtime_error&) {
            ++Refused;
            continue;
        }
        ++Loaded;
        EXPECT_NO_THROW(Walk(F)) << "round " << Round;
    }
    // Both outcomes must occur, so both the refusal path and the walk after a load are exercised.
    EXPECT_GT(Loaded, 0);
    EXPECT_GT(Refused, 0);
}

TEST(IfoFile, OversizedFileIsRefused) {
    TempDir Dir;
    const std::string Name = Dir.file("VIDEO_TS.IFO");
    { std::ofstream F(Name, std::ios::binary); }
    // This makes a sparse file one byte larger than IfoMaxFileSize, so the size limit is reached
    // without writing data.
    std::filesystem::resize_file(Name, static_cast<std::uintmax_t>(IfoMaxFileSize) + 1);
    TIfo F;
    EXPECT_THROW(F.LoadFromFile(Name), std::runtime_error);
}

TEST(IfoFile, TitleSetSectorsCountVobsAndBothIfoCopies) {
    TempDir Dir;
    auto Sparse = [&](const std::string& Name, std::uintmax_t Size) {
        { std::ofstream F(Dir.file(Name), std::ios::binary); }
        std::filesystem::resize_file(Dir.file(Name), Size);
    };
    // 1073709056 bytes is 524272 sectors, so the two VOBs give 1048544 sectors. The 6-sector IFO
    // counts twice, once for the IFO and once for the BUP, which adds 12.
    Sparse("VTS_01_1.VOB", 1073709056);
    Sparse("vts_01_2.vob", 1073709056);  // copied discs may have lower-case names
    // VTS_01_3 does not exist, so counting stops there and VTS_01_4 is left out.
    Sparse("VTS_01_4.VOB", 2048 * 1000);  // after a gap: not counted
    TIfo F;
    std::vector<std::uint8_t> Bytes(12288, 0);
    LoadBytes(F, Bytes);
    F.SetTitleSetNumber(1);
    EXPECT_EQ(F.GetTitleSetSectors(Dir.str()), 1048544u + 12);
    EXPECT_EQ(F.GetTitleSetSectors(Dir.path().string()), 1048544u + 12);  // without the trailing delimiter

    // The 2-sector menu VOB VTS_01_0 is counted too, which gives 1048546 + 12.
    Sparse("VTS_01_0.VOB", 4096);
    EXPECT_EQ(F.GetTitleSetSectors(Dir.str()), 1048546u + 12);
    F.SetTitleSetNumber(0);
    // Set 0 counts only VIDEO_TS files. The IFO pair gives 12 sectors, and a 10-sector
    // VIDEO_TS.VOB raises that to 22.
    EXPECT_EQ(F.GetTitleSetSectors(Dir.str()), 12u);
    Sparse("VIDEO_TS.VOB", 20480);
    EXPECT_EQ(F.GetTitleSetSectors(Dir.str()), 22u);
}

TEST(IfoFile, DurationEstimateFromTheVobuCount) {
    for (bool Pal : {true, false}) {
        TVOBU_Address_Map Map;
        Map.Build(100);
        TIfo F;
        F.BuildVTSI(nullptr, nullptr, &Map, nullptr, nullptr, nullptr, nullptr, nullptr);
        F.TitleAttributes().SetTVSystem(Pal ? IfoTv625_50 : IfoTv525_60);
        TIfo R;
        LoadBytes(R, FileBytes(F));
        // The estimate counts 12 frames per VOBU at 25 fps and 15 at 29.97. With 100 VOBUs that is
        // 48 s for PAL and 1500 / 29.97 s for NTSC.
        EXPECT_DOUBLE_EQ(R.GetDuration() * 86400.0, Pal ? 48.0 : 1500.0 / 29.97) << Pal;
    }
    // A default TIfo with no VOBU map gives 0.
    EXPECT_EQ(TIfo().GetDuration(), 0.0);
}

TEST(IfoAttributes, PictureSizeBitsAndDimensions) {
    struct {
        int Tv, Size;
        std::uint8_t Byte1;
        int Width, Height;
    } Cases[] = {
        {IfoTv625_50, 0, 0x00, 720, 576}, {IfoTv625_50, 1, 0x04, 704, 576}, {IfoTv625_50, 2, 0x08, 352, 576},
        {IfoTv625_50, 3, 0x0C, 352, 288}, {IfoTv525_60, 0, 0x00, 720, 480}, {IfoTv525_60, 1, 0x04, 704, 480},
        {IfoTv525_60, 3, 0x0C, 352, 240}, {2, 0, 0x00, 0, 0},
    };
    for (const auto& C : Cases) {
        TIFOVideoAttributes A;
        A.Resize(0x100);
        A.SetFilmFlag(true);
        // TV system 2 matches neither system, so both dimensions are expected as 0.
        A.SetTVSystem(C.Tv);
        A.SetPictureSize(C.Size);
        // The picture size sits in bits 2-3 of byte 1, and the film flag set above is bit 0, so
        // each expected byte has 0x01 added.
        EXPECT_EQ(A.GetByte(1), C.Byte1 | 0x01) << C.Tv << "/" << C.Size;
        EXPECT_EQ(A.GetPictureWidth(), C.Width) << C.Tv << "/" << C.Size;
        EXPECT_EQ(A.GetPictureHeight(), C.Height) << C.Tv << "/" << C.Size;
    }
}

TEST(IfoAttributes, VideoAudioAndSubpictureFields) {
    TIFOVideoAttributes A;
    A.Resize(0x200);
    A.SetCodingMode(1);
    A.SetTVSystem(IfoTv625_50);
    A.SetAspect(IfoAspect16_9);
    // Byte 0 is coding mode 1 in the top bits (0x40), PAL (0x10) and aspect 3 (0x0C), which sum to
    // 0x5C.
    EXPECT_EQ(A.GetByte(0), 0x5C);
    A.SetAudioCount(2);
    const std::uint8_t Dts[8] = {0xC4, 0x15, 'd', 'e', 0, 0, 0, 0};
    // Audio entries are 8 bytes each after the count word at byte 2, so entry 1 starts at byte 12.
    std::copy(std::begin(Dts), std::end(Dts), A.AudioEntry(1));
    EXPECT_EQ(A.GetWord(2), 2);
    EXPECT_EQ(A.GetByte(12), 0xC4);
    // 0xC4 has 6 in its top three bits. In 0x15, the low bits 5 give 6 channels and bits 4-5 give
    // rate code 1.
    EXPECT_EQ(A.GetAudioCodingMode(1), 6);
    EXPECT_EQ(A.GetAudioChannels(1), 6);
    EXPECT_EQ(A.GetAudioSampleRateCode(1), 1);
    EXPECT_EQ(A.GetAudioLanguage(1), "de");
    // Entry 0 is all zero, so it has no audio language, while the subpicture reader returns " "
    // for a zero entry.
    EXPECT_EQ(A.GetAudioLanguage(0), "");
    A.SetSubpictureCount(3);
    // The subpicture count is at 0x54, and its 6-byte entries start at 0x56, so entry 2 is at 0x56
    // + 12.
    EXPECT_EQ(A.GetWord(0x54), 3);
    const std::uint8_t Sub[6] = {0x01, 0, 'f', 'r', 0, 0};
    std::copy(std::begin(Sub), std::end(Sub), A.SubpictureEntry(2));
    EXPECT_EQ(A.GetByte(0x56 + 12), 0x01);
    EXPECT_EQ(A.GetSubpictureLanguage(2), "fr");
    EXPECT_EQ(A.GetSubpictureLanguage(0), " ");
    // Audio entries run 0 to 7 and subpicture entries 0 to 31. Any index past them throws.
    EXPECT_THROW(A.AudioEntry(8), std::runtime_error);
    EXPECT_THROW(A.SubpictureEntry(32), std::runtime_error);
}
