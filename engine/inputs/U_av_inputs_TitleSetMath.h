// 64-bit arithmetic on times and sizes read from inputs: results stop at the limits
// instead of wrapping, whatever a damaged file declares.
#pragma once

#include <cstdint>
#include <limits>

namespace orv {

inline std::int64_t SatAdd(std::int64_t A, std::int64_t B) {
    std::int64_t r;
    if (__builtin_add_overflow(A, B, &r))
        return B > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

inline std::int64_t SatSub(std::int64_t A, std::int64_t B) {
    std::int64_t r;
    if (__builtin_sub_overflow(A, B, &r))
        return B < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

inline std::int64_t SatMul(std::int64_t A, std::int64_t B) {
    std::int64_t r;
    if (__builtin_mul_overflow(A, B, &r))
        return (A < 0) != (B < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return r;
}

}  // namespace orv
