// The numbers a project file brings are brought into the ranges the program itself makes:
// a hand-edited or damaged file must not overflow the arithmetic that uses them or turn a
// short clip into an endless title. Every value changed is reported through Warn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/project/U_VTHelper.h"

namespace orv {

// Times of a title (its duration, first time stamps): at most 100 hours, in microseconds.
inline constexpr std::int64_t MaxProjectTimeUs = 100LL * 3600 * 1000000;
// A stream's delay as the tree's editor sets it: its start within +-30 s.
inline constexpr std::int64_t MaxProjectStreamDelayUs = 30LL * 1000000;
// An external subtitle stream's delay.
inline constexpr std::int64_t MaxProjectSubtitleDelayUs = 90LL * 1000000;
// Frame rates a title may carry (frames per second).
inline constexpr double MaxProjectFrameRate = 1000.0;
// Font heights of the menu (pixels, either sign).
inline constexpr int MaxProjectFontPixels = 300;

// Warn gets one line per value changed (English; the caller logs it).
void ClampProjectValues(TVideo_segments_collection& Project, TMenuStorage& Menu,
                        const std::function<void(const std::string&)>& Warn);

}  // namespace orv
