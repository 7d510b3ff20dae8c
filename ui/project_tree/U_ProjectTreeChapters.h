// Where a chapter added by hand may go: the time the add-chapter dialog proposes and whether
// a chosen time lies inside the title.
#pragma once

#include <cstdint>

namespace orv {

// The proposal in whole seconds: the chapter interval after the last chapter (LastMs < 0:
// none, from the start); when that is not inside the title, halfway between the last chapter
// (or the start) and the title's end. A title of unknown length (TitleMs <= 0) takes the
// interval rule alone.
std::int64_t ProposedChapterSeconds(std::int64_t LastMs, std::int64_t IntervalMs, std::int64_t TitleMs);

// A chapter at Ms starts inside a title of TitleMs: before its end (any time when the
// length is unknown).
bool ChapterInsideTitle(std::int64_t Ms, std::int64_t TitleMs);

}  // namespace orv
