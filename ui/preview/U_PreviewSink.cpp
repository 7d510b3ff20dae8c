/*
 * Holds the build state and one picture under a single mutex. InitPreview and Rebuild record the
 * format and call BuildLocked, which sets the built size (negative height when flipped) and drops
 * the picture on a size change; SetVisible and SetPaused recompute whether the sink runs. Pushes
 * either copy a bitmap or scale a decoded frame to the built size, store the rows top row first
 * through StoreRowsLocked and notify the listener only while running. A session lock or
 * unavailability refuses builds; an unlock with a rebuild pending builds again from the last
 * format.
 */
#include "ui/preview/U_PreviewSink.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/ffmpeg/U_AVCODEC_50.h"

namespace orv {

TPreviewSink::TPreviewSink() = default;

TPreviewSink::~TPreviewSink() {
    // The scaler is only created while the library is loaded, and freeing it needs the library's
    // function.
    if (Scaler_ && AvCodecLoaded()) AvCodec.sws_freeContext(Scaler_);
}

void TPreviewSink::SetListener(TListener Listener) {
    std::lock_guard<std::mutex> L(Lock_);
    Listener_ = std::move(Listener);
}

void TPreviewSink::NotifyLocked(TPreviewNotice N) {
    if (Listener_) Listener_(N);
}

bool TPreviewSink::InitPreview(const TPreviewFormat& Format, bool Announce) {
    std::lock_guard<std::mutex> L(Lock_);
    // Kept even when the build is refused, so a later unlock or Rebuild uses it.
    Last_ = Format;
    Pending_ = true;
    return BuildLocked(Announce);
}

bool TPreviewSink::Rebuild() {
    std::lock_guard<std::mutex> L(Lock_);
    Pending_ = true;
    return BuildLocked(false);
}

bool TPreviewSink::BuildLocked(bool Announce) {
    // Pending_ stays set here, so SetSessionLocked(false) builds later.
    if (Locked_ || Unavailable_) return false;
    // A size the pictures cannot have builds nothing (and drops what was shown).
    Built_ = Last_.Width > 0 && Last_.Height > 0 && Last_.Width <= 8192 && Last_.Height <= 8192;
    // Example: a flipped 576-row format gives H = -576.
    const int W = Built_ ? Last_.Width : 0, H = Built_ ? (Flip_ ? -Last_.Height : Last_.Height) : 0;
    // The same size again (a rebuild after an unlock, a reactivation) keeps the picture shown.
    if (W != Width_ || H != Height_ || !Built_) Picture_ = TPreviewPicture{};
    // The aspect is updated even when the picture is kept, so the next paint uses the new aspect.
    Picture_.AspectNum = Last_.AspectNum;
    Picture_.AspectDen = Last_.AspectDen;
    Width_ = W;
    Height_ = H;
    UpdateRunningLocked();
    if (Announce) NotifyLocked(TPreviewNotice::Format);
    // Sent even when not running, so the widget repaints, possibly to black after a dropped
    // picture.
    NotifyLocked(TPreviewNotice::Picture);
    return Built_;
}

void TPreviewSink::RemovePreviewFilter() {
    std::lock_guard<std::mutex> L(Lock_);
    // A later unlock then has nothing to rebuild.
    Pending_ = false;
    Built_ = false;
    Width_ = Height_ = 0;
    Picture_ = TPreviewPicture{};
    UpdateRunningLocked();
    NotifyLocked(TPreviewNotice::Picture);
}

void TPreviewSink::SetFlip(bool Flip) {
    std::lock_guard<std::mutex> L(Lock_);
    // Takes effect at the next build only; the current size keeps its sign.
    Flip_ = Flip;
}

void TPreviewSink::SetUnavailable(bool Unavailable) {
    std::lock_guard<std::mutex> L(Lock_);
    // The current build and picture stay; the flag is checked by later builds and pushes.
    Unavailable_ = Unavailable;
}

void TPreviewSink::SetSessionLocked(bool Locked) {
    std::lock_guard<std::mutex> L(Lock_);
    // A repeated unlock returns here and does not rebuild twice.
    if (Locked == Locked_) return;
    Locked_ = Locked;
    if (!Locked && Pending_) BuildLocked(false);
}

void TPreviewSink::SetVisible(bool Visible) {
    std::lock_guard<std::mutex> L(Lock_);
    Visible_ = Visible;
    UpdateRunningLocked();
}

void TPreviewSink::SetPaused(bool Paused) {
    std::lock_guard<std::mutex> L(Lock_);
    Paused_ = Paused;
    UpdateRunningLocked();
}

void TPreviewSink::UpdateRunningLocked() {
    const bool Was = Running_;
    // Running needs a build, a shown panel and no pause.
    Running_ = Built_ && Visible_ && !Paused_;
    // What was stored while stopped is painted once the sink runs again.
    if (Running_ && !Was) NotifyLocked(TPreviewNotice::Picture);
}

bool TPreviewSink::StoreRowsLocked(const std::uint8_t* First, std::ptrdiff_t Step) {
    const int W = Width_, H = Height_ < 0 ? -Height_ : Height_;
    Picture_.Width = W;
    Picture_.Height = H;
    Picture_.AspectNum = Last_.AspectNum;
    Picture_.AspectDen = Last_.AspectDen;
    Picture_.Pixels.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    const std::size_t RowBytes = static_cast<std::size_t>(W) * 4;
    for (int Y = 0; Y < H; ++Y) {
        // Bottom-up rows: the first row handed over is the bottom one.
        const int Target = Height_ < 0 ? H - 1 - Y : Y;
        std::memcpy(Picture_.Pixels.data() + static_cast<std::size_t>(Target) * static_cast<std::size_t>(W),
                    First + Step * Y, RowBytes);
    }
    // Serial_ is never reset, so a stored picture never repeats an earlier serial even after a
    // tear-down.
    Picture_.Serial = ++Serial_;
    return true;
}

bool TPreviewSink::PushBitmapLocked(const TColor32* FirstPixel) {
    if (!Built_ || Locked_ || Unavailable_ || !FirstPixel) return false;
    StoreRowsLocked(reinterpret_cast<const std::uint8_t*>(FirstPixel), static_cast<std::ptrdiff_t>(Width_) * 4);
    if (Running_) NotifyLocked(TPreviewNotice::Picture);
    return true;
}

bool TPreviewSink::PushBitmap(const TBitmap32& Bitmap) {
    // Checked and stored under one hold of the lock: a bitmap of another size than the
    // built one (the worker may change it at any time) would be read past its end.
    std::lock_guard<std::mutex> L(Lock_);
    // Compared with the built height's absolute value, so a flipped build takes a bitmap of
    // positive height.
    if (Bitmap.Width() != Width_ || Bitmap.Height() != (Height_ < 0 ? -Height_ : Height_)) return false;
    return PushBitmapLocked(Bitmap.Bits());
}

bool TPreviewSink::PushPicture(const AVFrame* Picture) {
    std::lock_guard<std::mutex> L(Lock_);
    if (!Built_ || Unavailable_ || !Picture || Picture->width <= 0 || Picture->height <= 0) return false;
    if (!ConvertLocked(Picture)) return false;
    if (Running_) NotifyLocked(TPreviewNotice::Picture);
    return true;
}

bool TPreviewSink::ConvertLocked(const AVFrame* Picture) {
    const int W = Width_, H = Height_ < 0 ? -Height_ : Height_;
    std::vector<TColor32> Rows(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    bool Done = false;
    if (AvCodecLoaded()) {
        // Source size and format come from each frame, so frames of any size are scaled to the
        // built size; the cached context is reused while these stay the same.
        Scaler_ = AvCodec.sws_getCachedContext(Scaler_, Picture->width, Picture->height,
                                               static_cast<AVPixelFormat>(Picture->format), W, H, AV_PIX_FMT_RGB32,
                                               SWS_BILINEAR, nullptr, nullptr, nullptr);
        // On failure nothing is stored and the previous picture stays.
        if (!Scaler_) return false;
        std::uint8_t* Dst[4] = {reinterpret_cast<std::uint8_t*>(Rows.data()), nullptr, nullptr, nullptr};
        int DstStride[4] = {W * 4, 0, 0, 0};
        // sws_scale returns the rows written; any count other than H means the output is
        // incomplete.
        if (AvCodec.sws_scale(Scaler_, Picture->data, Picture->linesize, 0, Picture->height, Dst, DstStride) != H)
            return false;
        // Sets the alpha byte, so every stored word is 0xFFRRGGBB, as the fallback converter
        // produces.
        for (TColor32& P : Rows) P |= 0xFF000000u;
        Done = true;
    } else {
        // The fallback when the scaling library is not loaded.
        Done = ConvertYuv420(*Picture, W, H, Rows.data());
    }
    if (!Done) return false;
    // The rows as they came (the flip of a bottom-up size is applied while storing).
    return StoreRowsLocked(reinterpret_cast<const std::uint8_t*>(Rows.data()), static_cast<std::ptrdiff_t>(W) * 4);
}

void TPreviewSink::WithPicture(const std::function<void(const TPreviewPicture&)>& Paint) const {
    std::lock_guard<std::mutex> L(Lock_);
    // Lock_ is held while Paint runs, so Paint must not call any member of the sink.
    Paint(Picture_);
}

TPreviewPicture TPreviewSink::CopyPicture() const {
    std::lock_guard<std::mutex> L(Lock_);
    // The copy is taken under the lock and is unaffected by later pushes.
    return Picture_;
}

TPreviewFormat TPreviewSink::LastFormat() const {
    std::lock_guard<std::mutex> L(Lock_);
    return Last_;
}

int TPreviewSink::BuiltWidth() const {
    std::lock_guard<std::mutex> L(Lock_);
    return Width_;
}

int TPreviewSink::BuiltHeight() const {
    std::lock_guard<std::mutex> L(Lock_);
    // Negative when the built rows are bottom-up.
    return Height_;
}

bool TPreviewSink::Built() const {
    std::lock_guard<std::mutex> L(Lock_);
    return Built_;
}

bool TPreviewSink::Running() const {
    std::lock_guard<std::mutex> L(Lock_);
    return Running_;
}

bool TPreviewSink::RebuildPending() const {
    std::lock_guard<std::mutex> L(Lock_);
    return Pending_;
}

bool TPreviewSink::SessionLocked() const {
    std::lock_guard<std::mutex> L(Lock_);
    return Locked_;
}

bool TPreviewSink::Unavailable() const {
    std::lock_guard<std::mutex> L(Lock_);
    return Unavailable_;
}

}  // namespace orv
