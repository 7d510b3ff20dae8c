/*
 * Computes the time the add-chapter dialog proposes and tests whether a chapter time falls inside
 * its title.
 */
#include "ui/project_tree/U_ProjectTreeChapters.h"

#include <algorithm>

namespace orv {

std::int64_t ProposedChapterSeconds(std::int64_t LastMs, std::int64_t IntervalMs, std::int64_t TitleMs) {
    const std::int64_t From = std::max<std::int64_t>(LastMs, 0);
    std::int64_t Ms = From + std::max<std::int64_t>(IntervalMs, 0);
    // For example, last 60000, interval 300000, title 200000: 360000 is past the end, so the
    // proposal becomes 60000 + 70000, which is 130 s.
    if (TitleMs > 0 && !ChapterInsideTitle(Ms, TitleMs)) Ms = From + (TitleMs - From) / 2;
    return std::max<std::int64_t>(Ms / 1000, 0);
}

bool ChapterInsideTitle(std::int64_t Ms, std::int64_t TitleMs) { return TitleMs <= 0 || Ms < TitleMs; }

}  // namespace orv
