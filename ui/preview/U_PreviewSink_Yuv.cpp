// The small YUV 4:2:0 converter of the preview sink, used when the scaling library is not
// loaded (the sink's own tests, and pictures made without the decoding libraries).
#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "ui/preview/U_PreviewSink.h"

namespace orv {

namespace {

// Saturates to 0..255. For example, limited-range luma 0 with neutral chroma gives (298 * -16 +
// 128) >> 8 = -18, which becomes 0.
std::uint8_t Clamp8(int V) { return static_cast<std::uint8_t>(std::clamp(V, 0, 255)); }

}  // namespace

// Scales the picture to Width by Height with nearest-neighbour sampling and writes rows of Width
// pixels, with no gap between rows, into Target. Target must hold Width * Height pixels. Returns
// false, writing nothing, for any other pixel format, an empty size or a missing plane.
bool ConvertYuv420(const AVFrame& Picture, int Width, int Height, TColor32* Target) {
    const bool Full = Picture.format == AV_PIX_FMT_YUVJ420P;
    if (Picture.format != AV_PIX_FMT_YUV420P && !Full) return false;
    if (Picture.width <= 0 || Picture.height <= 0 || Width <= 0 || Height <= 0) return false;
    if (!Picture.data[0] || !Picture.data[1] || !Picture.data[2]) return false;
    for (int Y = 0; Y < Height; ++Y) {
        // The product is taken in 64 bits. For example, a picture 1080 rows high shown in 270 rows
        // takes source row 4 for target row 1.
        const int Sy = static_cast<int>(static_cast<long long>(Y) * Picture.height / Height);
        const std::uint8_t* Ly = Picture.data[0] + static_cast<std::ptrdiff_t>(Sy) * Picture.linesize[0];
        // Chroma planes have half the rows and columns, so source row Sy reads chroma row Sy / 2.
        const std::uint8_t* Lu = Picture.data[1] + static_cast<std::ptrdiff_t>(Sy / 2) * Picture.linesize[1];
        const std::uint8_t* Lv = Picture.data[2] + static_cast<std::ptrdiff_t>(Sy / 2) * Picture.linesize[2];
        TColor32* Row = Target + static_cast<std::ptrdiff_t>(Y) * Width;
        for (int X = 0; X < Width; ++X) {
            const int Sx = static_cast<int>(static_cast<long long>(X) * Picture.width / Width);
            // For limited range, luma 235 gives C = 219 and L = 298 * 219 = 65262. Then (65262 +
            // 128) >> 8 = 255 on each channel when the chroma is neutral (128).
            const int C = Ly[Sx] - (Full ? 0 : 16), D = Lu[Sx / 2] - 128, E = Lv[Sx / 2] - 128;
            // Fixed-point BT.601 (factors times 256).
            const int L = Full ? 256 * C : 298 * C;
            const int R = (L + (Full ? 359 : 409) * E + 128) >> 8;
            const int G = (L - (Full ? 88 : 100) * D - (Full ? 183 : 208) * E + 128) >> 8;
            const int B = (L + (Full ? 454 : 516) * D + 128) >> 8;
            Row[X] = Color32(Clamp8(R), Clamp8(G), Clamp8(B));
        }
    }
    return true;
}

}  // namespace orv
