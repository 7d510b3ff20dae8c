// Rounding as the rest of the program expects it: halves go to the even neighbour.
#pragma once

#include <cmath>
#include <cstdint>

namespace orv {

// Nearest integer; an exact half rounds to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline std::int64_t RoundHalfEven(double v) {
    double fl = std::floor(v);
    double diff = v - fl;
    std::int64_t r = static_cast<std::int64_t>(fl);
    if (diff > 0.5) return r + 1;
    if (diff < 0.5) return r;
    return (r % 2 == 0) ? r : r + 1;
}

// Toward zero.
inline std::int64_t Trunc(double v) { return static_cast<std::int64_t>(std::trunc(v)); }

}  // namespace orv
