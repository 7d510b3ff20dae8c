// The still encoder: one intra-only, closed-GOP picture as a VOB of its own.
#include "engine/dvd/U_Encoder_50.h"

namespace orv {

namespace {

// The still's requested rate; EffectiveBitRate still caps it by MaxBitRate.
constexpr std::int64_t StillBitRate = 9000000;
constexpr std::uint32_t OpaqueBlack = 0xFF000000u;

struct TSwsDeleter {
    void operator()(SwsContext* C) const { AvCodec.sws_freeContext(C); }
};

}  // namespace

// The canvas is resized only when its size differs, and is always cleared to black first. So no
// picture, an empty canvas, an unloaded library, or a scaler failure each leave a black frame.
void TStill_Encoder::DrawPicture(const TBitmap32* Picture, TBitmap32& Canvas, int Width, int Height) {
    if (Canvas.Width() != Width || Canvas.Height() != Height) Canvas.SetSize(Width, Height);
    Canvas.Clear(OpaqueBlack);
    if (!Picture || Picture->Empty() || Canvas.Empty() || !AvCodecLoaded()) return;

    // The picture stretched over the canvas by the bicubic kernel of the scaler.
    std::unique_ptr<SwsContext, TSwsDeleter> Sws(
        AvCodec.sws_getContext(Picture->Width(), Picture->Height(), AV_PIX_FMT_RGB32, Canvas.Width(), Canvas.Height(),
                               AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!Sws) return;
    // One packed plane of 4 bytes per pixel; the strides assume rows without padding.
    const std::uint8_t* Src[4] = {reinterpret_cast<const std::uint8_t*>(Picture->Bits()), nullptr, nullptr, nullptr};
    const int SrcStride[4] = {Picture->Width() * 4, 0, 0, 0};
    std::uint8_t* Dst[4] = {reinterpret_cast<std::uint8_t*>(Canvas.Bits()), nullptr, nullptr, nullptr};
    const int DstStride[4] = {Canvas.Width() * 4, 0, 0, 0};
    // A zero or negative result counts as failure, and the canvas goes back to black.
    if (AvCodec.sws_scale(Sws.get(), Src, SrcStride, 0, Picture->Height(), Dst, DstStride) <= 0) {
        Canvas.Clear(OpaqueBlack);
        return;
    }
    // Blended over black: what shows through a transparent pixel is black.
    std::uint32_t* P = Canvas.Bits();
    const std::size_t N = static_cast<std::size_t>(Canvas.Width()) * static_cast<std::size_t>(Canvas.Height());
    for (std::size_t i = 0; i < N; ++i) {
        const std::uint32_t C = P[i];
        const std::uint32_t A = C >> 24;
        if (A == 255) continue;
        // Scaling by alpha is the blend over black: red 200 at alpha 128 gives 200 × 128 / 255 =
        // 100.
        const std::uint32_t R = ((C >> 16) & 0xFF) * A / 255;
        const std::uint32_t G = ((C >> 8) & 0xFF) * A / 255;
        const std::uint32_t B = (C & 0xFF) * A / 255;
        P[i] = OpaqueBlack | (R << 16) | (G << 8) | B;
    }
}

// Runs a one-frame encoder on the caller's collection: 720-wide canvas sizing, no audio or
// sub-pictures, intra-only with closed GOPs. The draw callback ignores every argument but the
// canvas and its size.
bool TStill_Encoder::Encode(const std::string& FileName, const TBitmap32* Picture, TVobuCollection& Collection,
                            bool Wide, bool Pal, THeldFolderPtr Folder) {
    TFFMpeg_encoder E(Collection.Palette(), &Collection);
    E.OnLog = OnLog;
    // The defaults are reset again, so every setting below must come after this line. It also puts
    // aspect and Wide back to 4:3 until SetAspect runs.
    E.SetDefaults();
    E.CanvasSizing = true;
    E.SetBitRate(StillBitRate);
    E.SetStandard(Pal ? "pal" : "ntsc");
    E.SetAspect(Wide ? TFFMpeg_encoder::Aspect16x9 : TFFMpeg_encoder::Aspect4x3);
    E.AudioDisabled = true;
    E.SetSubpictureStreams(0);
    E.SetFrameCount(1);
    E.SetOutputFile(FileName, VobPartLimit, std::move(Folder));
    E.IntraOnly = true;
    E.ClosedGop = true;
    // The lambda holds the Picture pointer by value, so the picture must outlive E.Encode.
    E.OnDrawFrame = [Picture](TObject*, int, std::uint16_t&, std::uint8_t&, TBitmap32& Canvas, std::int64_t, int W,
                              int H, bool&) { DrawPicture(Picture, Canvas, W, H); };
    // Passes the number of cells already in the collection plus one.
    return E.Encode(static_cast<std::uint16_t>(Collection.Cells.Count() + 1));
}

}  // namespace orv
