// Rounding as the rest of the program expects it: halves go to the even neighbour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace orv {

// A whole-numbered double as a 64-bit integer: values beyond the range saturate, NaN
// gives 0 (numbers read from files may be anything).
inline std::int64_t SaturatedInt64(double Whole) {
    if (std::isnan(Whole)) return 0;
    if (Whole >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();  // 2^63
    if (Whole < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(Whole);
}

// Nearest integer; an exact half rounds to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Saturates beyond the 64-bit range; NaN gives 0.
inline std::int64_t RoundHalfEven(double v) {
    if (!std::isfinite(v)) return SaturatedInt64(v);
    double fl = std::floor(v);
    double diff = v - fl;
    std::int64_t r = SaturatedInt64(fl);
    if (diff > 0.5) return r + 1;
    if (diff < 0.5) return r;
    return (r % 2 == 0) ? r : r + 1;
}

// Toward zero; saturates like RoundHalfEven.
inline std::int64_t Trunc(double v) { return SaturatedInt64(std::trunc(v)); }

}  // namespace orv
