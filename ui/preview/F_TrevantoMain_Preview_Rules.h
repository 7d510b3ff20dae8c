// The preview panel's rules that need no window: where the picture goes in the video
// window, the slider ranges of the menu pages and the source file, the seek target and the
// time shown after a seek.
#pragma once

#include <cstdint>
#include <string>

#include "engine/drawing/U_Bitmap32.h"

namespace orv {

// The largest rectangle of the picture's display aspect centred in an area of AreaW x AreaH
// (bars left and right or above and below). The display aspect is AspectNum:AspectDen when
// both are positive, else PicW:PicH. Empty when the area or the picture is.
TRect32 PreviewFitRect(int AreaW, int AreaH, int PicW, int PicH, int AspectNum, int AspectDen);

// The last menu page number for RootNodes root nodes of the tree (the menu node and the
// titles) and EntriesPerPage entries a page (0 counts as 1).
int MenuLastPage(int RootNodes, int EntriesPerPage);

// A page number within 0 .. PageCount - 1 (0 when there are no pages).
int ClampMenuPage(int Page, int PageCount);

struct TSourceSlider {
    bool Enabled = false;
    int Maximum = 0;
    int Position = 0;
};
// The slider of a source file of Seconds whole seconds: disabled at 0 below 2 seconds,
// else 0 .. Seconds starting in the middle.
TSourceSlider SourceSlider(std::int64_t Seconds);

// The decoding library's codec numbers the seek treats apart.
inline constexpr int CodecMpeg1Video = 1;
inline constexpr int CodecMpeg2Video = 2;
inline constexpr int CodecWmv1 = 18;
inline constexpr int CodecWmv2 = 19;

// The seek target in microseconds of the input's time line (the input's Seek takes
// microseconds for every codec, the old Windows Media ones included).
std::int64_t PreviewSeekTarget(std::int64_t Seconds, std::int64_t StartPosition);
// Whether packets before the first key frame are skipped for this codec.
bool PreviewSeekWaitsForKeyFrame(int CodecId);

// Whether a seek to Target (microseconds, input time line) that went Ahead further back
// and then decoded its first picture at KeyUs must go back further: that picture lies after
// the target's and the input's start is not reached yet.
bool PreviewSeekGoesFurtherBack(std::int64_t KeyUs, std::int64_t Target, std::int64_t HalfFrame, std::int64_t Ahead,
                                std::int64_t StartPosition);
// The next distance to go back: one second, then twice the last.
std::int64_t PreviewSeekNextStep(std::int64_t Ahead);

// Microseconds as "hh:nn:ss.zzz" (negative times count as 0).
std::string PreviewTimeText(std::int64_t Microseconds);

}  // namespace orv
