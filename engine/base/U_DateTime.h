// Date-time values as days since 1899-12-30 (the fraction is the time of day).
#pragma once

#include <cstdint>
#include <string>

namespace orv {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;
// Days from 1899-12-30 to 1970-01-01.
constexpr double UnixDateDelta = 25569.0;

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

// Whole milliseconds since 1899-12-30, rounded to the nearest millisecond so that
// a value that was built from milliseconds decodes to the same milliseconds.
std::int64_t DateTimeToMSecs(TDateTime T);
TDateTime MSecsToDateTime(std::int64_t MSecs);

// Throws std::invalid_argument for a date or time that does not exist.
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond);
TDateParts DecodeDateTime(TDateTime T);

// The local date and time now.
TDateTime Now();

// "yyyy-mm-dd hh:nn:ss"; the time is left out when the value is exactly midnight.
std::string DateTimeToStr(TDateTime T);

}  // namespace orv
