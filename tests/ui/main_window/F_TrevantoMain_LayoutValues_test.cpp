// Stored layout rectangles made fit for the screens.
#include <gtest/gtest.h>

#include <cstdint>

#include "ui/main_window/F_TrevantoMain_LayoutValues.h"

namespace orv {
namespace {

TEST(LayoutClamp, StoredRectanglesFitTheScreens) {
    // Two screens side by side: a 1920x1050 one at the origin and a 1280x1024 one from x 1920, so
    // the second spans x 1920 to 3200.
    const std::vector<TLayoutRect> Two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    // The extremes of a 32-bit integer: the largest Y lands at the first screen's bottom, 1050 -
    // 300 = 750, and the smallest X and Y at its top-left corner.
    constexpr std::int64_t Max = INT32_MAX, Min = INT32_MIN;
    const struct {
        const char* Name;
        TLayoutRect Wanted, Got;
    } Cases[] = {
        {"on the first screen: kept", {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"on the second screen: kept", {2000, 50, 400, 300}, {2000, 50, 400, 300}},
        {"the largest Y", {100, Max, 400, 300}, {100, 750, 400, 300}},
        {"the smallest X and Y", {Min, Min, 400, 300}, {0, 0, 400, 300}},
        {"sizes beyond any screen", {10, 10, Max, Max}, {0, 0, MaxLayoutExtent, MaxLayoutExtent}},
        {"wider than its screen: at its left edge", {1800, 10, 1500, 300}, {1920, 10, 1500, 300}},
        {"sizes below the least", {10, 10, -5, 0}, {10, 10, 120, 20}},
        {"mostly on the second screen: moved into it", {3000, 900, 400, 300}, {2800, 724, 400, 300}},
    };
    // The last two arguments are the least width and height, so -5 becomes 120 and 0 becomes 20.
    // The moved case keeps 400x300 inside the second screen: X becomes 3200 - 400 = 2800 and Y
    // 1024 - 300 = 724.
    for (const auto& C : Cases) EXPECT_EQ(ClampToScreens(C.Wanted, Two, 120, 20), C.Got) << C.Name;
    // Without screens nothing is known: the values stay.
    EXPECT_EQ(ClampToScreens({5, 6, 7, 8}, {}, 120, 20), (TLayoutRect{5, 6, 7, 8}));
}

}  // namespace
}  // namespace orv
