// The scaler pass of the video output: the picture lands in its region of the DVD
// frame, leaving the bands above, below and on the left, with the pixels of the library's plain one-call scaler,
// whatever the number of threads, and refuses a region outside the frame. An interlaced
// picture's fields stay apart (each scaled as a picture of its own), or one field alone
// fills the region. Turning a picture upright puts every pixel of every plane where the
// turn puts it (odd sizes included) and refuses pictures that do not fit the turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/convert/U_av_convert_50_Rotation.h"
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

// A picture whose top field (even rows of every plane) holds one level and whose bottom
// field another: two instants of a moving picture at their extreme.
TAvFramePtr FieldPicture(int W, int H, int TopLevel, int BottomLevel) {
    TAvFramePtr F = Picture(W, H, 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? H / 2 : H); ++y)
            std::fill_n(F->data[p] + static_cast<std::ptrdiff_t>(y) * F->linesize[p], p ? W / 2 : W,
                        static_cast<std::uint8_t>((y % 2 ? BottomLevel : TopLevel) + p));
    return F;
}

// The lowest and highest value of each row's region of plane P.
std::vector<std::pair<int, int>> RowRanges(const AVFrame& F, int P, int Left, int Top, int W, int H) {
    const int Sh = P ? 1 : 0;
    std::vector<std::pair<int, int>> Out;
    for (int y = Top >> Sh; y < (Top + H) >> Sh; ++y) {
        const std::uint8_t* Row = F.data[P] + static_cast<std::ptrdiff_t>(y) * F.linesize[P] + (Left >> Sh);
        const auto [Lo, Hi] = std::minmax_element(Row, Row + (W >> Sh));
        Out.emplace_back(*Lo, *Hi);
    }
    return Out;
}

TEST_F(PictureScaler, FieldsStayApartOrOneFillsTheRegion) {
    struct {
        int SrcW, SrcH, Left, Top, W, H;
    } const Cases[] = {
        {1920, 1080, 0, 0, 720, 576},   // 1080i to PAL
        {1920, 1080, 0, 72, 720, 432},  // 1080i letterboxed into 4:3
        {704, 576, 8, 0, 704, 576},     // 576i needing only a sideways scale (within bands)
        {720, 480, 0, 0, 720, 576},     // 480i to PAL
    };
    constexpr int TopLevel = 40, BottomLevel = 200;
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.SrcW) + "x" + std::to_string(C.SrcH) + " into " + std::to_string(C.W) + "x" +
                     std::to_string(C.H));
        const TAvFramePtr Source = FieldPicture(C.SrcW, C.SrcH, TopLevel, BottomLevel);
        ASSERT_TRUE(TPictureScaler::FieldsFit(Source.get(), C.Top, C.H));
        for (const TFieldScaling Lines : {TFieldScaling::Frame, TFieldScaling::Fields, TFieldScaling::TopField,
                                          TFieldScaling::BottomField}) {
            SCOPED_TRACE("mode " + std::to_string(static_cast<int>(Lines)));
            TPictureScaler S(2);
            const TAvFramePtr Frame = Picture(C.Left * 2 + C.W, C.Top * 2 + C.H, 7);
            ASSERT_TRUE(S.Scale(Source.get(), Frame.get(), C.Left, C.Top, C.W, C.H, Lines));
            int Blended = 0;
            for (int p = 0; p < 3; ++p) {
                const std::vector<std::pair<int, int>> Rows = RowRanges(*Frame, p, C.Left, C.Top, C.W, C.H);
                for (std::size_t y = 0; y < Rows.size(); ++y) {
                    // A row of one field holds that field's level alone.
                    const bool Bottom = y % 2 == 1;
                    int Want = -1;
                    if (Lines == TFieldScaling::Fields) Want = (Bottom ? BottomLevel : TopLevel) + p;
                    if (Lines == TFieldScaling::TopField) Want = TopLevel + p;
                    if (Lines == TFieldScaling::BottomField) Want = BottomLevel + p;
                    if (Rows[y].first > TopLevel + p + 2 && Rows[y].second < BottomLevel + p - 2) ++Blended;
                    if (Want < 0) continue;
                    EXPECT_NEAR(Rows[y].first, Want, 1) << "plane " << p << " row " << y;
                    EXPECT_NEAR(Rows[y].second, Want, 1) << "plane " << p << " row " << y;
                }
            }
            // As one frame, the two instants are blended into the lines (the fault this
            // guards against); by fields never.
            if (Lines == TFieldScaling::Frame && C.SrcH != C.H) {
                EXPECT_GT(Blended, 0);
            } else if (Lines != TFieldScaling::Frame) {
                EXPECT_EQ(Blended, 0);
            }
        }
    }
}

TEST_F(PictureScaler, EachFieldIsScaledAsAPictureOfItsOwn) {
    // The luma of each field of the region is what the one-call scaler makes of that field
    // of the source alone (the chroma of a field sits elsewhere than a frame's).
    const int SrcW = 1920, SrcH = 1080, W = 720, H = 576;
    const TAvFramePtr Source = NoisePicture(SrcW, SrcH, 3);
    for (int Threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(Threads) + " threads");
        TPictureScaler S(Threads);
        const TAvFramePtr Frame = Picture(W, H, 7);
        ASSERT_TRUE(S.Scale(Source.get(), Frame.get(), 0, 0, W, H, TFieldScaling::Fields));
        for (int Field = 0; Field < 2; ++Field) {
            const TAvFramePtr SourceField = Picture(SrcW, SrcH / 2, 0), Want = Picture(W, H / 2, 0);
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < (p ? SrcH / 4 : SrcH / 2); ++y)
                    std::copy_n(Source->data[p] + static_cast<std::ptrdiff_t>(2 * y + Field) * Source->linesize[p],
                                p ? SrcW / 2 : SrcW,
                                SourceField->data[p] + static_cast<std::ptrdiff_t>(y) * SourceField->linesize[p]);
            SwsContext* Plain = AvCodec.sws_getContext(SrcW, SrcH / 2, AV_PIX_FMT_YUV420P, W, H / 2,
                                                       AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
            ASSERT_NE(Plain, nullptr);
            ASSERT_GT(AvCodec.sws_scale(Plain, SourceField->data, SourceField->linesize, 0, SrcH / 2, Want->data,
                                        Want->linesize),
                      0);
            AvCodec.sws_freeContext(Plain);
            std::vector<std::uint8_t> Got;
            for (int y = Field; y < H; y += 2)
                Got.insert(Got.end(), Frame->data[0] + static_cast<std::ptrdiff_t>(y) * Frame->linesize[0],
                           Frame->data[0] + static_cast<std::ptrdiff_t>(y) * Frame->linesize[0] + W);
            EXPECT_TRUE(Got == Plane(*Want, 0)) << "field " << Field;
        }
    }
}

TEST_F(PictureScaler, PicturesThatDoNotSplitIntoFieldsAreScaledAsFrames) {
    // A 4:2:0 height that is not a multiple of 4 leaves the fields' chroma rows uneven, and
    // a region starting on a row that is not a multiple of 4 would swap the chroma fields.
    struct {
        int SrcH, Top, H;
    } const Cases[] = {{242, 0, 576}, {240, 2, 572}, {240, 0, 574}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.SrcH) + " rows into " + std::to_string(C.H) + " from " + std::to_string(C.Top));
        const TAvFramePtr Source = NoisePicture(320, C.SrcH, 5);
        EXPECT_FALSE(TPictureScaler::FieldsFit(Source.get(), C.Top, C.H));
        TPictureScaler S(1);
        const TAvFramePtr AsFrame = Picture(720, 576, 7), AsFields = Picture(720, 576, 7);
        ASSERT_TRUE(S.Scale(Source.get(), AsFrame.get(), 0, C.Top, 720, C.H, TFieldScaling::Frame));
        ASSERT_TRUE(S.Scale(Source.get(), AsFields.get(), 0, C.Top, 720, C.H, TFieldScaling::Fields));
        for (int p = 0; p < 3; ++p) EXPECT_TRUE(Plane(*AsFrame, p) == Plane(*AsFields, p)) << "plane " << p;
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

// ---- turning a picture upright ----


TAvFramePtr Blank(int W, int H, AVPixelFormat Format = AV_PIX_FMT_YUV420P) {
    TAvFramePtr F = MakeAvFrame();
    F->format = Format;
    F->width = W;
    F->height = H;
    if (AvUtil.av_frame_get_buffer(F.get(), 0) < 0) return nullptr;
    return F;
}

int PlaneW(int W, int P) { return P ? (W + 1) / 2 : W; }
int PlaneH(int H, int P) { return P ? (H + 1) / 2 : H; }

// Each pixel tells where it was: its row and column, and its plane.
std::uint8_t Mark(int P, int X, int Y) { return static_cast<std::uint8_t>(P * 80 + Y * 9 + X); }

std::uint8_t At(const AVFrame& F, int P, int X, int Y) {
    return F.data[P][static_cast<std::ptrdiff_t>(Y) * F.linesize[P] + X];
}

class PictureRotation : public PictureScaler {};

TEST_F(PictureRotation, EveryPixelLandsWhereTheTurnPutsIt) {
    for (const auto& [W, H] : {std::pair{8, 6}, std::pair{7, 5}}) {
        const TAvFramePtr Source = Blank(W, H);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < PlaneH(H, p); ++y)
                for (int x = 0; x < PlaneW(W, p); ++x)
                    Source->data[p][static_cast<std::ptrdiff_t>(y) * Source->linesize[p] + x] = Mark(p, x, y);
        for (int Turn : {90, 180, 270}) {
            SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H) + " turned " + std::to_string(Turn));
            const bool Quarter = Turn != 180;
            const int TW = Quarter ? H : W, TH = Quarter ? W : H;
            const TAvFramePtr Target = Blank(TW, TH);
            ASSERT_TRUE(RotatePicture(Source.get(), Target.get(), Turn));
            for (int p = 0; p < 3; ++p) {
                const int SW = PlaneW(W, p), SH = PlaneH(H, p);
                int Wrong = 0;
                for (int y = 0; y < PlaneH(TH, p); ++y)
                    for (int x = 0; x < PlaneW(TW, p); ++x) {
                        // Turned clockwise by a quarter, the top left corner goes to the top
                        // right; by a half, to the bottom right; by three quarters, to the
                        // bottom left.
                        int SX = x, SY = y;
                        if (Turn == 90) SX = y, SY = SH - 1 - x;
                        if (Turn == 180) SX = SW - 1 - x, SY = SH - 1 - y;
                        if (Turn == 270) SX = SW - 1 - y, SY = x;
                        if (At(*Target, p, x, y) != Mark(p, SX, SY)) ++Wrong;
                    }
                EXPECT_EQ(Wrong, 0) << "plane " << p;
            }
        }
        // The top left corner's way round: a quarter turn puts it top right.
        const TAvFramePtr Quarter = Blank(H, W);
        ASSERT_TRUE(RotatePicture(Source.get(), Quarter.get(), 90));
        EXPECT_EQ(At(*Quarter, 0, H - 1, 0), Mark(0, 0, 0));
    }
}

TEST_F(PictureRotation, PicturesThatDoNotFitTheTurnAreRefused) {
    const TAvFramePtr Source = Blank(8, 6);
    EXPECT_FALSE(RotatePicture(Source.get(), Blank(8, 6).get(), 90));   // not turned size
    EXPECT_FALSE(RotatePicture(Source.get(), Blank(6, 8).get(), 180));  // not its own size
    EXPECT_FALSE(RotatePicture(Source.get(), Blank(6, 8).get(), 45));   // not a quarter turn
    EXPECT_FALSE(RotatePicture(Source.get(), Blank(6, 8, AV_PIX_FMT_YUV422P).get(), 90));
    EXPECT_FALSE(RotatePicture(Blank(8, 6, AV_PIX_FMT_NV12).get(), Blank(6, 8).get(), 90));
    EXPECT_FALSE(RotatePicture(nullptr, Blank(6, 8).get(), 90));
    EXPECT_TRUE(RotatePicture(Source.get(), Blank(6, 8).get(), 270));
}

}  // namespace
