/*
 * Checks that RoundHalfEven sends exact halves to the even neighbour and that Trunc cuts toward
 * zero. Both saturate to the int64 limits outside that range, and NaN gives 0.
 */
#include "engine/base/U_Round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orv;

TEST(RoundHalfEven, HalvesGoToEvenNeighbour) {
    struct { double in; std::int64_t out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {-2.5001, -3}, {1e12 + 0.5, 1000000000000}, {0.0, 0}};
    for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

// Numbers read from files may lie beyond any integer: they saturate, NaN gives 0.
TEST(RoundHalfEven, SaturatesOutsideTheIntegerRange) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max(), Min = std::numeric_limits<std::int64_t>::min();
    const double Inf = std::numeric_limits<double>::infinity();
    struct { double in; std::int64_t out; } cases[] = {
        {1e28, Max}, {-1e28, Min}, {9223372036854775808.0, Max}, {-9223372036854775808.0, Min},
        {Inf, Max}, {-Inf, Min}, {std::nan(""), 0}, {-9.2e18, -9200000000000000000}};
    for (auto c : cases) {
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
        EXPECT_EQ(Trunc(c.in), c.out) << c.in;
    }
}

TEST(Trunc, TowardZero) {
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
}
