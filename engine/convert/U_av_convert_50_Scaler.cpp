#include "engine/convert/U_av_convert_50_Scaler.h"

#include <algorithm>

namespace orv {

TPictureScaler::TPictureScaler(int Threads) : Threads_(std::clamp(Threads, 1, 64)) {}

TPictureScaler::~TPictureScaler() { Free(); }

void TPictureScaler::Free() {
    if (Context_) AvCodec.sws_freeContext(Context_);
    Context_ = nullptr;
    Key_ = TKey{};
}

bool TPictureScaler::Prepare(const TKey& Key) {
    if (Context_ && Key == Key_) return true;
    Free();
    SwsContext* C = AvCodec.sws_alloc_context();
    if (!C) return false;
    // The settings of sws_getContext (bicubic, default parameters) and the thread count.
    const bool Set = AvUtil.av_opt_set_int(C, "srcw", Key.SrcW, 0) >= 0 &&
                     AvUtil.av_opt_set_int(C, "srch", Key.SrcH, 0) >= 0 &&
                     AvUtil.av_opt_set_int(C, "src_format", Key.SrcFormat, 0) >= 0 &&
                     AvUtil.av_opt_set_int(C, "dstw", Key.DstW, 0) >= 0 &&
                     AvUtil.av_opt_set_int(C, "dsth", Key.DstH, 0) >= 0 &&
                     AvUtil.av_opt_set_int(C, "dst_format", Key.DstFormat, 0) >= 0 &&
                     AvUtil.av_opt_set_int(C, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
                     AvUtil.av_opt_set_int(C, "threads", Threads_, 0) >= 0;
    if (!Set || AvCodec.sws_init_context(C, nullptr, nullptr) < 0) {
        AvCodec.sws_freeContext(C);
        return false;
    }
    Context_ = C;
    Key_ = Key;
    return true;
}

bool TPictureScaler::Scale(const AVFrame* Source, AVFrame* Target, int Left, int Top, int Width, int Height) {
    if (!Source || !Target || !Target->buf[0] || Width <= 0 || Height <= 0 || Left < 0 || Top < 0 ||
        Left + Width > Target->width || Top + Height > Target->height)
        return false;
    if (!Prepare({Source->width, Source->height, Source->format, Width, Height, Target->format})) return false;
    if (!Region_) Region_ = MakeAvFrame();
    if (!Region_) return false;
    AvUtil.av_frame_unref(Region_.get());
    if (AvUtil.av_frame_ref(Region_.get(), Target) < 0) return false;
    for (int p = 0; p < 3 && Region_->data[p]; ++p) {
        const int Shift = p == 0 ? 0 : 1;
        Region_->data[p] += static_cast<std::ptrdiff_t>(Top >> Shift) * Region_->linesize[p] + (Left >> Shift);
    }
    Region_->width = Width;
    Region_->height = Height;
    const int R = AvCodec.sws_scale_frame(Context_, Region_.get(), Source);
    AvUtil.av_frame_unref(Region_.get());
    return R >= 0;
}

}  // namespace orv
