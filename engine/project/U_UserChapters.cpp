/*
 * Keeps one input's chapters sorted by Time in 90 kHz ticks. Add refuses to start a chapter inside
 * the 5 s window after an existing one and returns that chapter instead. AddDateTime turns a
 * day-fraction offset into ticks before calling Add. Renumber must run after the list changes,
 * because it sets Number and makes the first chapter Current. Reached then moves Current forward
 * by at most one chapter per call as the output time nears the next chapter.
 */
#include "engine/project/U_UserChapters.h"

#include <algorithm>
#include <cmath>


namespace orv {

namespace {

// Time lies in [Start, Start + Width) without overflowing for any 64-bit values.
bool InWindow(std::int64_t Start, std::int64_t Time, std::int64_t Width) {
    // With Start <= Time, the unsigned difference is the exact distance even across the sign
    // boundary. For Start = -2^63 and Time = 2^63-1 it is 2^64-1, which is not inside the window.
    return Start <= Time &&
           static_cast<std::uint64_t>(Time) - static_cast<std::uint64_t>(Start) <
               static_cast<std::uint64_t>(Width);
}

}  // namespace

TUserChapter* TUserChapterList::Add(std::int64_t Time) {
    // The window looks only forward. With a chapter at 900000, Add(1200000) returns that chapter,
    // because 300000 < 450000. Add(600000) still creates a new one.
    if (TUserChapter* c = Covering(Time)) return c;
    // Because of the Covering check, no existing chapter has exactly this Time, so the insertion
    // point is unambiguous.
    auto pos = std::lower_bound(Items_.begin(), Items_.end(), Time,
                                [](const std::unique_ptr<TUserChapter>& c, std::int64_t t) { return c->Time < t; });
    auto chapter = std::make_unique<TUserChapter>();
    chapter->Time = Time;
    TUserChapter* result = chapter.get();
    Items_.insert(pos, std::move(chapter));
    return result;
}

std::int64_t OffsetToWholeMilliseconds(TDateTime Offset) {
    constexpr double UsPerDay = MSecsPerDay * 1000.0;
    // The ceiling leaves room for AddDateTime's multiplication by 90 without overflowing 64 bits.
    constexpr std::int64_t MaxMs = std::numeric_limits<std::int64_t>::max() / 90;
    // Nearest microsecond (halves to even), then whole milliseconds toward zero.
    double ms = std::floor(std::nearbyint(std::fabs(Offset) * UsPerDay) / 1000.0);
    // An infinite or too-large offset yields MaxMs.
    if (!(ms < static_cast<double>(MaxMs))) return MaxMs;  // also NaN
    return static_cast<std::int64_t>(ms);
}

TUserChapter* TUserChapterList::AddDateTime(TDateTime Offset) {
    // One millisecond is 90 ticks, so 2 ms becomes Add(180).
    return Add(OffsetToWholeMilliseconds(Offset) * 90);
}

TUserChapter* TUserChapterList::Covering(std::int64_t Time) const {
    // Scans in ascending order, so the earliest chapter whose window holds Time is returned.
    for (const auto& c : Items_)
        if (InWindow(c->Time, Time, ChapterMinDistance)) return c.get();
    return nullptr;
}

bool TUserChapterList::Reached(std::int64_t Time) {
    // Current_ is null before the first Renumber and after Clear.
    if (!Current_) return false;
    auto it = std::find_if(Items_.begin(), Items_.end(),
                           [this](const std::unique_ptr<TUserChapter>& c) { return c.get() == Current_; });
    // On the last chapter, Current stays put and the call reports false.
    if (it == Items_.end() || std::next(it) == Items_.end()) return false;
    TUserChapter* next = std::next(it)->get();
    // Time > Next.Time - 36000, without overflow.
    if (static_cast<__int128>(Time) > static_cast<__int128>(next->Time) - ChapterLeadTime) {
        Current_ = next;
        return true;
    }
    return false;
}

void TUserChapterList::Renumber() {
    std::int32_t n = 0;
    for (auto& c : Items_) {
        c->Number = ++n;
        c->ReachedAt = ChapterTimeMissing;
    }
    // An empty list leaves no Current, so Reached returns false until chapters are added and
    // Renumber runs again.
    Current_ = Items_.empty() ? nullptr : Items_.front().get();
    if (Current_) Current_->ReachedAt = 0;
}

void TUserChapterList::Clear() {
    // Current_ points into Items_, so it is dropped before the chapters it points to are freed.
    Current_ = nullptr;
    Items_.clear();
}

}  // namespace orv
