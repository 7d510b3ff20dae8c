/*
 * Converts between TDateTime day counts and calendar parts by integer day arithmetic relative to
 * 1970-01-01, shifting by UnixDateDelta at the boundary. Encoding checks every field and throws on
 * a date or time that does not exist. DecodeDateTime works from one rounded millisecond count, so
 * the day and the time of day come from the same integer.
 */
#include "engine/base/U_DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace orv {

namespace {

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so the leap day ends the year; 146097 is the number of days in
    // a 400-year era. E.g. 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and
    // 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reverses DaysFromCivil; mp counts months from March (0 is March), and January and February move
// back into the following year.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::int64_t DateTimeToMSecs(TDateTime T) { return std::llround(T * MSecsPerDay); }

TDateTime MSecsToDateTime(std::int64_t MSecs) { return static_cast<double>(MSecs) / MSecsPerDay; }

TDateTime EncodeDate(int Year, int Month, int Day) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1)
        throw std::invalid_argument("Invalid argument to date encode");
    // February gains a day in leap years; e.g. 1900-02-29 throws, since 1900 is divisible by 100
    // but not by 400.
    int dim = kDays[Month - 1] + (Month == 2 && IsLeap(Year) ? 1 : 0);
    if (Day > dim) throw std::invalid_argument("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day))) +
           UnixDateDelta;
}

TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond) {
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 ||
        MilliSecond < 0 || MilliSecond > 999)
        throw std::invalid_argument("Invalid argument to time encode");
    return ((Hour * 3600.0 + Minute * 60.0 + Second) * 1000.0 + MilliSecond) / MSecsPerDay;
}

TDateParts DecodeDateTime(TDateTime T) {
    std::int64_t ms = DateTimeToMSecs(T);
    // Floor division, so values before 1899-12-30 take the earlier day with a non-negative
    // remainder; e.g. ms = -1 gives day -1 and rem 86399999, that is 23:59:59.999.
    std::int64_t day = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    std::int64_t rem = ms - day * 86400000;
    TDateParts p;
    // day counts from 1899-12-30; subtracting UnixDateDelta turns it into days from 1970-01-01.
    CivilFromDays(day - static_cast<std::int64_t>(UnixDateDelta), p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(rem / 3600000);
    p.Minute = static_cast<int>(rem / 60000 % 60);
    p.Second = static_cast<int>(rem / 1000 % 60);
    p.MilliSecond = static_cast<int>(rem % 1000);
    return p;
}

TDateTime Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    // The milliseconds come from the same clock reading as secs, so they belong to the second
    // shown.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms));
}

std::string DateTimeToStr(TDateTime T) {
    TDateParts p = DecodeDateTime(T);
    char buf[64];
    if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.MilliSecond == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                      p.Minute, p.Second);
    return buf;
}

}  // namespace orv
