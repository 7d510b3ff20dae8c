// Times typed and shown as minutes and seconds: "1:30" is 90 seconds, a bare number is a
// number of minutes, and values show as at least two digits of total minutes, a colon and
// two digits of seconds ("90:00" for 5400 seconds).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// Minutes × 60 + seconds of "M:S" (split at the first colon); a bare number is minutes.
// Each part is a decimal integer (blanks around it allowed), 0 when it is not one.
std::int64_t MinSecTextToSeconds(std::string_view Text);

// Whole seconds of Seconds (rounded to the millisecond first) as "MM:SS" with total
// minutes; never wraps at a day. Negative values show with a leading "-".
std::string SecondsToMinSecText(double Seconds);

}  // namespace orv
