// The scaler pass of the video output: the picture lands in its region of the DVD
// frame, leaving the bands above, below and on the left, with the pixels of the library's plain one-call scaler,
// whatever the number of threads, and refuses a region outside the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/convert/U_av_convert_50_Scaler.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/RequireTool.h"

using namespace orv;

namespace {

TAvFramePtr Picture(int W, int H, int Fill) {
    TAvFramePtr F = MakeAvFrame();
    F->format = AV_PIX_FMT_YUV420P;
    F->width = W;
    F->height = H;
    if (AvUtil.av_frame_get_buffer(F.get(), 0) < 0) return nullptr;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? H / 2 : H); ++y)
            std::fill_n(F->data[p] + static_cast<std::ptrdiff_t>(y) * F->linesize[p], p ? W / 2 : W,
                        static_cast<std::uint8_t>(Fill + p));
    return F;
}

// A picture of noise, so that every row of the result depends on its source rows.
TAvFramePtr NoisePicture(int W, int H, unsigned Seed) {
    TAvFramePtr F = Picture(W, H, 0);
    std::mt19937 R(Seed);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? H / 2 : H); ++y)
            for (int x = 0; x < (p ? W / 2 : W); ++x)
                F->data[p][static_cast<std::ptrdiff_t>(y) * F->linesize[p] + x] = static_cast<std::uint8_t>(R() >> 24);
    return F;
}

// The visible pixels of plane P, row by row.
std::vector<std::uint8_t> Plane(const AVFrame& F, int P) {
    const int W = P ? F.width / 2 : F.width, H = P ? F.height / 2 : F.height;
    std::vector<std::uint8_t> Out;
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* Row = F.data[P] + static_cast<std::ptrdiff_t>(y) * F.linesize[P];
        Out.insert(Out.end(), Row, Row + W);
    }
    return Out;
}

class PictureScaler : public testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        if (!test::EnsureAvLoaded(&Msg)) ORV_MISSING((::testing::Message() << Msg).GetString());
    }
};

TEST_F(PictureScaler, RegionGetsThePixelsOfTheOneCallScaler) {
    struct {
        int SrcW, SrcH, Left, Top, W, H;
    } const Cases[] = {
        {1920, 1080, 0, 72, 720, 432},  // 16:9 into a 4:3 PAL frame: bands above and below
        {1280, 720, 0, 0, 720, 480},    // the whole NTSC frame
        {640, 480, 90, 0, 540, 576},    // bands left and right
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.SrcW) + "x" + std::to_string(C.SrcH));
        const TAvFramePtr Source = NoisePicture(C.SrcW, C.SrcH, static_cast<unsigned>(C.SrcW));
        const int FrameH = C.Top * 2 + C.H;
        const int FrameW = C.Left * 2 + C.W;

        // The reference: the region alone, scaled by one call of the library.
        const TAvFramePtr Want = Picture(C.W, C.H, 0);
        SwsContext* Plain = AvCodec.sws_getContext(C.SrcW, C.SrcH, AV_PIX_FMT_YUV420P, C.W, C.H, AV_PIX_FMT_YUV420P,
                                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
        ASSERT_NE(Plain, nullptr);
        ASSERT_GT(AvCodec.sws_scale(Plain, Source->data, Source->linesize, 0, C.SrcH, Want->data, Want->linesize), 0);
        AvCodec.sws_freeContext(Plain);

        for (int Threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(Threads) + " threads");
            TPictureScaler S(Threads);
            const TAvFramePtr Frame = Picture(FrameW, FrameH, 7);
            // Twice: the kept context gives the same again.
            for (int Pass = 0; Pass < 2; ++Pass) ASSERT_TRUE(S.Scale(Source.get(), Frame.get(), C.Left, C.Top, C.W, C.H));
            for (int p = 0; p < 3; ++p) {
                const int Sh = p ? 1 : 0;
                const std::vector<std::uint8_t> All = Plane(*Frame, p);
                const int FW = FrameW >> Sh;
                // Bands: the rows above and below and the columns on the left. (The scaler may
                // write a few pixels past a row's right end; the caller paints that band after.)
                std::vector<std::uint8_t> Region, Bands;
                for (int y = 0; y < (FrameH >> Sh); ++y)
                    for (int x = 0; x < FW; ++x) {
                        const bool Rows = y >= (C.Top >> Sh) && y < ((C.Top + C.H) >> Sh);
                        const std::uint8_t V = All[static_cast<std::size_t>(y * FW + x)];
                        if (Rows && x >= (C.Left >> Sh) && x < ((C.Left + C.W) >> Sh))
                            Region.push_back(V);
                        else if (!Rows || x < (C.Left >> Sh))
                            Bands.push_back(V);
                    }
                EXPECT_TRUE(Region == Plane(*Want, p)) << "plane " << p;
                EXPECT_EQ(std::count(Bands.begin(), Bands.end(), static_cast<std::uint8_t>(7 + p)),
                          static_cast<std::ptrdiff_t>(Bands.size()))
                    << "plane " << p << ": the bands were written";
            }
        }
    }
}

TEST_F(PictureScaler, RegionOutsideTheFrameIsRefused) {
    const TAvFramePtr Source = NoisePicture(320, 240, 1);
    const TAvFramePtr Frame = Picture(720, 576, 7);
    TPictureScaler S(2);
    EXPECT_FALSE(S.Scale(Source.get(), Frame.get(), 0, 100, 720, 576));
    EXPECT_FALSE(S.Scale(Source.get(), Frame.get(), -2, 0, 720, 576));
    EXPECT_FALSE(S.Scale(Source.get(), Frame.get(), 0, 0, 0, 576));
    AVFrame Borrowed = *Frame;  // no buffers of its own
    Borrowed.buf[0] = nullptr;
    EXPECT_FALSE(S.Scale(Source.get(), &Borrowed, 0, 0, 720, 576));
    EXPECT_TRUE(S.Scale(Source.get(), Frame.get(), 0, 0, 720, 576));
}

}  // namespace
