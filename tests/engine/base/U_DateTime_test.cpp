/*
 * Checks TDateTime, a day count from 1899-12-30 held as a double with the time of day added on:
 * calendar rules, millisecond round trips, rejected parts and text output.
 */
#include "engine/base/U_DateTime.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orv;

TEST(DateTime, EpochAndKnownDates) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1970, 1, 1), UnixDateDelta);
    EXPECT_EQ(EncodeDate(2000, 3, 1) - EncodeDate(2000, 2, 28), 2.0);  // leap year
    // 1900 is divisible by 100 but not by 400, so it has no 29 February.
    EXPECT_EQ(EncodeDate(1900, 3, 1) - EncodeDate(1900, 2, 28), 1.0);  // not a leap year
}

TEST(DateTime, RoundTripKeepsEveryMillisecond) {
    TDateTime base = EncodeDate(2026, 12, 14);
    for (int ms : {0, 1, 999, 12345678, 86399999}) {
        TDateTime t = base + MSecsToDateTime(ms);
        TDateParts p = DecodeDateTime(t);
        EXPECT_EQ(p.Year, 2026);
        EXPECT_EQ(p.Day, 14);
        // 86399999 is the last millisecond of the day; the round trip must not carry it into the
        // next day.
        EXPECT_EQ(((p.Hour * 60 + p.Minute) * 60 + p.Second) * 1000 + p.MilliSecond, ms) << ms;
    }
}

TEST(DateTime, InvalidPartsThrow) {
    EXPECT_THROW(EncodeDate(2023, 2, 29), std::invalid_argument);
    EXPECT_THROW(EncodeDate(2023, 13, 1), std::invalid_argument);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), std::invalid_argument);
}

TEST(DateTime, TextLeavesOutMidnight) {
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 1, 2)), "2026-01-02");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 5, 0)), "2026-01-02 03:04:05");
}
