// The media check dialog's rules that need no window: the wanted write speed from the
// settings' speed text, which of the media's speeds it picks, and why an image file may not
// take the disc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "components/C_EngineBase.h"

namespace orv {

// x-factor to the engine's speed value.
inline constexpr double SpeedValuePerX = 1395.0;

// Digits kept, "," and "." as the decimal separator, every other character dropped; the
// number times 1395 rounded ("x8" 11160, "x2.4" 3348); -1 when nothing is left or it is
// no number.
int32_t WantedSpeedValue(const std::string& SpeedText);

// With a wanted value above 0, the first speed (fastest first) at or below it, else the
// slowest; otherwise the fastest. -1 for an empty list.
int SpeedIndexFor(const TEngineLines& Speeds, int32_t Wanted);

// Why an image file never takes the disc of a job: it is one of the job's input files (the
// same file, also through another name or a hard link), or it lies inside the DVD folder.
enum class TImageFileClash { None, Input, InDvdFolder };
TImageFileClash ImageFileClash(const std::string& Image, const std::vector<std::string>& Inputs,
                               const std::string& DvdFolder);

}  // namespace orv
