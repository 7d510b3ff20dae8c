/*
 * Scales a decoded picture into a rectangle of a target picture with libswscale, either as a whole
 * frame or field by field. Scale checks the rectangle and picks the mode. Pass builds strided
 * views of the source field and the target region and runs one conversion. Prepare caches contexts
 * keyed by sizes, formats and chroma positions, so pictures of the same kind reuse them. The work
 * frames Field_ and Region_ live across calls and are unreferenced after each conversion.
 */
#include "engine/convert/U_av_convert_50_Scaler.h"

#include <algorithm>

namespace orv {

namespace {

// Vertical chroma positions of the two fields of 4:2:0 (the frame's rows of chroma sit
// between its luma rows; a field's sit a quarter row nearer to its own lines).
constexpr int TopFieldChromaV = 64;
constexpr int BottomFieldChromaV = 192;
// A key holding this value leaves the chroma position option unset, so the library's own default
// applies.
constexpr int LibraryChromaV = -513;

// Only pictures with vertically halved chroma, at least three components and no RGB get field
// chroma positions.
bool IsFourTwoZero(int Format) {
    const AVPixFmtDescriptor* D = AvUtil.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(Format));
    return D && D->log2_chroma_h == 1 && D->nb_components >= 3 && !(D->flags & AV_PIX_FMT_FLAG_RGB);
}

}  // namespace

// The scaler's thread count is clamped to 1..64 before it reaches the context options.
TPictureScaler::TPictureScaler(int Threads) : Threads_(std::clamp(Threads, 1, 64)) {}

TPictureScaler::~TPictureScaler() { Free(); }

void TPictureScaler::Free() {
    for (TContext& C : Contexts_) {
        if (C.Context) AvCodec.sws_freeContext(C.Context);
        C = TContext{};
    }
}

// A context is reused only when every key field matches, chroma positions included.
SwsContext* TPictureScaler::Prepare(const TKey& Key) {
    for (const TContext& C : Contexts_)
        if (C.Context && C.Key == Key) return C.Context;
    // A free place, else the first one's (a picture by fields takes two at most, a
    // source's change of size or kind starts over).
    TContext* Slot = &Contexts_[0];
    for (TContext& C : Contexts_)
        if (!C.Context) {
            Slot = &C;
            break;
        }
    // When no place is free, the first context is freed and replaced.
    if (Slot->Context) AvCodec.sws_freeContext(Slot->Context);
    *Slot = TContext{};
    SwsContext* C = AvCodec.sws_alloc_context();
    if (!C) return nullptr;
    // The settings of sws_getContext (bicubic, default parameters) and the thread count.
    bool Set = AvUtil.av_opt_set_int(C, "srcw", Key.SrcW, 0) >= 0 &&
               AvUtil.av_opt_set_int(C, "srch", Key.SrcH, 0) >= 0 &&
               AvUtil.av_opt_set_int(C, "src_format", Key.SrcFormat, 0) >= 0 &&
               AvUtil.av_opt_set_int(C, "dstw", Key.DstW, 0) >= 0 &&
               AvUtil.av_opt_set_int(C, "dsth", Key.DstH, 0) >= 0 &&
               AvUtil.av_opt_set_int(C, "dst_format", Key.DstFormat, 0) >= 0 &&
               AvUtil.av_opt_set_int(C, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
               AvUtil.av_opt_set_int(C, "threads", Threads_, 0) >= 0;
    if (Set && Key.SrcChromaV != LibraryChromaV) Set = AvUtil.av_opt_set_int(C, "src_v_chr_pos", Key.SrcChromaV, 0) >= 0;
    if (Set && Key.DstChromaV != LibraryChromaV) Set = AvUtil.av_opt_set_int(C, "dst_v_chr_pos", Key.DstChromaV, 0) >= 0;
    // On failure the context is freed and the slot stays empty, so the next call tries again.
    if (!Set || AvCodec.sws_init_context(C, nullptr, nullptr) < 0) {
        AvCodec.sws_freeContext(C);
        return nullptr;
    }
    Slot->Context = C;
    Slot->Key = Key;
    return C;
}

bool TPictureScaler::FieldsFit(const AVFrame* Source, int Top, int Height) {
    if (!Source) return false;
    const AVPixFmtDescriptor* D = AvUtil.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(Source->format));
    if (!D || (D->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL))) return false;
    // Every plane's rows alternate between the fields: its rows split evenly into two.
    const int Unit = 2 << D->log2_chroma_h;
    return Source->height >= Unit && Source->height % Unit == 0 && Top % 4 == 0 && Height >= 4 && Height % 4 == 0;
}

bool TPictureScaler::Pass(const AVFrame* Source, AVFrame* Target, int Left, int Top, int Width, int Height,
                          int SrcFirst, int DstFirst, int SrcStep, int DstStep) {
    // A field pass halves the height on the side it steps over, such as 576 source rows becoming
    // 288.
    TKey Key{Source->width, Source->height / SrcStep, Source->format, Width, Height / DstStep, Target->format};
    if (SrcStep == 2 && IsFourTwoZero(Source->format)) Key.SrcChromaV = SrcFirst ? BottomFieldChromaV : TopFieldChromaV;
    if (DstStep == 2 && IsFourTwoZero(Target->format)) Key.DstChromaV = DstFirst ? BottomFieldChromaV : TopFieldChromaV;
    SwsContext* Context = Prepare(Key);
    if (!Context) return false;

    // The source's field: its rows from SrcFirst on, every SrcStep-th, in every plane.
    const AVFrame* From = Source;
    if (SrcStep != 1) {
        if (!Field_) Field_ = MakeAvFrame();
        if (!Field_) return false;
        AvUtil.av_frame_unref(Field_.get());
        if (AvUtil.av_frame_ref(Field_.get(), Source) < 0) return false;
        // Moving each plane pointer by SrcFirst rows and multiplying its stride by SrcStep makes a
        // view of every SrcStep-th row.
        for (int p = 0; p < AV_NUM_DATA_POINTERS && Field_->data[p]; ++p) {
            Field_->data[p] += static_cast<std::ptrdiff_t>(SrcFirst) * Field_->linesize[p];
            Field_->linesize[p] *= SrcStep;
        }
        Field_->height = Key.SrcH;
        From = Field_.get();
    }

    if (!Region_) Region_ = MakeAvFrame();
    if (!Region_) return false;
    AvUtil.av_frame_unref(Region_.get());
    if (AvUtil.av_frame_ref(Region_.get(), Target) < 0) return false;
    // The offsets assume three planes with chroma halved both ways. Top 72 and Left 16 start luma
    // at row 72, column 16, and chroma at row 36, column 8, with DstFirst adding one row in each
    // plane.
    for (int p = 0; p < 3 && Region_->data[p]; ++p) {
        const int Shift = p == 0 ? 0 : 1;
        Region_->data[p] += static_cast<std::ptrdiff_t>((Top >> Shift) + DstFirst) * Region_->linesize[p] + (Left >> Shift);
        Region_->linesize[p] *= DstStep;
    }
    Region_->width = Width;
    Region_->height = Key.DstH;
    const int R = AvCodec.sws_scale_frame(Context, Region_.get(), From);
    // Both views are unreferenced so that no reference to the caller's buffers is held between
    // calls.
    AvUtil.av_frame_unref(Region_.get());
    if (Field_) AvUtil.av_frame_unref(Field_.get());
    return R >= 0;
}

bool TPictureScaler::Scale(const AVFrame* Source, AVFrame* Target, int Left, int Top, int Width, int Height,
                           TFieldScaling Lines) {
    // The target must own its buffers, and the rectangle must lie inside it.
    if (!Source || !Target || !Target->buf[0] || Width <= 0 || Height <= 0 || Left < 0 || Top < 0 ||
        Left + Width > Target->width || Top + Height > Target->height)
        return false;
    // A picture whose rows do not split evenly into fields is scaled as a whole frame.
    if (Lines != TFieldScaling::Frame && !FieldsFit(Source, Top, Height)) Lines = TFieldScaling::Frame;
    switch (Lines) {
        case TFieldScaling::Fields:
            // Top rows go to top rows and bottom rows to bottom rows, so the two fields of
            // interlaced video are never blended.
            return Pass(Source, Target, Left, Top, Width, Height, 0, 0, 2, 2) &&
                   Pass(Source, Target, Left, Top, Width, Height, 1, 1, 2, 2);
        case TFieldScaling::TopField:
            // A single field is stretched over the whole target height (DstStep 1); BottomField
            // differs only in starting at source row 1.
            return Pass(Source, Target, Left, Top, Width, Height, 0, 0, 2, 1);
        case TFieldScaling::BottomField:
            return Pass(Source, Target, Left, Top, Width, Height, 1, 0, 2, 1);
        case TFieldScaling::Frame:
            break;
    }
    return Pass(Source, Target, Left, Top, Width, Height, 0, 0, 1, 1);
}

}  // namespace orv
