// Byte layouts of the flat IFO tables, built fresh and attached to file bytes,
// and their refusal of layouts that lie outside the bytes they were given.
#include "engine/dvd/U_IFO_Tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "engine/dvd/U_IFO_File.h"

using namespace orv;

namespace {

// Returns a copy of the table's current bytes, GetSize bytes from GetData, so that a whole layout
// can be compared with EXPECT_EQ against a byte list.
std::vector<std::uint8_t> Copy(const TIfoPart& P) { return {P.GetData(), P.GetData() + P.GetSize()}; }

// Attaches the table straight onto the caller's vector, so any repair the table makes on attach is
// written into that vector and can be checked there; the vector has to stay alive and unresized
// while the table is used.
template <class T>
void AttachCopy(T& Table, std::vector<std::uint8_t>& Bytes) {
    Table.Attach(Bytes.data(), Bytes.size());
}

}  // namespace

// Build(2) gives an 8-byte header plus 12 bytes per title, 8 + 2 * 12 = 32, so the end address is
// 31. The expected bytes show each title numbered into title set index + 1 and one angle by
// default.
TEST(IfoTT_SRPT, BuildLaysOutTwelveBytesPerTitle) {
    TVMG_PTT_SRPT_Table T;
    T.Build(2);
    ASSERT_EQ(T.GetSize(), 32u);
    T.SetPlaybackType(1, 0x3C);
    T.SetChapters(1, 7);
    T.SetStartSector(1, 0x01020304);
    const std::vector<std::uint8_t> Want = {
        0, 2, 0, 0, 0, 0, 0, 31,                              // titles, reserved, end address
        0x00, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0,                // title 1
        0x3C, 1, 0, 7, 0, 0, 2, 1, 0x01, 0x02, 0x03, 0x04,    // title 2
    };
    EXPECT_EQ(Copy(T), Want);
    EXPECT_EQ(T.GetChapters(1), 7);
    EXPECT_EQ(T.GetTitleSetNumber(1), 2);
    EXPECT_EQ(T.GetStartSector(1), 0x01020304u);
}

// Build takes 1 to 99 titles, and a title takes at most 99 chapters; the value refused by
// SetChapters leaves the earlier 99 in place.
TEST(IfoTT_SRPT, TitleAndChapterLimits) {
    TVMG_PTT_SRPT_Table T;
    EXPECT_THROW(T.Build(0), std::runtime_error);
    EXPECT_THROW(T.Build(100), std::runtime_error);
    T.Build(1);
    EXPECT_NO_THROW(T.SetChapters(0, 99));
    EXPECT_THROW(T.SetChapters(0, 100), std::runtime_error);
    EXPECT_EQ(T.GetChapters(0), 99);
}

// B[1] = 2 declares two titles, so the real end is 8 + 2 * 12 - 1 = 31; the declared 0xFFFF is cut
// down to 31 in the buffer itself. GetSize stays at the 2048 bytes given.
TEST(IfoTT_SRPT, TooLargeEndAddressIsRepairedOnAttach) {
    std::vector<std::uint8_t> B(2048, 0);
    B[1] = 2;
    B[6] = 0xFF;
    B[7] = 0xFF;
    TVMG_PTT_SRPT_Table T;
    AttachCopy(T, B);
    EXPECT_EQ(T.GetEndAddress(), 31u);
    EXPECT_EQ(B[7], 31);  // in the bytes themselves
    EXPECT_EQ(T.GetSize(), 2048u);
}

// Build(1, 3) gives the 8-byte header, one 4-byte offset per title (12 here), then 4 bytes per
// chapter holding PGC 1 and program k + 1: 8 + 4 + 3 * 4 = 24 bytes, end address 23.
TEST(IfoVTS_PTT_SRPT, BuildPutsAllChaptersInTheFirstPgc) {
    TVTS_PTT_SRPT_Table T;
    T.Build(1, 3);
    const std::vector<std::uint8_t> Want = {
        0, 1, 0, 0, 0, 0, 0, 23,  // titles, end address
        0, 0, 0, 12,              // title 0's chapter list
        0, 1, 0, 1, 0, 1, 0, 2, 0, 1, 0, 3,
    };
    EXPECT_EQ(Copy(T), Want);
    EXPECT_EQ(T.GetChapterCount(), 3);
    EXPECT_EQ(T.GetPGN(2), 3);
    EXPECT_THROW(T.Build(1, 100), std::runtime_error);  // more than a title can address
    EXPECT_THROW(T.Build(0, 1), std::runtime_error);
}

// Two cells take 8 + 2 * 12 = 32 bytes. A 12-byte entry holds a 2-byte VOB id, a 1-byte cell id, a
// reserved byte, then the 4-byte start and last sectors; the VOB id count sits in header bytes 0
// and 1.
TEST(IfoC_ADT, BuildAndFieldOffsets) {
    TCell_Address_Table T;
    T.Build(2);
    ASSERT_EQ(T.GetSize(), 32u);
    T.SetVobIdCount(1);
    T.SetVobId(1, 1);
    T.SetCellId(1, 2);
    T.SetStartSector(1, 0x100);
    T.SetLastSector(1, 0x1FF);
    const std::vector<std::uint8_t> Want = {
        0, 1, 0, 0, 0, 0, 0, 31,                    //
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // cell 0 untouched
        0, 1, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF,     // cell 1
    };
    EXPECT_EQ(Copy(T), Want);
    EXPECT_EQ(T.GetCellCount(), 2);
}

// The map is a 4-byte end address followed by 4 bytes per entry, so 4 + 10 * 4 = 44 bytes and end
// 43. Attached to a 2048-byte buffer, the count still comes out as (43 + 1 - 4) / 4 = 10, and
// entry 9 reads back 9 * 7 = 63.
TEST(IfoVOBU_ADMAP, TenEntriesHaveEndAddress43) {
    TVOBU_Address_Map T;
    T.Build(10);
    EXPECT_EQ(T.GetSize(), 44u);
    EXPECT_EQ(T.GetEndAddress(), 43u);
    for (int i = 0; i < 10; ++i) T.SetEntry(i, static_cast<std::uint32_t>(i * 7));
    EXPECT_EQ(T.GetCount(), 10);

    std::vector<std::uint8_t> B = Copy(T);
    B.resize(2048, 0);
    TVOBU_Address_Map R;
    AttachCopy(R, B);
    EXPECT_EQ(R.GetCount(), 10);
    EXPECT_EQ(R.GetEntry(9), 63u);
    EXPECT_EQ(R.GetSize(), 2048u);
    EXPECT_EQ(TVOBU_Address_Map().GetCount(), 0);
}

// Counts {3, 2} give an 8-byte header, 2 * 4 bytes of offsets, map 0 at 16 (4-byte header + 3 * 4
// = 16 bytes) and map 1 at 32 (4 + 2 * 4 = 12 bytes), 44 in all. Map 1's time unit is byte 32, its
// count is the word at 34, and entry 1 sits at 32 + 4 + 4 = 40.
TEST(IfoTMAPTI, MapsFollowTheirOffsets) {
    TTime_Map T;
    const std::vector<int> Counts = {3, 2};
    T.Build(Counts);
    ASSERT_EQ(T.GetSize(), 8u + 8 + 16 + 12);
    EXPECT_EQ(T.GetEndAddress(), 43u);
    EXPECT_EQ(T.GetMapOffset(0), 16u);
    EXPECT_EQ(T.GetMapOffset(1), 32u);
    T.SetTimeUnit(1, 4);
    T.SetEntry(1, 1, 0x80000123);
    EXPECT_EQ(T.GetByte(32), 4);
    EXPECT_EQ(T.GetWord(34), 2);
    EXPECT_EQ(T.GetDWord(40), 0x80000123u);
    EXPECT_THROW(T.SetEntry(1, 2, 0), std::runtime_error);  // beyond the map's count

    std::vector<std::uint8_t> B = Copy(T);
    B[7] = 0xFF;  // end address too large: repaired
    TTime_Map R;
    AttachCopy(R, B);
    EXPECT_EQ(R.GetEndAddress(), 43u);
    EXPECT_EQ(R.GetEntryCount(0), 3);
    EXPECT_EQ(R.GetSize(), 2048u);
}

// Each entry is 776 bytes and follows an 8-byte header and one 4-byte offset per file: 8 + 2 * 4 +
// 2 * 776 = 1568. The category comes from the IFO, and the attribute block comes from its menu
// attributes at byte 0 and its title attributes at 0x100.
TEST(IfoVTS_ATRT, EntriesCopyCategoryAndAttributeBlocks) {
    TIfo A, B;
    for (TIfo* F : {&A, &B}) F->BuildVTSI(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    A.SetCategory(0x11223344);
    A.TitleAttributes().SetTVSystem(IfoTv625_50);
    B.MenuAttributes().SetAspect(IfoAspect16_9);
    TVMG_VTS_ATRT_Table T;
    TIfo* Files[] = {&A, &B};
    T.Build(Files);
    ASSERT_EQ(T.GetSize(), 780u * 2 + 8);
    EXPECT_EQ(T.GetCount(), 2);
    EXPECT_EQ(T.GetEndAddress(), 780u * 2 + 7);
    EXPECT_EQ(T.GetEntryOffset(0), 16u);
    EXPECT_EQ(T.GetEntryOffset(1), 16u + 776);
    EXPECT_EQ(T.GetEntryEnd(1), 775u);
    EXPECT_EQ(T.GetEntryCategory(0), 0x11223344u);
    EXPECT_EQ(T.GetEntryAttributes(0)[0x100], 0x10);  // title block, TV system 625/50
    EXPECT_EQ(T.GetEntryAttributes(1)[0], 0x0C);      // menu block, 16:9
    EXPECT_THROW(T.Build(std::span<TIfo* const>()), std::runtime_error);
}

// Tables whose declared layout lies outside the bytes given refuse to attach.
TEST(IfoTables, AttachRefusesLayoutsOutsideTheBytes) {
    // Each case pairs exact bytes with a lambda that attaches a fresh table of one kind to them.
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        std::function<void(std::vector<std::uint8_t>&)> Attach;
    };
    auto Tt = [](std::vector<std::uint8_t>& B) { TVMG_PTT_SRPT_Table T; T.Attach(B.data(), B.size()); };
    auto Ptt = [](std::vector<std::uint8_t>& B) { TVTS_PTT_SRPT_Table T; T.Attach(B.data(), B.size()); };
    auto Adt = [](std::vector<std::uint8_t>& B) { TCell_Address_Table T; T.Attach(B.data(), B.size()); };
    auto Map = [](std::vector<std::uint8_t>& B) { TVOBU_Address_Map T; T.Attach(B.data(), B.size()); };
    auto Tmap = [](std::vector<std::uint8_t>& B) { TTime_Map T; T.Attach(B.data(), B.size()); };
    auto Atrt = [](std::vector<std::uint8_t>& B) { TVMG_VTS_ATRT_Table T; T.Attach(B.data(), B.size()); };
    // Worked cases: 9 titles need 8 + 9 * 12 = 116 bytes (end 115) but only 12 are given. An end
    // of 0xFFFFFFFF wraps to 0 when one is added. A VTS_PTT_SRPT of 9 titles needs 8 + 9 * 4
    // offset bytes, more than its end of 11 allows.
    const Case Cases[] = {
        {"TT_SRPT shorter than its header", {0, 1, 0}, Tt},
        {"TT_SRPT with more titles than bytes", {0, 9, 0, 0, 0, 0, 0, 115, 0, 0, 0, 0}, Tt},
        {"VTS_PTT_SRPT end past the bytes", {0, 1, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 12}, Ptt},
        {"VTS_PTT_SRPT titles past its end", {0, 9, 0, 0, 0, 0, 0, 11, 0, 0, 0, 12}, Ptt},
        {"C_ADT end past the bytes", {0, 1, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0}, Adt},
        {"C_ADT end address wraps", {0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, Adt},
        {"VOBU_ADMAP end past the bytes", {0, 0, 0, 43, 0, 0, 0, 0}, Map},
        {"TMAPTI map offset past the bytes", {0, 1, 0, 0, 0, 0, 0, 11, 0, 0, 0x10, 0}, Tmap},
        {"TMAPTI entries past the bytes", {0, 1, 0, 0, 0, 0, 0, 15, 0, 0, 0, 12, 4, 0, 0x7F, 0xFF}, Tmap},
        {"VTS_ATRT entry past the bytes", {0, 1, 0, 0, 0, 0, 0, 11, 0, 0, 0, 12}, Atrt},
    };
    for (const Case& C : Cases) {
        std::vector<std::uint8_t> B = C.Bytes;  // exact size: any read beyond is a fault
        EXPECT_THROW(C.Attach(B), std::runtime_error) << C.Name;
    }
}

// A view attached to no bytes reports size 0 and no cells instead of reading anything.
TEST(IfoTables, EmptyViewHasSizeZero) {
    TTime_Map T;
    T.Attach(nullptr, 0);
    EXPECT_EQ(T.GetSize(), 0u);
    TCell_Address_Table C;
    C.Attach(nullptr, 0);
    EXPECT_EQ(C.GetCellCount(), 0);
}
