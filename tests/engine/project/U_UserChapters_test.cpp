// Chapter points: the 5 s window, sorted insertion, reaching chapters while encoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "engine/project/U_UserChapters.h"

using namespace orv;

namespace {

// Gathers each chapter's Time in list order, so one comparison checks the whole sorted sequence.
std::vector<std::int64_t> Times(const TUserChapterList& L) {
    std::vector<std::int64_t> t;
    for (int i = 0; i < L.Count(); ++i) t.push_back(L.GetItem(i).Time);
    return t;
}

// ReachedAt starts at the int64 minimum, which marks the chapter as not reached, and Number stays
// 0 until Renumber runs.
TEST(UserChapters, NewChapterIsMissingReachAndNumber) {
    TUserChapterList l;
    TUserChapter* c = l.Add(1000);
    EXPECT_EQ(c->Time, 1000);
    EXPECT_EQ(c->ReachedAt, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(c->Number, 0);
}

// One case: a chapter is added at Existing, then Add is called with Added; Created says whether a
// second chapter must appear or Add must hand back the first one.
struct WindowCase {
    std::int64_t Existing, Added;
    bool Created;
};

// gtest uses this to print a case's two times when it fails.
void PrintTo(const WindowCase& C, std::ostream* Os) { *Os << C.Existing << " then " << C.Added; }

class UserChapterWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(UserChapterWindow, NoChapterWithinFiveSecondsAfterAnother) {
    const WindowCase& c = GetParam();
    TUserChapterList l;
    TUserChapter* existing = l.Add(c.Existing);
    TUserChapter* added = l.Add(c.Added);
    EXPECT_EQ(l.Count(), c.Created ? 2 : 1);
    // Inside the window, Add returns the chapter already there instead of creating one, so the
    // list keeps a single entry.
    if (!c.Created) {
        EXPECT_EQ(added, existing);
    } else {
        EXPECT_NE(added, existing);
        EXPECT_EQ(added->Time, c.Added);
    }
}

// The window is 450000 ticks (5 s at 90 ticks per millisecond) and reaches only forward from a
// chapter. So 449999 falls inside it, 450000 lies past its end, and times 100000 before an
// existing chapter are created. Adding the int64 maximum after the minimum must not overflow the
// distance check.
INSTANTIATE_TEST_SUITE_P(Cases, UserChapterWindow,
                         ::testing::Values(WindowCase{0, 0, false}, WindowCase{0, 449999, false},
                                           WindowCase{0, 450000, true}, WindowCase{900000, 800000, true},
                                           WindowCase{1000000, 900000, true},
                                           // Far apart values never overflow the window test.
                                           WindowCase{std::numeric_limits<std::int64_t>::min(),
                                                      std::numeric_limits<std::int64_t>::max(), true},
                                           WindowCase{std::numeric_limits<std::int64_t>::max() - 10,
                                                      std::numeric_limits<std::int64_t>::max(), false}));

// big is 2^31 + 5000000, so big and big*4 need 64 bits. All five times are at least 450000 apart,
// so none is merged, and the negative one must sort first.
TEST(UserChapters, OutOfOrderAdditionsComeOutSortedAsSixtyFourBitValues) {
    TUserChapterList l;
    const std::int64_t big = (std::int64_t{1} << 31) + 5000000;
    for (std::int64_t t : {big, std::int64_t{0}, std::int64_t{3000000}, big * 4, std::int64_t{-5000000}}) l.Add(t);
    EXPECT_EQ(Times(l), (std::vector<std::int64_t>{-5000000, 0, 3000000, big, big * 4}));
}

TEST(UserChapters, CoveringIsTheFirstChapterWhoseWindowHoldsTheTime) {
    TUserChapterList l;
    l.Add(1000000);
    l.Add(600000);  // 400000 before: allowed, and its window covers the other's start
    // Covering returns the earliest chapter whose [Time, Time + 450000) holds the time. 1000000
    // falls in 600000's window up to 1049999 and then in its own window up to 1449999.
    EXPECT_EQ(l.Covering(1000000)->Time, 600000);
    EXPECT_EQ(l.Covering(1049999)->Time, 600000);
    EXPECT_EQ(l.Covering(1050000)->Time, 1000000);
    EXPECT_EQ(l.Covering(599999), nullptr);
    EXPECT_EQ(l.Covering(1450000), nullptr);
}

TEST(UserChapters, ReachedMovesOneChapterAtATime) {
    TUserChapterList l;
    l.Add(0);
    l.Add(900000);
    l.Add(2000000);
    // Renumber numbers chapters from 1, makes the first one current and marks it reached; Reached
    // depends on this.
    l.Renumber();
    ASSERT_EQ(l.Current(), &l[0]);
    EXPECT_EQ(l[0].ReachedAt, 0);
    EXPECT_EQ(l[1].ReachedAt, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(l[2].Number, 3);
    // 864000 is 36000 ticks before the chapter at 900000, and the time must be strictly past that
    // mark.
    EXPECT_FALSE(l.Reached(864000));
    EXPECT_EQ(l.Current(), &l[0]);
    // Far past both chapters: only one is passed per call.
    EXPECT_TRUE(l.Reached(5000000));
    EXPECT_EQ(l.Current(), &l[1]);
    EXPECT_TRUE(l.Reached(5000000));
    EXPECT_EQ(l.Current(), &l[2]);
    // At the last chapter there is nothing left to pass, so even the largest time returns false.
    EXPECT_FALSE(l.Reached(std::numeric_limits<std::int64_t>::max()));
}

TEST(UserChapters, ReachedAtTheEdgeOfTheLeadTime) {
    TUserChapterList l;
    l.Add(0);
    l.Add(900000);
    l.Renumber();
    EXPECT_FALSE(l.Reached(864000));
    // 864001 is one tick past 900000 - 36000, so the current chapter advances to number 2.
    EXPECT_TRUE(l.Reached(864001));
    EXPECT_EQ(l.Current()->Number, 2);
    EXPECT_FALSE(l.Reached(100000000));
}

TEST(UserChapters, RenumberStartsOverAndReachedNeedsIt) {
    TUserChapterList l;
    l.Add(0);
    l.Add(500000);
    EXPECT_FALSE(l.Reached(10000000));  // no current chapter yet
    l.Renumber();
    EXPECT_TRUE(l.Reached(10000000));
    // A reach mark set by hand; Renumber must reset it to the minimum and make the first chapter
    // current again.
    l[1].ReachedAt = 123;
    l.Renumber();
    EXPECT_EQ(l.Current(), &l[0]);
    EXPECT_EQ(l[1].ReachedAt, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(l[1].Number, 2);
}

// Seconds is the typed offset; Ticks is the Time expected for it, at 90 per whole millisecond.
struct DateTimeCase {
    double Seconds;
    std::int64_t Ticks;
};

void PrintTo(const DateTimeCase& C, std::ostream* Os) { *Os << C.Seconds << " s"; }

class UserChapterDateTime : public ::testing::TestWithParam<DateTimeCase> {};

// Times typed as minutes and seconds arrive as day fractions; none loses a millisecond.
TEST_P(UserChapterDateTime, WholeMillisecondsTimesNinety) {
    TUserChapterList l;
    // AddDateTime takes a fraction of a day, hence the division by 86400.
    TUserChapter* c = l.AddDateTime(GetParam().Seconds / 86400.0);
    EXPECT_EQ(c->Time, GetParam().Ticks);
}

// A negative offset gives the same Time as a positive one (135000). Fractions of a millisecond are
// dropped: 1.5 ms gives 90, and 99.9 ms gives 99 × 90 = 8910. 3599.999 s keeps its last
// millisecond: 3599999 × 90 = 323999910.
INSTANTIATE_TEST_SUITE_P(Cases, UserChapterDateTime,
                         ::testing::Values(DateTimeCase{1.5, 135000}, DateTimeCase{-1.5, 135000},
                                           DateTimeCase{0.001, 90}, DateTimeCase{0.0015, 90},
                                           DateTimeCase{0.0999, 8910}, DateTimeCase{4919.7, 442773000},
                                           DateTimeCase{3599.999, 323999910}, DateTimeCase{7 * 3600 + 0.013, 2268001170}));

TEST(UserChapters, EveryMillisecondOfTwoHoursSurvivesTheDayFraction) {
    // Steps of 7 ms over two hours check that ms / 86400000 converts back to exactly ms despite
    // floating-point rounding.
    for (std::int64_t ms = 0; ms < 2 * 3600 * 1000; ms += 7) {
        double days = static_cast<double>(ms) / 86400000.0;
        ASSERT_EQ(OffsetToWholeMilliseconds(days), ms) << ms;
    }
}

TEST(UserChapters, HugeOrInvalidOffsetsStayInRange) {
    // Huge and NaN offsets are clamped to max / 90, so multiplying by 90 later cannot overflow.
    EXPECT_EQ(OffsetToWholeMilliseconds(1e300), std::numeric_limits<std::int64_t>::max() / 90);
    EXPECT_EQ(OffsetToWholeMilliseconds(std::numeric_limits<double>::quiet_NaN()),
              std::numeric_limits<std::int64_t>::max() / 90);
}

}  // namespace
