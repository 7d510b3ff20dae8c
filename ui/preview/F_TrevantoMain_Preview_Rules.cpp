/*
 * Stateless arithmetic for the preview panel: the fitted picture rectangle, menu page numbers, the
 * source slider's range, the seek target and its backing-off steps, and the time text; all times
 * are microseconds.
 */
#include "ui/preview/F_TrevantoMain_Preview_Rules.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace orv {

// Rounds to nearest. Example: area 640x480 with aspect 16:9 gives H = (640*9 + 8)/16 = 360, which
// fits, so the result is Left 0, Top 60, right edge 640, bottom edge 420.
TRect32 PreviewFitRect(int AreaW, int AreaH, int PicW, int PicH, int AspectNum, int AspectDen) {
    if (AreaW <= 0 || AreaH <= 0 || PicW <= 0 || PicH <= 0) return {};
    const bool Given = AspectNum > 0 && AspectDen > 0;
    const std::int64_t Num = Given ? AspectNum : PicW, Den = Given ? AspectDen : PicH;
    // Fit the width first; when the height then overflows, fit the height.
    std::int64_t W = AreaW, H = (static_cast<std::int64_t>(AreaW) * Den + Num / 2) / Num;
    // Example: area 640x400 with aspect 4:3 gives H = 480, too tall, so H = 400 and W = (400*4 +
    // 1)/3 = 533, with Left = 53.
    if (H > AreaH) {
        H = AreaH;
        W = (static_cast<std::int64_t>(AreaH) * Num + Den / 2) / Den;
        if (W > AreaW) W = AreaW;
    }
    // At least one pixel each way, so an extreme aspect in a tiny area still gives a non-empty
    // rectangle.
    if (W < 1) W = 1;
    if (H < 1) H = 1;
    const int Left = static_cast<int>((AreaW - W) / 2), Top = static_cast<int>((AreaH - H) / 2);
    return {Left, Top, Left + static_cast<int>(W), Top + static_cast<int>(H)};
}

// Example: 7 root nodes at 3 per page gives (7 - 1)/3 = 2, so pages 0 to 2; 6 nodes gives 1.
int MenuLastPage(int RootNodes, int EntriesPerPage) {
    if (EntriesPerPage <= 0) EntriesPerPage = 1;
    if (RootNodes < 1) return 0;
    return (RootNodes - 1) / EntriesPerPage;
}

int ClampMenuPage(int Page, int PageCount) {
    if (PageCount <= 0 || Page < 0) return 0;
    // Example: page 5 with 3 pages gives 2.
    return Page >= PageCount ? PageCount - 1 : Page;
}

// Example: 90 seconds gives enabled, maximum 90, position 45; durations above the int range are
// capped.
TSourceSlider SourceSlider(std::int64_t Seconds) {
    if (Seconds < 2) return {};
    const int Max = Seconds > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                : static_cast<int>(Seconds);
    return {true, Max, Max / 2};
}

std::int64_t PreviewSeekTarget(std::int64_t Seconds, std::int64_t StartPosition) {
    // Example: 10 seconds with a start position of 500000 gives 10500000.
    return Seconds * 1000000 + StartPosition;
}

bool PreviewSeekWaitsForKeyFrame(int CodecId) {
    return CodecId == CodecMpeg1Video || CodecId == CodecMpeg2Video || CodecId == CodecWmv2;
}

bool PreviewSeekGoesFurtherBack(std::int64_t KeyUs, std::int64_t Target, std::int64_t HalfFrame, std::int64_t Ahead,
                                std::int64_t StartPosition) {
    if (KeyUs == std::numeric_limits<std::int64_t>::min()) return false;  // no time
    // HalfFrame is taken as at least 1, so the first picture must lie strictly after the target.
    // Example: target 10000000 and half-frame 20000 go back further for a picture at 10040000, but
    // only while Target - Ahead is still after the start.
    return KeyUs >= Target + std::max<std::int64_t>(HalfFrame, 1) && Target - Ahead > StartPosition;
}

std::int64_t PreviewSeekNextStep(std::int64_t Ahead) {
    constexpr std::int64_t OneSecond = 1000000;
    if (Ahead < OneSecond) return OneSecond;
    // Doubles from one second (0 gives 1000000, then 2000000, 4000000) and stops at the largest
    // int64 instead of overflowing.
    return Ahead > std::numeric_limits<std::int64_t>::max() / 2 ? std::numeric_limits<std::int64_t>::max() : Ahead * 2;
}

std::string PreviewTimeText(std::int64_t Microseconds) {
    if (Microseconds < 0) Microseconds = 0;
    const std::int64_t Ms = Microseconds / 1000;
    char Text[48];
    // Example: 3723456789 microseconds gives "01:02:03.456"; hours above 99 widen their field.
    std::snprintf(Text, sizeof Text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(Ms / 3600000),
                  static_cast<long long>(Ms / 60000 % 60), static_cast<long long>(Ms / 1000 % 60),
                  static_cast<long long>(Ms % 1000));
    return Text;
}

}  // namespace orv
