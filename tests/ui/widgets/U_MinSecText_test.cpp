// Times typed as minutes and seconds, and shown as total minutes and seconds.
#include <gtest/gtest.h>

#include "ui/widgets/U_MinSecText.h"

using namespace orv;

struct TTypedTime {
    const char* Text;
    std::int64_t Seconds;
};

class MinSecTyped : public ::testing::TestWithParam<TTypedTime> {};

TEST_P(MinSecTyped, GivesSeconds) { EXPECT_EQ(MinSecTextToSeconds(GetParam().Text), GetParam().Seconds); }

INSTANTIATE_TEST_SUITE_P(Texts, MinSecTyped,
                         ::testing::Values(TTypedTime{"1:30", 90}, TTypedTime{"90", 5400}, TTypedTime{"abc", 0},
                                           TTypedTime{"1:30:00", 60},  // after the first colon: not a number
                                           TTypedTime{":45", 45}, TTypedTime{"0:10", 10}, TTypedTime{"0:15", 15},
                                           TTypedTime{"7", 420}, TTypedTime{"", 0}, TTypedTime{" 2 : 05 ", 125},
                                           TTypedTime{"-1", -60},
                                           // A minute count at the top of the 32-bit range does not wrap.
                                           TTypedTime{"2147483647", 2147483647LL * 60},
                                           TTypedTime{"99999999999:10", 10}));

struct TShownTime {
    double Seconds;
    const char* Text;
};

class MinSecShown : public ::testing::TestWithParam<TShownTime> {};

TEST_P(MinSecShown, ShowsTotalMinutes) { EXPECT_EQ(SecondsToMinSecText(GetParam().Seconds), GetParam().Text); }

INSTANTIATE_TEST_SUITE_P(Values, MinSecShown,
                         ::testing::Values(TShownTime{5400, "90:00"}, TShownTime{59, "00:59"}, TShownTime{0, "00:00"},
                                           TShownTime{89.7, "01:29"}, TShownTime{89.9996, "01:30"},
                                           // A day and more keeps counting minutes instead of wrapping.
                                           TShownTime{86400, "1440:00"}, TShownTime{90000, "1500:00"},
                                           TShownTime{2147483647.0, "35791394:07"}));
