// The media check's speed rules: the wanted speed value from the settings' text, and the
// media speed it picks.
#include "ui/dialogs/F_CheckMedia_Rules.h"

#include <gtest/gtest.h>

using namespace orv;

TEST(CheckMediaRules, WantedSpeedValueFromTheSpeedText) {
    const std::pair<const char*, int32_t> Cases[] = {
        {"x8", 11160}, {"x2.4", 3348}, {"2,4x", 3348}, {"16", 22320}, {"x10", 13950}, {"", -1},
        {"fastest", -1}, {"x1.2.3", -1}, {".", -1}, {"x0", 0},
    };
    for (const auto& [Text, Value] : Cases) EXPECT_EQ(WantedSpeedValue(Text), Value) << Text;
}

TEST(CheckMediaRules, TheFirstSpeedAtOrBelowTheWantedOneElseTheSlowest) {
    const TEngineLines Speeds = {{"x16", 22320}, {"x12", 16740}, {"x8", 11160}, {"x4", 5580}};
    const std::pair<const char*, int> Cases[] = {
        {"x8", 2}, {"x10", 2}, {"x2", 3}, {"x16", 0}, {"x20", 0}, {"abc", 0}, {"x0", 0},
    };
    for (const auto& [Text, Index] : Cases) EXPECT_EQ(SpeedIndexFor(Speeds, WantedSpeedValue(Text)), Index) << Text;
    EXPECT_EQ(SpeedIndexFor({}, 11160), -1);
}
