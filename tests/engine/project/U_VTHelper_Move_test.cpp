// Reordering the titles of a project: each title keeps its settings, the list its size.
#include "engine/project/U_VTHelper.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Joins the titles' one-letter names, so one string shows the order.
std::string Names(const TVideo_segments_collection& P) {
    std::string S;
    for (int i = 0; i < P.Count(); ++i) S += P[i].friendly_name;
    return S;
}

TEST(MoveTitle, ReordersAndKeepsEveryTitlesSettings) {
    TVideo_segments_collection P;
    for (const char* N : {"A", "B", "C", "D"}) P.Add().friendly_name = N;
    P[1].Chapters().AddAt(60000);
    P[1].SetDefaultSubtitle(-1, 2, true);
    // Kept to check that MoveTitle moves this same object, with its index and owner updated,
    // rather than a copy.
    TVideoSegmentstorage* B = &P[1];

    // Taking title 1 out of ABCD and inserting it at index 3 gives ACDB.
    P.MoveTitle(1, 3);
    EXPECT_EQ(Names(P), "ACDB");
    EXPECT_EQ(&P[3], B);
    EXPECT_EQ(B->Index(), 3);
    EXPECT_EQ(B->Collection(), &P);
    EXPECT_EQ(B->Chapters().Count(), 1);
    EXPECT_TRUE(B->IsDefaultSubtitle(-1, 2));

    P.MoveTitle(3, 0);
    EXPECT_EQ(Names(P), "BACD");
    P.MoveTitle(2, 2);
    EXPECT_EQ(Names(P), "BACD");
    // An index outside 0..Count-1 throws, and the order is left unchanged.
    EXPECT_THROW(P.MoveTitle(0, 4), std::out_of_range);
    EXPECT_THROW(P.MoveTitle(-1, 0), std::out_of_range);
    EXPECT_EQ(Names(P), "BACD");
}

}  // namespace
}  // namespace orv
