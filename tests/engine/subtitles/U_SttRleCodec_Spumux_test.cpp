// Units made by spumux from pictures: parsed, decoded and re-coded here.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/base/U_Round.h"
#include "engine/subtitles/U_SttRleCodec.h"
#include "tests/engine/subtitles/SttTestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int ImgW = 96, ImgH = 40, ImgX = 200, ImgY = 450;

struct TSpumuxFixture {
    test::TRgbaPicture Png;
    std::vector<test::TSpuPacketBytes> Units;
};

// Made once for this program: a picture of yellow, red, green and transparent pixels,
// and the two units spumux makes of it.
const TSpumuxFixture& Fixture() {
    static const TSpumuxFixture F = [] {
        TSpumuxFixture R;
        const std::string Png = test::SttFixture("spumux.png");
        // Transparent left band and lower right block; yellow with red stripes on the left, then
        // red below; green at the upper right.
        R.Png = test::MakePng(Png, ImgW, ImgH, "255*gte(X,8)*lt(X,48)",
                              "255*gte(X,8)*lt(Y,20)*(lt(X,48)*lt(mod(Y,4),3)+gte(X,48))", "0",
                              "255*gte(X,8)*max(lt(X,48),lt(Y,20))");
        R.Units = test::SpumuxUnits(test::SttFixtureDir(),
                                    {{Png, ImgX, ImgY, "00:00:01.00", "00:00:02.50"},
                                     {Png, 30, 60, "00:00:03.20", "00:00:04.00"}});
        return R;
    }();
    return F;
}

TEST(SpumuxUnits, ParseAndDecodeIntoThePicture) {
    const auto& F = Fixture();
    ASSERT_EQ(F.Units.size(), 2u);
    // The picture has four colours: transparent, yellow, red and green.
    std::map<std::uint32_t, int> Colours;
    for (int y = 0; y < ImgH; ++y)
        for (int x = 0; x < ImgW; ++x) ++Colours[F.Png.Rgba(x, y)];
    ASSERT_EQ(Colours.size(), 4u);

    const int Pos[2][2] = {{ImgX, ImgY}, {30, 60}};
    for (std::size_t u = 0; u < 2; ++u) {
        const Bytes& U = F.Units[u].Bytes;
        TSPUH Spu;
        ASSERT_EQ(Spu.Parse(U.data(), U.size()), int(U.size()));
        Spu.StartUs = F.Units[u].Pts * 100 / 9;
        ASSERT_EQ(Spu.ControlHeaders().size(), 2u);
        // 1.5 s and 0.8 s of display, to within a delay unit and a frame.
        const std::int64_t Want = u == 0 ? 1500 : 800;
        EXPECT_NEAR(double(Spu.DurationMs), double(Want), 45.0);

        TSubPBitmaps D;
        Spu.DecodeBitmaps(D);
        ASSERT_EQ(D.Areas.size(), 1u);
        const auto& A = D.Areas[0];
        // spumux may crop away transparent edges; the area lies where the picture was placed.
        const int Left = A.X - Pos[u][0], Top = A.Y - Pos[u][1];
        ASSERT_GE(Left, 0);
        ASSERT_GE(Top, 0);
        ASSERT_LE(Left + A.Width, ImgW);
        ASSERT_LE(Top + A.Height, ImgH);
        // Each colour of the picture is one code, transparent exactly where the contrast is 0.
        std::map<std::uint32_t, int> CodeOf;
        for (int y = 0; y < A.Height; ++y)
            for (int x = 0; x < A.Width; ++x) {
                const std::uint32_t C = F.Png.Rgba(x + Left, y + Top);
                const int Code = A.Code(x, y);
                auto [It, New] = CodeOf.emplace(C, Code);
                ASSERT_EQ(It->second, Code) << "pixel " << x << "," << y;
                const int Contrast = (A.ContrastWord >> (4 * Code)) & 15;
                ASSERT_EQ(Contrast, (C & 255) ? 15 : 0) << "pixel " << x << "," << y;
            }
        // Pixels outside the cropped area are transparent.
        for (int y = 0; y < ImgH; ++y)
            for (int x = 0; x < ImgW; ++x) {
                const bool Inside = x >= Left && x < Left + A.Width && y >= Top && y < Top + A.Height;
                if (!Inside) {
                    ASSERT_EQ(F.Png.Rgba(x, y) & 255, 0u);
                }
            }
        std::set<int> Codes;
        for (auto [C, Code] : CodeOf) Codes.insert(Code);
        EXPECT_EQ(Codes.size(), CodeOf.size());
    }
}

TEST(SpumuxUnits, RecodedTowardsNtscDrawTheShrunkPicture) {
    const auto& F = Fixture();
    ASSERT_FALSE(F.Units.empty());
    const Bytes& U = F.Units[0].Bytes;
    TSPUH Orig;
    ASSERT_GT(Orig.Parse(U.data(), U.size()), 0);
    TSubPBitmaps Before;
    Orig.DecodeBitmaps(Before);
    ASSERT_EQ(Before.Areas.size(), 1u);
    const auto& A = Before.Areas[0];

    TSubPacket P;
    P.Pts = F.Units[0].Pts;
    P.Data = U.data();
    P.Size = int(U.size());
    ASSERT_TRUE(RescaleSpu(P, false));
    const std::int64_t StartMs = F.Units[0].Pts / 90;
    const std::string Base = test::SttFixture("spumux_ntsc");
    test::WriteVobSub(Base, 720, 480, test::IdxPalette, {test::TTimedUnit{StartMs, Bytes(P.Data, P.Data + P.Size)}});

    // The rows that survive shrinking: rows 0, k, 2k, ... give way to their successors.
    const int S = A.Height, T = int(RoundHalfEven(S / 1.2)), Y = int(RoundHalfEven(A.Y / 1.2));
    const int K = S / (S - T);
    std::vector<int> SourceOfRow(std::size_t(T), -1);
    for (int From = 0, To = 0; From < S && To < T; ++From) {
        SourceOfRow[std::size_t(To)] = From;
        if (From % K) ++To;
    }
    const auto Pics = test::RenderVobSub(Base + ".idx", 720, 480, 0x000000, {double(StartMs) / 1000 + 0.5});
    const Bytes& Frame = Pics[0];
    int Bad = 0;
    for (int y = 0; y < 480 && Bad < 5; ++y)
        for (int x = 0; x < 720 && Bad < 5; ++x) {
            std::uint32_t Want = 0;
            // Target rows no source row reached stay blank.
            if (x >= A.X && x < A.X + A.Width && y >= Y && y < Y + T && SourceOfRow[std::size_t(y - Y)] >= 0) {
                const int Code = A.Code(x - A.X, SourceOfRow[std::size_t(y - Y)]);
                if ((A.ContrastWord >> (4 * Code)) & 15) Want = test::IdxPalette[std::size_t(A.PaletteIndexOfCode(Code))];
            }
            const std::uint8_t* Px = &Frame[(std::size_t(y) * 720 + x) * 3];
            const std::uint32_t Got = (std::uint32_t(Px[0]) << 16) | (std::uint32_t(Px[1]) << 8) | Px[2];
            if (Got != Want) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << Got << " instead of " << Want;
                ++Bad;
            }
        }
}

}  // namespace
}  // namespace orv
