/*
 * Converts between minute:second text and seconds. Parsing splits the text at the first colon and
 * reads each side as a trimmed 32-bit decimal, with 0 on failure. Formatting rounds to the
 * millisecond and prints total minutes and seconds.
 */
#include "ui/widgets/U_MinSecText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/project/U_PublishedProperties.h"
#include "engine/base/Various_utils.h"

namespace orv {

namespace {

std::int64_t DecimalOrZero(std::string_view Text) {
    const std::string Trimmed = TrimBlanks(std::string(Text));
    return ParseInt32(Trimmed).value_or(0);
}

}  // namespace

std::int64_t MinSecTextToSeconds(std::string_view Text) {
    const size_t Colon = Text.find(':');
    // A bare number is read as minutes: "5" gives 300.
    if (Colon == std::string_view::npos) return DecimalOrZero(Text) * 60;
    return DecimalOrZero(Text.substr(0, Colon)) * 60 + DecimalOrZero(Text.substr(Colon + 1));
}

std::string SecondsToMinSecText(double Seconds) {
    if (!std::isfinite(Seconds)) Seconds = 0;
    const double Ms = std::round(std::fabs(Seconds) * 1000.0);
    // Values are capped at 9.2e18 so they stay within long long. For example, 89.9996 rounds to
    // 90000 ms, which is 90 s and shows as "01:30".
    const auto Whole = static_cast<long long>(std::min(Ms, 9.2e18) / 1000.0);
    char Buf[48];
    // "%.2lld" pads to at least two digits. The sign appears only for a nonzero whole value, so
    // -0.2 shows as "00:00".
    std::snprintf(Buf, sizeof Buf, "%s%.2lld:%.2lld", (Seconds < 0 && Whole > 0) ? "-" : "", Whole / 60, Whole % 60);
    return Buf;
}

}  // namespace orv
