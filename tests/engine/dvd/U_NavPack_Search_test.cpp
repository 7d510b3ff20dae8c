#include "engine/dvd/U_NavPack.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace orv;

namespace {

// Count VOBUs of one cell, each Duration ticks and Packs sectors long, the
// cell's first VOBU being number FirstIndex (earlier ones already written).
std::vector<TSearchVobu> Cell(int Count, std::int64_t Duration, std::uint32_t Packs, std::int64_t Key = 1,
                              int FirstIndex = 0, std::int64_t Start = 0, std::uint32_t Sector = 0) {
    std::vector<TSearchVobu> V;
    for (int i = 0; i < Count; ++i)
        V.push_back({Key, FirstIndex + i, Start + i * Duration, Sector + static_cast<std::uint32_t>(i) * Packs});
    return V;
}

std::uint32_t Named(std::uint32_t Distance) { return kVobuPresent | Distance; }

}  // namespace

TEST(NavSearchBackward, OneSecondVobus) {
    // VOBUs of exactly 1 s, 100 sectors each; V = the 6th.
    const auto Held = Cell(6, 90000, 100);
    const TSearchTable T = BackwardSearchEntries(Held, 5);
    // 0.5 s: j moves back while it starts later than V - 0.5 s: VOBU 4 (1 s back).
    EXPECT_EQ(T[0], Named(100));
    // 1 s: VOBU 3 follows as the next candidate, though VOBU 4 starts exactly 1 s back.
    EXPECT_EQ(T[1], Named(200));
    EXPECT_EQ(T[2], Named(300));  // 1.5 s
    EXPECT_EQ(T[3], Named(400));  // 2 s
    EXPECT_EQ(T[4], Named(500));  // 2.5 s: VOBU 0
    // Nothing further back; the last choice is the first VOBU of the cell: no skip flag.
    for (int s = 5; s < kSearchStepCount; ++s) EXPECT_EQ(T[s], kNoVobu) << s;
}

TEST(NavSearchBackward, SkipFlagWhenVobusAreJumped) {
    // 0.2 s VOBUs: the 0.5 s step lands 3 VOBUs back, the 1 s step 5 back, skipping one.
    const auto Held = Cell(30, 18000, 10);
    const TSearchTable T = BackwardSearchEntries(Held, 29);
    EXPECT_EQ(T[0], Named(30));               // VOBU 26 starts 0.6 s back
    EXPECT_EQ(T[1], Named(50) | kVobuSkip);   // VOBU 24: VOBU 25 was jumped
    EXPECT_EQ(T[5], Named(150) | kVobuSkip);  // 3 s: VOBU 14
    // The 5.5 s step chose VOBU 1; the 6 s step finds nothing before VOBU 0 and
    // the cell goes on before the last choice: the first empty entry is flagged.
    EXPECT_EQ(T[10], Named(280) | kVobuSkip);
    EXPECT_EQ(T[11], kNoVobu | kVobuSkip);
}

TEST(NavSearchBackward, StopsAtTheCellBoundary) {
    auto Held = Cell(3, 45000, 50, /*Key*/ 1);
    const auto Second = Cell(4, 45000, 50, /*Key*/ 2, 0, 135000, 150);
    Held.insert(Held.end(), Second.begin(), Second.end());
    const TSearchTable T = BackwardSearchEntries(Held, 6);
    EXPECT_EQ(T[0], Named(50));   // 0.5 s back
    EXPECT_EQ(T[1], Named(100));
    EXPECT_EQ(T[2], Named(150));  // the cell's first VOBU
    EXPECT_EQ(T[3], kNoVobu);     // the first VOBU of the cell was the last choice: no skip flag
    // The first VOBU of a cell has no backward entries at all.
    const TSearchTable F = BackwardSearchEntries(Held, 3);
    for (auto E : F) EXPECT_EQ(E, kNoVobu);
}

TEST(NavSearchBackward, OnlyVobusStillHeldCount) {
    // Mid-title: the oldest held VOBU is the cell's 100th, so the end of the table
    // gets the skip flag.
    const auto Held = Cell(5, 90000, 100, 1, 100);
    const TSearchTable T = BackwardSearchEntries(Held, 4);
    EXPECT_EQ(T[3], Named(400));
    EXPECT_EQ(T[4], kNoVobu | kVobuSkip);
    EXPECT_THROW(BackwardSearchEntries(Held, 5), std::out_of_range);
}

TEST(NavSearchBackward, TwoMinuteEntryNeedsAVobuExactlyThatFarBack) {
    // Held VOBUs start at most 120 s before the newest, as the write-out rule leaves them.
    {
        // PAL: 12 pictures of 3600 ticks; the oldest held starts exactly 10,800,000 earlier.
        const int N = 10800000 / 43200 + 1;
        const auto Held = Cell(N, 43200, 10, 1, 400);
        const TSearchTable T = BackwardSearchEntries(Held, N - 1);
        EXPECT_EQ(T[18], Named(10 * (N - 1)) | kVobuSkip);  // VOBUs between the 60 s and 120 s choices are jumped
    }
    {
        // NTSC: 15 pictures of 3003 ticks; 239 VOBUs back is less than 120 s.
        const int N = 10800000 / 45045 + 1;
        const auto Held = Cell(N, 45045, 10, 1, 400);
        const TSearchTable T = BackwardSearchEntries(Held, N - 1);
        EXPECT_EQ(T[17], Named(10 * (60 * 90000 / 45045 + 1)) | kVobuSkip);
        EXPECT_EQ(T[18], kNoVobu | kVobuSkip);
    }
}

TEST(NavSearchForward, OneSecondVobus) {
    const auto Held = Cell(6, 90000, 100);
    const TSearchTable T = ForwardSearchEntries(Held, 0, 6);
    EXPECT_EQ(T[0], Named(100));  // VOBU 1 starts 1 s later, the first at or after 0.5 s
    EXPECT_EQ(T[1], Named(200));  // next candidate after the previous choice
    EXPECT_EQ(T[4], Named(500));
    // The last choice was the cell's last VOBU: no skip flag.
    for (int s = 5; s < kSearchStepCount; ++s) EXPECT_EQ(T[s], kNoVobu) << s;
}

TEST(NavSearchForward, SkipFlagAndCellEnd) {
    auto Held = Cell(30, 18000, 10, 1);
    const auto Next = Cell(2, 18000, 10, 2, 0, 30 * 18000, 300);
    Held.insert(Held.end(), Next.begin(), Next.end());
    const TSearchTable T = ForwardSearchEntries(Held, 0, 30);
    EXPECT_EQ(T[0], Named(30));              // VOBU 3 at 0.6 s
    EXPECT_EQ(T[1], Named(50) | kVobuSkip);  // VOBU 5 at 1 s: VOBU 4 jumped
    EXPECT_EQ(T[10], Named(280) | kVobuSkip);  // 5.5 s: VOBU 28 (5.6 s)
    // 6 s lies beyond the cell: the table stops; the last choice (VOBU 28) is not
    // the cell's last VOBU, so the first empty entry carries the skip flag.
    EXPECT_EQ(T[11], kNoVobu | kVobuSkip);
    EXPECT_EQ(T[12], kNoVobu);
}

TEST(NavSearchForward, CellCountDecidesTheEndFlag) {
    const auto Held = Cell(6, 90000, 100);
    // The cell has grown beyond the held VOBUs: the last choice is not its last VOBU.
    const TSearchTable T = ForwardSearchEntries(Held, 0, 8);
    EXPECT_EQ(T[5], kNoVobu | kVobuSkip);
    // The last VOBU of a cell has no forward entries and no flag.
    const TSearchTable L = ForwardSearchEntries(Held, 5, 6);
    for (auto E : L) EXPECT_EQ(E, kNoVobu);
}
