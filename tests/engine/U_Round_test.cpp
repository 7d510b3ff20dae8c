/*
 * Checks RoundHalfEven, which sends exact halves to the even neighbour on both signs and rounds
 * everything else to nearest, and Trunc, which rounds toward zero.
 */
#include "engine/U_Round.h"

#include <gtest/gtest.h>

using namespace orv;

TEST(RoundHalfEven, HalvesGoToEvenNeighbour) {
    struct { double in; std::int64_t out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {-2.5001, -3}, {1e12 + 0.5, 1000000000000}, {0.0, 0}};
    for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Trunc, TowardZero) {
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
}
