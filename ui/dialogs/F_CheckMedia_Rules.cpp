#include "ui/dialogs/F_CheckMedia_Rules.h"

#include <charconv>

#include "engine/base/U_Round.h"

namespace orv {

int32_t WantedSpeedValue(const std::string& SpeedText) {
    std::string Number;
    for (char C : SpeedText) {
        if (C >= '0' && C <= '9')
            Number += C;
        else if (C == ',' || C == '.')
            Number += '.';
    }
    if (Number.empty()) return -1;
    double Value = 0;
    const auto [End, Error] = std::from_chars(Number.data(), Number.data() + Number.size(), Value);
    if (Error != std::errc() || End != Number.data() + Number.size()) return -1;
    const std::int64_t Rounded = RoundHalfEven(Value * SpeedValuePerX);
    if (Rounded > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(Rounded);
}

int SpeedIndexFor(const TEngineLines& Speeds, int32_t Wanted) {
    if (Speeds.empty()) return -1;
    if (Wanted <= 0) return 0;
    for (size_t I = 0; I < Speeds.size(); ++I)
        if (Speeds[I].Object <= Wanted) return static_cast<int>(I);
    return static_cast<int>(Speeds.size()) - 1;
}

}  // namespace orv
