#include "engine/convert/U_av_convert_50_Rotation.h"

#include <algorithm>
#include <cstdint>

namespace orv {

namespace {

// Square tiles keep both the rows read and the rows written in the cache.
constexpr int Tile = 32;

// One plane of W x H pixels turned into Dst (H x W for a quarter turn).
void RotatePlane(const std::uint8_t* Src, int SrcStride, std::uint8_t* Dst, int DstStride, int W, int H,
                 int Clockwise) {
    if (Clockwise == 180) {
        for (int y = 0; y < H; ++y) {
            const std::uint8_t* From = Src + static_cast<std::ptrdiff_t>(H - 1 - y) * SrcStride;
            std::uint8_t* To = Dst + static_cast<std::ptrdiff_t>(y) * DstStride;
            for (int x = 0; x < W; ++x) To[x] = From[W - 1 - x];
        }
        return;
    }
    // A quarter turn: the turned picture is H wide and W high. Clockwise, its pixel
    // (x, y) is the source's (y, H - 1 - x); anticlockwise, the source's (W - 1 - y, x).
    for (int y0 = 0; y0 < W; y0 += Tile)
        for (int x0 = 0; x0 < H; x0 += Tile) {
            const int y1 = std::min(y0 + Tile, W), x1 = std::min(x0 + Tile, H);
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* To = Dst + static_cast<std::ptrdiff_t>(y) * DstStride;
                if (Clockwise == 90) {
                    for (int x = x0; x < x1; ++x) To[x] = Src[static_cast<std::ptrdiff_t>(H - 1 - x) * SrcStride + y];
                } else {
                    for (int x = x0; x < x1; ++x) To[x] = Src[static_cast<std::ptrdiff_t>(x) * SrcStride + (W - 1 - y)];
                }
            }
        }
}

}  // namespace

bool RotatePicture(const AVFrame* Source, AVFrame* Target, int Clockwise) {
    if (!Source || !Target || (Clockwise != 90 && Clockwise != 180 && Clockwise != 270)) return false;
    const bool Quarter = Clockwise != 180;
    const int W = Source->width, H = Source->height;
    if (W <= 0 || H <= 0 || Source->format != AV_PIX_FMT_YUV420P || Target->format != AV_PIX_FMT_YUV420P ||
        Target->width != (Quarter ? H : W) || Target->height != (Quarter ? W : H))
        return false;
    for (int p = 0; p < 3; ++p) {
        if (!Source->data[p] || !Target->data[p]) return false;
        // Chroma planes hold half of each side, the odd pixel rounded up.
        const int PW = p == 0 ? W : (W + 1) / 2, PH = p == 0 ? H : (H + 1) / 2;
        RotatePlane(Source->data[p], Source->linesize[p], Target->data[p], Target->linesize[p], PW, PH, Clockwise);
    }
    return true;
}

}  // namespace orv
