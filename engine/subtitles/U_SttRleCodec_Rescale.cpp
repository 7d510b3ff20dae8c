// Sub-picture units: re-coding for another picture height, and the packet record.
#include <algorithm>
#include <cstring>

#include "engine/base/U_Round.h"
#include "engine/subtitles/U_SttRleCodec.h"

namespace orv {

// Any buffer the packet owned before is released when Owned is replaced.
void TSubPacket::TakeData(std::unique_ptr<std::uint8_t[]> Bytes, int Size_) {
    Owned = std::move(Bytes);
    Data = Owned.get();
    // A null buffer leaves the packet with no data and size 0, whatever Size_ says.
    Size = Data ? Size_ : 0;
}

void TSubPacket::Free() {
    Owned.reset();
    Data = nullptr;
    Size = 0;
}

bool ScaleSpuRows(const std::uint8_t* Src, int SrcStride, int SrcHeight, std::uint8_t* Dst, int DstStride,
                  int DstHeight, int Width) {
    // Returns false without copying anything when either buffer is missing, a height or the width
    // is not positive, or a stride is shorter than the width.
    if (!Src || !Dst || SrcHeight <= 0 || DstHeight <= 0 || Width <= 0 || SrcStride < Width || DstStride < Width)
        return false;
    const int S = SrcHeight, T = DstHeight;
    auto Copy = [&](int From, int To) {
        std::memcpy(Dst + static_cast<std::ptrdiff_t>(To) * DstStride, Src + static_cast<std::ptrdiff_t>(From) * SrcStride,
                    static_cast<std::size_t>(Width));
    };
    if (T < S) {
        // Rows 0, k, 2k, ... are overwritten by their successor.
        const int K = S / (S - T);
        int To = 0;
        for (int From = 0; From < S && To < T; ++From) {
            Copy(From, To);
            if (From % K != 0) ++To;
        }
    } else if (T > S) {
        // K is 0 only when the target is more than twice the source. Otherwise, 10 rows to 12
        // gives K = 5: blank rows follow source rows 0 and 5, which exactly fills 12 rows.
        const int K = S / (T - S);
        if (K == 0) {
            // More than twice the height: every target row takes its nearest source row.
            for (int To = 0; To < T; ++To) Copy(static_cast<int>(static_cast<std::int64_t>(To) * S / T), To);
        } else {
            // A blank row after rows 0, k, 2k, ...; rows beyond the target are dropped.
            int To = 0;
            for (int From = 0; From < S && To < T; ++From) {
                Copy(From, To++);
                if (From % K == 0) ++To;
            }
        }
    } else {
        for (int Row = 0; Row < S; ++Row) Copy(Row, Row);
    }
    return true;
}

namespace {

// Parses a unit, scales its areas by F (unless Scale is false) and builds it again.
// Rows that would fall below the picture of LimitHeight lines are dropped.
int Recode(TSPUH& Spu, const std::uint8_t* Data, std::size_t Length, std::int64_t Pts, bool Scale, double F,
           int LimitHeight, bool Pal) {
    if (!Data || Spu.Parse(Data, Length) == 0) return 0;
    // 90 kHz ticks become microseconds (x 100/9); for example, 9000 ticks give 100000 us. A
    // missing stamp counts as 0.
    Spu.StartUs = Pts == std::numeric_limits<std::int64_t>::min() ? 0 : Pts * 100 / 9;
    TSubPBitmaps B;
    Spu.DecodeBitmaps(B);

    // Holds the pixel rows each request area points at; they must stay alive until Build has read
    // them.
    std::vector<std::vector<std::uint8_t>> Buffers;
    Buffers.reserve(B.Areas.size());
    TSubPBuildRequest Req;
    Req.StartMs = B.StartMs;
    Req.EndMs = B.EndMs;
    Req.Forced = Spu.Forced;
    Req.Pal = Pal;
    for (const auto& A : B.Areas) {
        TSubPArea Out;
        Out.X = A.X;
        Out.Width = A.Width;
        Out.ColorMode = SPU_CM_CODES;
        Out.Stride = A.Stride;
        if (!Scale) {
            Out.Y = A.Y;
            Out.Height = A.Height;
            Buffers.emplace_back(A.Pixels);
        } else {
            const int Y = static_cast<int>(RoundHalfEven(A.Y * F));
            const int H = static_cast<int>(RoundHalfEven(A.Height * F));
            // Areas that shrink to no rows, or that would start at or below the picture's last
            // line, are left out of the new unit.
            if (H <= 0 || Y >= LimitHeight) continue;
            std::vector<std::uint8_t> Rows(static_cast<std::size_t>(A.Stride) * H, 0);
            ScaleSpuRows(A.Pixels.data(), A.Stride, A.Height, Rows.data(), A.Stride, H, A.Width);
            Out.Y = static_cast<std::int16_t>(Y);
            // An area is cut at the picture's bottom; for example, Y 450 and height 40 scaled by
            // 1.2 give Y 540 and height 48, trimmed to 36 for 576 lines.
            Out.Height = static_cast<std::uint16_t>(std::min(H, LimitHeight - Y));
            Buffers.push_back(std::move(Rows));
        }
        Out.Pixels = Buffers.back().data();
        Req.Areas.push_back(Out);
    }
    return Spu.Build(Req);
}

}  // namespace

bool RescaleSpu(TSubPacket& Packet, bool ToPal) {
    if (!Packet.Data || Packet.Size <= 0) return false;
    TSPUH Spu;
    const int Size = Recode(Spu, Packet.Data, static_cast<std::size_t>(Packet.Size), Packet.Pts, true,
                            ToPal ? 1.2 : 1 / 1.2, ToPal ? 576 : 480, ToPal);
    if (Size <= 0) return false;
    // The packet takes the unit's own buffer, so no bytes are copied.
    Packet.TakeData(Spu.Detach(), Size);
    return true;
}

std::vector<std::uint8_t> RecodeSpuToHeight(const std::uint8_t* Data, std::size_t Length, std::int64_t Pts,
                                            int OldHeight, int NewHeight) {
    if (OldHeight <= 0 || NewHeight <= 0) return {};
    const float F = static_cast<float>(NewHeight) / static_cast<float>(OldHeight);
    // Height ratios within 10% keep positions and heights as decoded, and the unit is only
    // rebuilt; for example, 480 to 576 (ratio 1.2) is scaled.
    const bool Scale = !(F >= 0.9f && F <= 1.1f);
    // Any picture of more than 480 lines is treated as PAL with a 576-line limit.
    const bool Pal = NewHeight > 480;
    TSPUH Spu;
    const int Size = Recode(Spu, Data, Length, Pts, Scale, F, Pal ? 576 : 480, Pal);
    if (Size <= 0) return {};
    // The unit's buffer is freed with Spu, so its first Size bytes are copied out.
    return std::vector<std::uint8_t>(Spu.Bytes(), Spu.Bytes() + Size);
}

}  // namespace orv
