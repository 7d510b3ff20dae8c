// Units built here, wrapped in a VobSub, decoded and drawn by ffmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/subtitles/U_SttPalette.h"
#include "engine/subtitles/U_SttRleCodec.h"
#include "tests/engine/subtitles/SttTestSupport.h"

namespace orv {
namespace {

using test::TTimedUnit;
using Bytes = std::vector<std::uint8_t>;

// The rendered frame is a 720 by 576 picture, and every pixel outside a subtitle area must show
// Bg.
constexpr int PicW = 720, PicH = 576;
constexpr std::uint32_t Bg = 0x204060;

// A picture of classes: text (3) inside an outline (2) with a shadow (1) to its lower right.
struct TClassPicture {
    int W, H;
    Bytes Px;
    // Rules apply in order, so a later class overwrites an earlier one. Diagonal bands of class 1
    // cover a third of the picture. The class 2 outline box leaves margins of 5 columns left, 8
    // right, 4 rows top and 6 bottom. Class 3 text inside it is cut into 6-column strokes with
    // 3-column gaps, shifted by Seed.
    TClassPicture(int W_, int H_, int Seed) : W(W_), H(H_), Px(std::size_t(W_) * H_, 0) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint8_t C = 0;
                if ((x / 7 + y / 5 + Seed) % 3 == 0) C = 1;
                if (x > 4 && x < W - 8 && y > 3 && y < H - 6) C = 2;
                if (x > 7 && x < W - 11 && y > 6 && y < H - 9 && (x + Seed) % 9 < 6) C = 3;
                Px[std::size_t(y) * W + x] = C;
            }
    }
    std::uint8_t At(int X, int Y) const { return Px[std::size_t(Y) * W + X]; }
};

struct TBuilt {
    // Unit holds the built bytes, and Indices holds the palette index TSPUH chose for each of the
    // four codes.
    Bytes Unit;
    std::array<std::uint8_t, 4> Indices;
};

// The area is placed at X,Y in four-colour mode, with Colors as the colour of each class. Pixels
// are read in place from P, with its width as stride, and PalFlag selects PAL timing. A zero size
// fails the test here.
TBuilt BuildUnit(const TDVDPalette& Pal, const TClassPicture& P, int X, int Y, const std::uint32_t (&Colors)[4],
                 std::int64_t Start, std::int64_t End, bool PalFlag) {
    TSPUH Spu(&Pal);
    TSubPBuildRequest R;
    R.StartMs = Start;
    R.EndMs = End;
    R.Pal = PalFlag;
    TSubPArea A;
    A.X = std::int16_t(X);
    A.Y = std::int16_t(Y);
    A.Width = std::uint16_t(P.W);
    A.Height = std::uint16_t(P.H);
    A.ColorMode = SPU_CM_COLORS4;
    A.Stride = P.W;
    A.Colors = Colors;
    A.Pixels = P.Px.data();
    R.Areas.push_back(A);
    const int Size = Spu.Build(R);
    EXPECT_GT(Size, 0);
    return {Bytes(Spu.Bytes(), Spu.Bytes() + Size), Spu.PaletteIndices};
}

// Frames come back as packed RGB, three bytes a pixel and PicW pixels a row.
std::uint32_t RgbAt(const Bytes& Frame, int X, int Y) {
    const std::uint8_t* P = &Frame[(std::size_t(Y) * PicW + X) * 3];
    return (std::uint32_t(P[0]) << 16) | (std::uint32_t(P[1]) << 8) | P[2];
}

// The colour ffmpeg should draw for a pixel of palette colour C at contrast K over the background.
std::uint32_t Blend(std::uint32_t C, int K) {
    // Contrast 0-15 maps onto alpha 0-255 in steps of 17, so 15 gives 255 and 7 gives 119. Each
    // channel is then mixed with the background and rounded to nearest.
    const int A = K * 17;
    std::uint32_t R = 0;
    for (int Shift : {16, 8, 0}) {
        const int Fg = (C >> Shift) & 255, B = (Bg >> Shift) & 255;
        R |= std::uint32_t((Fg * A + B * (255 - A) + 127) / 255) << Shift;
    }
    return R;
}

// Each channel may differ by up to 2, allowing for rounding in the renderer's blend.
bool Near(std::uint32_t A, std::uint32_t B) {
    for (int Shift : {16, 8, 0})
        if (std::abs(int((A >> Shift) & 255) - int((B >> Shift) & 255)) > 2) return false;
    return true;
}

// Expected[y][x] as an RGB picture; the test compares every pixel.
void ExpectPicture(const Bytes& Frame, const std::function<std::uint32_t(int, int)>& Expected, const char* What) {
    // Reporting stops after five bad pixels so that one wrong picture does not flood the log.
    int Bad = 0;
    for (int y = 0; y < PicH && Bad < 5; ++y)
        for (int x = 0; x < PicW && Bad < 5; ++x) {
            const std::uint32_t Want = Expected(x, y), Got = RgbAt(Frame, x, y);
            if (!Near(Want, Got)) {
                ADD_FAILURE() << What << ": pixel " << x << "," << y << " is " << std::hex << Got << " instead of "
                              << Want;
                ++Bad;
            }
        }
}

class SpuThroughFfmpeg : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The suite's palette is filled once from test::IdxPalette, the same list written into
        // each idx file.
        for (std::uint32_t C : test::IdxPalette) Palette.Add(C);
    }
    static TDVDPalette Palette;
};
TDVDPalette SpuThroughFfmpeg::Palette;

TEST_F(SpuThroughFfmpeg, DecodesTheSamePictureColoursAndTimes) {
    // Unit A: opaque text, outline and shadow. Unit B: a half-transparent shadow.
    const std::uint32_t ColorsA[4] = {0xFF000000u, 0x00FF0000u, 0x00000000u, 0x00FEFEFEu};
    const std::uint32_t ColorsB[4] = {0xFFFFFFFFu, 0x800000FFu, 0x00FFFF00u, 0x0000FF00u};
    const TClassPicture PA(200, 40, 0), PB(333, 57, 1);
    // A shows from 1000 to 2500 ms at 100,400, and B from 3000 to 3600 ms at 17,33, both with PAL
    // timing.
    const TBuilt A = BuildUnit(Palette, PA, 100, 400, ColorsA, 1000, 2500, true);
    const TBuilt B = BuildUnit(Palette, PB, 17, 33, ColorsB, 3000, 3600, true);
    EXPECT_EQ(A.Indices, (std::array<std::uint8_t, 4>{0, 2, 0, 1}));  // black, red, black, white
    EXPECT_EQ(B.Indices, (std::array<std::uint8_t, 4>{1, 4, 5, 3}));

    const std::string Base = test::SttFixture("built");
    test::WriteVobSub(Base, PicW, PicH, test::IdxPalette, {TTimedUnit{1000, A.Unit}, TTimedUnit{3000, B.Unit}});

    const auto Frames = test::ProbeSubtitleFrames(Base + ".idx");
    ASSERT_EQ(Frames.size(), 2u);
    EXPECT_EQ(Frames[0].PtsMs, 1000);
    EXPECT_EQ(Frames[0].EndDisplayMs, 1467);  // 1500 ms: 129 units of 1024/90 ms
    EXPECT_EQ(Frames[0].Rects, 1);
    EXPECT_EQ(Frames[1].PtsMs, 3000);
    EXPECT_EQ(Frames[1].EndDisplayMs, 591);  // 600 ms: 52 units

    // Frames are drawn at 0.5, 1.5, 2.8 and 3.3 s: before A, during A, between A and B, and during
    // B.
    const auto Pics = test::RenderVobSub(Base + ".idx", PicW, PicH, Bg, {0.5, 1.5, 2.8, 3.3});
    ExpectPicture(Pics[0], [](int, int) { return Bg; }, "before A");
    ExpectPicture(Pics[2], [](int, int) { return Bg; }, "after A");
    ExpectPicture(
        Pics[1],
        [&](int x, int y) {
            // Outside A's 200 by 40 area only the background shows.
            if (x < 100 || x >= 300 || y < 400 || y >= 440) return Bg;
            const int C = PA.At(x - 100, y - 400);
            // Contrast follows the top byte of ColorsA: 0xFF gives 0 for code 0, and 0x00 gives 15
            // for the others.
            const int Contrast[4] = {0, 15, 15, 15};
            return Blend(test::IdxPalette[A.Indices[std::size_t(C)]], Contrast[C]);
        },
        "A");
    ExpectPicture(
        Pics[3],
        [&](int x, int y) {
            if (x < 17 || x >= 17 + 333 || y < 33 || y >= 33 + 57) return Bg;
            const int C = PB.At(x - 17, y - 33);
            // B's shadow has top byte 0x80, which gives contrast 7 and a half-transparent blend.
            const int Contrast[4] = {0, 7, 15, 15};
            return Blend(test::IdxPalette[B.Indices[std::size_t(C)]], Contrast[C]);
        },
        "B");
}

TEST_F(SpuThroughFfmpeg, RecodedUnitDrawsStretchedRows) {
    // An NTSC unit of 100 lines at y 50, re-coded towards PAL: 120 lines at y 60, with a
    // blank row after source rows 0, 5, 10, ...
    const std::uint32_t Colors[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x00FFFFFFu};
    const TClassPicture P(160, 100, 2);
    // Built with NTSC timing (PalFlag false) from 500 to 1500 ms, 160 by 100 pixels at 300,50.
    const TBuilt U = BuildUnit(Palette, P, 300, 50, Colors, 500, 1500, false);
    TSubPacket Packet;
    // Pts is in 90 kHz ticks, so 500 ms is 45000.
    Packet.Pts = 500 * 90;
    Packet.Data = U.Unit.data();
    Packet.Size = int(U.Unit.size());
    // Re-coding towards PAL gives the packet new data, so the unit written below comes from
    // Packet, not from U.
    ASSERT_TRUE(RescaleSpu(Packet, true));

    const std::string Base = test::SttFixture("recoded");
    test::WriteVobSub(Base, PicW, PicH, test::IdxPalette, {TTimedUnit{500, Bytes(Packet.Data, Packet.Data + Packet.Size)}});
    const auto Frames = test::ProbeSubtitleFrames(Base + ".idx");
    ASSERT_EQ(Frames.size(), 1u);
    // 1000 ms in NTSC frames comes back as 87 units = 989 ms; built again for PAL it stays 989 ms.
    EXPECT_EQ(Frames[0].EndDisplayMs, ((MsToSpuDelay(true, 989)) * 1024) / 90);

    // Source row i lands on target row i + (i - 1) / 5 + 1 (row 0 on row 0).
    std::vector<int> SourceOfRow(120, -1);
    for (int i = 0; i < 100; ++i) {
        // Worked rows: source 1 lands on target 2, source 5 on 6, source 6 on 8 and source 99 on
        // 119. That leaves target rows 1, 7, 13, ... without a source.
        const int T = i == 0 ? 0 : i + (i - 1) / 5 + 1;
        if (T < 120) SourceOfRow[std::size_t(T)] = i;
    }
    const auto Pics = test::RenderVobSub(Base + ".idx", PicW, PicH, Bg, {1.0});
    ExpectPicture(
        Pics[0],
        [&](int x, int y) {
            if (x < 300 || x >= 460 || y < 60 || y >= 180) return Bg;
            const int Src = SourceOfRow[std::size_t(y - 60)];
            // A target row with no source is drawn as code 0, which shows the background.
            const int C = Src < 0 ? 0 : P.At(x - 300, Src);
            // Codes 1 to 3 are fully opaque here (top byte 0x00), so they show their palette
            // colour without blending.
            return C == 0 ? Bg : test::IdxPalette[U.Indices[std::size_t(C)]];
        },
        "re-coded");
}

}  // namespace
}  // namespace orv
