// Still VOBs: one intra picture appended as the next VOB of a collection, black when
// there is no picture, else the picture stretched over the canvas.
#include <gtest/gtest.h>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/engine/dvd/U_Encoder_50_TestSupport.h"
#include "tests/support/LogCollector.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::enctest;

namespace {

class StillEncoder : public testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        if (!EngineReady(&Msg)) ORV_MISSING((::testing::Message() << Msg).GetString());
        if (!muxtest::HaveTool("ffprobe") || !muxtest::HaveTool("ffmpeg")) ORV_MISSING((::testing::Message() << "ffprobe/ffmpeg missing").GetString());
    }
    std::string Vob() const { return Dir.file("VIDEO_TS.VOB"); }
    test::TempDir Dir;
};

TEST_F(StillEncoder, WithoutPictureOneBlackIntraPicture) {
    TDVDPalette Palette;
    TVobuCollection C(&Palette);
    TStill_Encoder S;
    test::TLogCollector Log(S);
    ASSERT_TRUE(S.Encode(Vob(), nullptr, C, false, true)) << Log.All();

    const TProbedPictures P = ProbePictures(Vob());
    EXPECT_EQ(P.Types, "I");
    // The centre of a 720 × 576 frame.
    const TRgb Black = DecodedColor(Vob(), 0, 360, 288);
    // A small tolerance allows for YUV rounding of black.
    EXPECT_LE(Black.R, 8);
    EXPECT_LE(Black.G, 8);
    EXPECT_LE(Black.B, 8);
    ASSERT_EQ(C.Cells.Count(), 1);
    EXPECT_EQ(C.Cells[0].VobId, 1);
    EXPECT_FALSE(C.Wide);
    EXPECT_TRUE(muxtest::CheckVob(muxtest::ReadBytes(Vob())).empty());
}

// A still goes after what the file and collection hold, as the next VOB.
TEST_F(StillEncoder, AppendsTheNextVob) {
    TVobuCollection C;
    TStill_Encoder S;
    // Both calls use the same file and collection, so the second still becomes VOB 2.
    ASSERT_TRUE(S.Encode(Vob(), nullptr, C, true, true));
    ASSERT_TRUE(S.Encode(Vob(), nullptr, C, true, true));
    ASSERT_EQ(C.Cells.Count(), 2);
    EXPECT_EQ(C.Cells[0].VobId, 1);
    EXPECT_EQ(C.Cells[1].VobId, 2);
    EXPECT_TRUE(C.Wide);
    EXPECT_EQ(ProbePictures(Vob()).Types, "II");
    auto Streams = e2e::ProbeStreams(Vob());
    ASSERT_EQ(Streams.size(), 1u);
    std::map<std::string, std::string> V = Streams[0];
    EXPECT_EQ(V["display_aspect_ratio"], "16:9");
    const muxtest::TBytes Data = muxtest::ReadBytes(Vob());
    EXPECT_TRUE(muxtest::CheckVob(Data).empty());
    if (muxtest::DvdreadAvailable()) {
        const std::vector<muxtest::TNavRead> Navs = muxtest::ReadNavPacks(Data);
        // One nav pack for each single-picture VOB.
        ASSERT_EQ(Navs.size(), 2u);
        EXPECT_EQ(Navs[0].VobId, 1);
        EXPECT_EQ(Navs[1].VobId, 2);
    }
}

// The picture fills the canvas whatever its own size; transparent parts show black.
TEST_F(StillEncoder, PictureIsStretchedOverBlack) {
    TBitmap32 Picture(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            Picture.SetPixel(x, y, y < 15 ? 0xFFE01010u : 0x80FFFFFFu);  // red above, half-transparent white below
    TVobuCollection C;
    TStill_Encoder S;
    // The call with false, false yields a 480-line picture, which the checks below expect.
    ASSERT_TRUE(S.Encode(Vob(), &Picture, C, false, false));

    auto Streams = e2e::ProbeStreams(Vob());
    ASSERT_EQ(Streams.size(), 1u);
    std::map<std::string, std::string> V = Streams[0];
    EXPECT_EQ(V["height"], "480");
    EXPECT_EQ(ProbePictures(Vob()).Types, "I");
    // Points in the upper and lower halves of the 480-line frame, far from the band edge.
    const TRgb Top = DecodedColor(Vob(), 0, 20, 40);
    EXPECT_GT(Top.R, 190);
    EXPECT_LT(Top.G, 60);
    const TRgb Bottom = DecodedColor(Vob(), 0, 700, 440);
    EXPECT_NEAR(Bottom.R, 128, 20);
    EXPECT_NEAR(Bottom.G, 128, 20);
    EXPECT_NEAR(Bottom.B, 128, 20);
}

TEST(StillDrawing, CanvasTakesTheAskedSize) {
    std::string Msg;
    if (!EngineReady(&Msg)) ORV_MISSING((::testing::Message() << Msg).GetString());
    TBitmap32 Canvas;
    // With no picture, the canvas gets the asked size and is filled with opaque black.
    TStill_Encoder::DrawPicture(nullptr, Canvas, 720, 540);
    ASSERT_EQ(Canvas.Width(), 720);
    ASSERT_EQ(Canvas.Height(), 540);
    EXPECT_EQ(Canvas.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(Canvas.Pixel(719, 539), 0xFF000000u);
    TBitmap32 Empty;
    // An empty bitmap is treated like no picture: the canvas is resized and left black.
    TStill_Encoder::DrawPicture(&Empty, Canvas, 720, 408);
    EXPECT_EQ(Canvas.Height(), 408);
    EXPECT_EQ(Canvas.Pixel(360, 200), 0xFF000000u);
    TBitmap32 Blue(3, 3);
    Blue.Clear(0xFF0000FFu);
    // A 3 × 3 picture is stretched so that it covers the whole canvas, corners included.
    TStill_Encoder::DrawPicture(&Blue, Canvas, 720, 540);
    EXPECT_EQ(Canvas.Pixel(360, 270), 0xFF0000FFu);
    EXPECT_EQ(Canvas.Pixel(0, 0), 0xFF0000FFu);
}

}  // namespace
