// The preview's picture sink: what the panel and the conversion worker push pictures into,
// and what the drawing widget paints from. It stands where a push-source filter and its
// graph would: a format (size, bottom-up rows, frame rate, display aspect), a built/torn
// down state, a running state (shown panel, no pause), and the last picture as 0xAARRGGBB
// rows, top row first.
//
// Threads: every member runs under one lock, so the worker may push and set formats while
// the main thread tears down, rebuilds, hides or paints. Nothing here is ever freed while a
// push runs: the sink is shared (std::shared_ptr) by the panel and the conversion feed, and
// a format change or tear-down only changes fields under the lock. The listener is called
// under the lock; it must only post (never call back into the sink), and once
// SetListener(nullptr) has returned it is never called again.
//
// Qt-free, so its rules are tested without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/drawing/U_Bitmap32.h"

struct AVFrame;
struct SwsContext;

namespace orv {

// The format of the last InitPreview (also kept while no graph is built).
struct TPreviewFormat {
    int Width = 0, Height = 0;  // Height as given (not negated)
    int AspectNum = 0, AspectDen = 0;
    int FrameRate = 0;
    bool operator==(const TPreviewFormat&) const = default;
};

// The picture as the widget paints it: Width x Height words, rows contiguous, top row first.
struct TPreviewPicture {
    int Width = 0, Height = 0;
    // Display aspect (0/0: the picture's own).
    int AspectNum = 0, AspectDen = 0;
    std::vector<TColor32> Pixels;
    // Counts pictures stored; 0 while none is.
    std::uint64_t Serial = 0;
    bool Empty() const { return Pixels.empty(); }
};

enum class TPreviewNotice {
    Picture,  // a new picture to paint
    Format,   // a conversion's format was built (the panel resizes its floating size)
};

class TPreviewSink {
public:
    using TListener = std::function<void(TPreviewNotice)>;

    TPreviewSink();
    ~TPreviewSink();
    TPreviewSink(const TPreviewSink&) = delete;
    TPreviewSink& operator=(const TPreviewSink&) = delete;

    // Called under the lock after a picture was stored while running, or a format set.
    void SetListener(TListener Listener);

    // ---- the graph ----
    // Keeps the format as the last one and marks a rebuild pending; unless the session is
    // locked or the preview is unavailable, (re)builds: the size is set (bottom-up rows when
    // Flip), a picture of another size is dropped, and the sink runs when it is visible and
    // not paused. Announce: the listener hears of the format (a conversion's format, which
    // sizes the floating panel). False when postponed or refused.
    bool InitPreview(const TPreviewFormat& Format, bool Announce = false);
    // The same with the last format (the reactivation and the unlock rebuild).
    bool Rebuild();
    // Tears down: no rebuild pending, nothing built, no picture.
    void RemovePreviewFilter();
    // Bottom-up rows: the size handed over has a negative height.
    void SetFlip(bool Flip);
    // Unavailable: every build and push is refused from then on.
    void SetUnavailable(bool Unavailable);
    // A change is stored; an unlock with a rebuild pending builds again with the last format.
    void SetSessionLocked(bool Locked);
    void SetVisible(bool Visible);
    void SetPaused(bool Paused);

    // ---- pushes (any thread) ----
    // A bitmap of the built size (its rows top row first, or bottom-up for a negative
    // height). Refused (false) when nothing is built, the session is locked or the size is
    // not the built one.
    bool PushBitmap(const TBitmap32& Bitmap);
    // A decoded picture of the decoding library (planar YUV 4:2:0 or whatever the scaler
    // takes), scaled to the built size. Refused when nothing is built or it cannot be
    // converted.
    bool PushPicture(const AVFrame* Picture);

    // ---- reading ----
    // Runs Paint with the picture under the lock (the widget wraps the pixels without copying).
    void WithPicture(const std::function<void(const TPreviewPicture&)>& Paint) const;
    TPreviewPicture CopyPicture() const;
    TPreviewFormat LastFormat() const;
    // The size handed to the graph: width and height, the height negative for bottom-up rows.
    int BuiltWidth() const;
    int BuiltHeight() const;
    bool Built() const;
    bool Running() const;
    bool RebuildPending() const;
    bool SessionLocked() const;
    bool Unavailable() const;

private:
    bool BuildLocked(bool Announce);
    void UpdateRunningLocked();
    void NotifyLocked(TPreviewNotice N);
    bool PushBitmapLocked(const TColor32* FirstPixel);
    bool StoreRowsLocked(const std::uint8_t* First, std::ptrdiff_t Step);
    bool ConvertLocked(const AVFrame* Picture);

    mutable std::mutex Lock_;
    TListener Listener_;
    TPreviewFormat Last_;
    bool Pending_ = false;
    bool Built_ = false;
    bool Flip_ = false;
    bool Locked_ = false;
    bool Unavailable_ = false;
    bool Visible_ = false;
    bool Paused_ = false;
    bool Running_ = false;
    int Width_ = 0, Height_ = 0;  // built size; Height_ negative for bottom-up rows
    TPreviewPicture Picture_;
    std::uint64_t Serial_ = 0;
    SwsContext* Scaler_ = nullptr;
};

// Converts planar YUV 4:2:0 (BT.601, limited range; full range for the JPEG variant) to
// 0xFFRRGGBB words of Width x Height, the source scaled by nearest pixel. The converter used
// when the scaling library is not loaded. False for another pixel format.
bool ConvertYuv420(const AVFrame& Picture, int Width, int Height, TColor32* Target);

}  // namespace orv
