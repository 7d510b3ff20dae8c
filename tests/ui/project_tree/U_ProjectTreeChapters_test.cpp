// The add-chapter dialog's proposal stays inside the title, and a time at or past the
// title's end is no place for a chapter.
#include "ui/project_tree/U_ProjectTreeChapters.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(ProjectTreeChapters, TheProposalLiesInsideTheTitle) {
    struct TCase {
        std::int64_t LastMs, IntervalMs, TitleMs, Seconds;
    };
    const TCase Cases[] = {
        {-1, 300000, 3600000, 300},   // no chapter yet: one interval in
        {200000, 120000, 3600000, 320},  // one interval after the last chapter
        {-1, 300000, 15000, 7},       // five minutes on a 15 s title: half way instead
        {10000, 300000, 30000, 20},   // half way between the last chapter and the end
        {-1, 300000, 300000, 150},    // exactly at the end is outside
        {-1, 300000, 0, 300},         // unknown length: the interval
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(ProposedChapterSeconds(C.LastMs, C.IntervalMs, C.TitleMs), C.Seconds)
            << C.LastMs << " " << C.IntervalMs << " " << C.TitleMs;
        if (C.TitleMs > 0) {
            EXPECT_TRUE(ChapterInsideTitle(C.Seconds * 1000, C.TitleMs));
        }
    }
}

TEST(ProjectTreeChapters, AtOrPastTheEndIsOutside) {
    EXPECT_TRUE(ChapterInsideTitle(14999, 15000));
    EXPECT_FALSE(ChapterInsideTitle(15000, 15000));
    EXPECT_FALSE(ChapterInsideTitle(300000, 15000));
    EXPECT_TRUE(ChapterInsideTitle(300000, 0));
}

}  // namespace
}  // namespace orv
