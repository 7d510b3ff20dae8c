// Chapter points of an input: where a DVD chapter (cell and program) begins, and
// how far the encode loop has got through them.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/base/U_DateTime.h"

namespace orv {

// The "missing" time: the largest negative 64-bit number.
inline constexpr std::int64_t ChapterTimeMissing = std::numeric_limits<std::int64_t>::min();

// No chapter is created within this many 90 kHz ticks (5 s) after an existing one.
inline constexpr std::int64_t ChapterMinDistance = 450000;
// A chapter is reached this many ticks (0.4 s) before its time.
inline constexpr std::int64_t ChapterLeadTime = 36000;

class TUserChapter {
public:
    std::int64_t Time = 0;                         // 90 kHz ticks from the input's start
    std::int64_t ReachedAt = ChapterTimeMissing;   // output time of the key frame that placed it
    std::int32_t Number = 0;                       // 1-based, set by Renumber
};

// The chapters of one input in ascending order of Time.
class TUserChapterList {
public:
    // The chapter covering Time when there is one; otherwise a new chapter at its sorted place.
    TUserChapter* Add(std::int64_t Time);
    // Offset in days (1.0 a day), taken as a positive number of whole milliseconds.
    TUserChapter* AddDateTime(TDateTime Offset);
    // The first chapter whose 5 s window [Time, Time + 450000) holds the given time.
    TUserChapter* Covering(std::int64_t Time) const;
    // Moves Current to the next chapter when the output time passed 0.4 s before it.
    bool Reached(std::int64_t Time);
    // Numbers 1, 2, 3 ...; every ReachedAt missing; Current the first chapter, reached at 0.
    void Renumber();

    int Count() const { return static_cast<int>(Items_.size()); }
    TUserChapter& GetItem(int Index) { return *Items_.at(static_cast<size_t>(Index)); }
    const TUserChapter& GetItem(int Index) const { return *Items_.at(static_cast<size_t>(Index)); }
    TUserChapter& operator[](int Index) { return GetItem(Index); }
    void Clear();

    TUserChapter* Current() const { return Current_; }

private:
    std::vector<std::unique_ptr<TUserChapter>> Items_;
    TUserChapter* Current_ = nullptr;
};

// Whole milliseconds of a day-fraction offset, as a positive number. The value is
// taken to the nearest microsecond before the sub-millisecond part is cut, so a
// time built from whole milliseconds never loses one to the day fraction's rounding.
std::int64_t OffsetToWholeMilliseconds(TDateTime Offset);

}  // namespace orv
