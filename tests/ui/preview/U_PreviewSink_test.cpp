// The preview sink: the graph's states (build, tear-down, lock, visibility, pause), pushes of
// bitmaps and pictures, row order, colour conversion, and pushes from a worker while the
// main thread changes the format.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "ui/preview/U_PreviewSink.h"

namespace orv {
namespace {

// A bitmap whose pixel (X, Y) encodes its own position.
TBitmap32 Numbered(int W, int H) {
    TBitmap32 B(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B.SetPixel(X, Y, Color32(static_cast<std::uint8_t>(X), static_cast<std::uint8_t>(Y), 7));
    return B;
}

// A planar 4:2:0 picture of one colour, held by the caller's buffers.
struct TPlanes {
    // Frame.data points into these three vectors, so the frame is usable only while this object
    // lives and its vectors keep their size.
    std::vector<std::uint8_t> Y, U, V;
    AVFrame Frame{};
    TPlanes(int W, int H, std::uint8_t Yv, std::uint8_t Uv, std::uint8_t Vv, AVPixelFormat Format = AV_PIX_FMT_YUV420P)
        : Y(static_cast<std::size_t>(W * H), Yv),
          U(static_cast<std::size_t>((W + 1) / 2 * ((H + 1) / 2)), Uv),
          V(U.size(), Vv) {
        Frame.width = W;
        Frame.height = H;
        Frame.format = Format;
        Frame.data[0] = Y.data();
        Frame.data[1] = U.data();
        Frame.data[2] = V.data();
        // Rows are packed without padding, so each plane's stride equals its width.
        Frame.linesize[0] = W;
        Frame.linesize[1] = Frame.linesize[2] = (W + 1) / 2;
    }
};

// Sum of the absolute red, green and blue differences, from 0 to 765; alpha is left out.
int Distance(TColor32 A, TColor32 B) {
    return std::abs(RedOf(A) - RedOf(B)) + std::abs(GreenOf(A) - GreenOf(B)) + std::abs(BlueOf(A) - BlueOf(B));
}

TEST(PreviewSink, RowOrderFollowsTheSizeSign) {
    for (const bool Flip : {false, true}) {
        TPreviewSink Sink;
        // The flip is set before the build and shows as a negative built height, while the picture
        // handed back always reports a positive one.
        Sink.SetFlip(Flip);
        ASSERT_TRUE(Sink.InitPreview({4, 3, 0, 0, 5}));
        EXPECT_EQ(Sink.BuiltWidth(), 4);
        EXPECT_EQ(Sink.BuiltHeight(), Flip ? -3 : 3);
        const TBitmap32 B = Numbered(4, 3);
        ASSERT_TRUE(Sink.PushBitmap(B));
        const TPreviewPicture P = Sink.CopyPicture();
        ASSERT_EQ(P.Width, 4);
        ASSERT_EQ(P.Height, 3);
        // Bottom-up rows: the first row handed over is shown at the bottom.
        for (int Y = 0; Y < 3; ++Y)
            EXPECT_EQ(GreenOf(P.Pixels[static_cast<std::size_t>(Y * 4 + 1)]), Flip ? 2 - Y : Y) << "flip " << Flip;
        // Columns keep their order in both modes: the last pixel of the first stored row has red
        // 3.
        EXPECT_EQ(RedOf(P.Pixels[3]), 3);
    }
}

TEST(PreviewSink, PushesRefusedWithoutAGraph) {
    TPreviewSink Sink;
    const TBitmap32 B = Numbered(4, 3);
    EXPECT_FALSE(Sink.PushBitmap(B)) << "nothing built";
    ASSERT_TRUE(Sink.InitPreview({4, 3, 0, 0, 5}));
    // A bitmap must match the built size exactly, so 5 x 3 against a 4 x 3 build is refused.
    EXPECT_FALSE(Sink.PushBitmap(Numbered(5, 3))) << "another size than the built one";
    EXPECT_TRUE(Sink.PushBitmap(B));
    Sink.RemovePreviewFilter();
    EXPECT_FALSE(Sink.Built());
    // Tearing down also drops the stored picture.
    EXPECT_TRUE(Sink.CopyPicture().Empty());
    EXPECT_FALSE(Sink.PushBitmap(B)) << "torn down";
    TPlanes Pic(4, 3, 16, 128, 128);
    EXPECT_FALSE(Sink.PushPicture(&Pic.Frame)) << "torn down";
    EXPECT_FALSE(Sink.PushPicture(nullptr));
    // A side of zero or below fails the build.
    EXPECT_FALSE(Sink.InitPreview({0, 3, 0, 0, 5})) << "no picture has a zero side";
    EXPECT_FALSE(Sink.InitPreview({-4, 3, 0, 0, 5}));

    // Once the sink is marked unavailable, both a build and a push are refused.
    Sink.SetUnavailable(true);
    EXPECT_FALSE(Sink.InitPreview({4, 3, 0, 0, 5}));
    EXPECT_FALSE(Sink.PushBitmap(B));
}

TEST(PreviewSink, SessionLockPostponesTheBuildUntilUnlock) {
    TPreviewSink Sink;
    ASSERT_TRUE(Sink.InitPreview({4, 3, 0, 0, 5}));
    Sink.SetSessionLocked(true);
    EXPECT_FALSE(Sink.PushBitmap(Numbered(4, 3))) << "no bitmap while locked";
    // A build asked for while locked fails but is remembered: the 4-wide graph stays and a rebuild
    // is marked pending.
    EXPECT_FALSE(Sink.InitPreview({8, 6, 16, 9, 25})) << "postponed";
    EXPECT_EQ(Sink.BuiltWidth(), 4);
    EXPECT_TRUE(Sink.RebuildPending());
    Sink.SetSessionLocked(false);
    EXPECT_EQ(Sink.BuiltWidth(), 8) << "the unlock builds with the last format";
    EXPECT_EQ(Sink.LastFormat(), (TPreviewFormat{8, 6, 16, 9, 25}));

    // Torn down: nothing pending, so an unlock builds nothing.
    Sink.RemovePreviewFilter();
    Sink.SetSessionLocked(true);
    Sink.SetSessionLocked(false);
    EXPECT_FALSE(Sink.Built());
}

TEST(PreviewSink, RebuildOfTheSameSizeKeepsThePicture) {
    TPreviewSink Sink;
    ASSERT_TRUE(Sink.InitPreview({4, 3, 0, 0, 5}));
    ASSERT_TRUE(Sink.PushBitmap(Numbered(4, 3)));
    // Rebuilding at the size already built keeps the stored picture; building at another width
    // drops it, since its pixels no longer fit.
    ASSERT_TRUE(Sink.Rebuild());
    EXPECT_FALSE(Sink.CopyPicture().Empty());
    ASSERT_TRUE(Sink.InitPreview({6, 3, 0, 0, 5}));
    EXPECT_TRUE(Sink.CopyPicture().Empty()) << "a picture of the old size is not shown";
}

TEST(PreviewSink, ListenerHearsOfPicturesOnlyWhileRunning) {
    TPreviewSink Sink;
    std::vector<TPreviewNotice> Heard;
    // The test reads Heard straight after each call, so notices are expected to have arrived by
    // the time the call returns.
    Sink.SetListener([&](TPreviewNotice N) { Heard.push_back(N); });
    ASSERT_TRUE(Sink.InitPreview({4, 3, 0, 0, 5}));
    // Built but not visible, the sink is not running, so the push below stores its picture without
    // a notice.
    EXPECT_FALSE(Sink.Running()) << "not visible";
    Heard.clear();
    ASSERT_TRUE(Sink.PushBitmap(Numbered(4, 3)));
    EXPECT_TRUE(Heard.empty());
    // Becoming visible paints what was stored, which sends one Picture notice.
    Sink.SetVisible(true);
    EXPECT_TRUE(Sink.Running());
    EXPECT_EQ(Heard, std::vector<TPreviewNotice>{TPreviewNotice::Picture}) << "what was stored is painted";
    Heard.clear();
    // Pausing stops notices, though pushes are still accepted.
    Sink.SetPaused(true);
    EXPECT_FALSE(Sink.Running());
    ASSERT_TRUE(Sink.PushBitmap(Numbered(4, 3)));
    EXPECT_TRUE(Heard.empty());
    Sink.SetPaused(false);
    Heard.clear();
    // A build with the second argument true at an unchanged size sends Format and then Picture,
    // the stored picture surviving the rebuild.
    ASSERT_TRUE(Sink.InitPreview({4, 3, 16, 9, 25}, true));
    EXPECT_EQ(Heard, (std::vector<TPreviewNotice>{TPreviewNotice::Format, TPreviewNotice::Picture}));
    // With no listener, pushes still succeed but nothing is recorded, so the count stays at the
    // two notices above.
    Sink.SetListener(nullptr);
    ASSERT_TRUE(Sink.PushBitmap(Numbered(4, 3)));
    EXPECT_EQ(Heard.size(), 2u);
}

// Limited-range pictures map Y 16 to black and 235 to white, while the full-range kind maps 0 and
// 255; each case may be off by a summed 9.
TEST(PreviewSinkYuv, SmallConverterColours) {
    struct Case {
        std::uint8_t Y, U, V;
        AVPixelFormat Format;
        TColor32 Expected;
    } const Cases[] = {
        {16, 128, 128, AV_PIX_FMT_YUV420P, Color32(0, 0, 0)},
        {235, 128, 128, AV_PIX_FMT_YUV420P, Color32(255, 255, 255)},
        {126, 128, 128, AV_PIX_FMT_YUV420P, Color32(128, 128, 128)},
        {81, 90, 240, AV_PIX_FMT_YUV420P, Color32(255, 0, 0)},
        {145, 54, 34, AV_PIX_FMT_YUV420P, Color32(0, 255, 0)},
        {41, 240, 110, AV_PIX_FMT_YUV420P, Color32(0, 0, 255)},
        {0, 128, 128, AV_PIX_FMT_YUVJ420P, Color32(0, 0, 0)},
        {255, 128, 128, AV_PIX_FMT_YUVJ420P, Color32(255, 255, 255)},
    };
    for (const Case& C : Cases) {
        // A 6 x 4 picture converted to 3 x 2 halves both sides; with one colour everywhere, every
        // output pixel should be that colour.
        TPlanes Pic(6, 4, C.Y, C.U, C.V, C.Format);
        std::vector<TColor32> Out(3 * 2);
        ASSERT_TRUE(ConvertYuv420(Pic.Frame, 3, 2, Out.data()));
        for (TColor32 P : Out) EXPECT_LE(Distance(P, C.Expected), 9) << int(C.Y) << "," << int(C.U) << "," << int(C.V);
        EXPECT_EQ(AlphaOf(Out[0]), 255);
    }
    TPlanes Rgb(4, 4, 0, 0, 0, AV_PIX_FMT_RGB24);
    std::vector<TColor32> Out(16);
    // A format that is not planar 4:2:0 is refused, even with buffers large enough.
    EXPECT_FALSE(ConvertYuv420(Rgb.Frame, 4, 4, Out.data()));
}

TEST(PreviewSinkYuv, ScalerAgreesWithTheSmallConverter) {
    std::string Msg;
    // The libraries must load before the sink is used here; Msg carries the reason when they
    // don't.
    ASSERT_TRUE(LoadAvLibraries(Msg)) << Msg;
    ASSERT_TRUE(AvCodecLoaded());
    // Two halves of different colours, scaled from 16 x 8 to 8 x 4.
    TPlanes Pic(16, 8, 81, 90, 240);
    // Luma rows 4 to 7 become 235 and chroma rows 2 and 3 become neutral, so the lower half is
    // white and the upper half keeps the red of the case table.
    for (int Y = 4; Y < 8; ++Y)
        for (int X = 0; X < 16; ++X) Pic.Y[static_cast<std::size_t>(Y * 16 + X)] = 235;
    for (int Y = 2; Y < 4; ++Y)
        for (int X = 0; X < 8; ++X) {
            Pic.U[static_cast<std::size_t>(Y * 8 + X)] = 128;
            Pic.V[static_cast<std::size_t>(Y * 8 + X)] = 128;
        }
    TPreviewSink Sink;
    // The sink is built at 8 x 4, so the 16 x 8 push has to be brought down to that size.
    ASSERT_TRUE(Sink.InitPreview({8, 4, 4, 3, 25}));
    ASSERT_TRUE(Sink.PushPicture(&Pic.Frame));
    const TPreviewPicture P = Sink.CopyPicture();
    std::vector<TColor32> Small(8 * 4);
    ASSERT_TRUE(ConvertYuv420(Pic.Frame, 8, 4, Small.data()));
    ASSERT_EQ(P.Pixels.size(), Small.size());
    // Rows away from the seam between the halves.
    for (int Y : {0, 3})
        for (int X = 0; X < 8; ++X)
            EXPECT_LE(
                Distance(P.Pixels[static_cast<std::size_t>(Y * 8 + X)], Small[static_cast<std::size_t>(Y * 8 + X)]), 12)
                << X << "," << Y;
    // The scaled output is opaque too.
    EXPECT_EQ(AlphaOf(P.Pixels[0]), 255);
}

// A worker pushes pictures and formats while the main thread rebuilds, tears down, locks,
// hides and reads: every picture read is whole (its pixels match its size).
TEST(PreviewSink, WorkerPushesWhileTheMainThreadChangesTheGraph) {
    TPreviewSink Sink;
    Sink.SetVisible(true);
    std::atomic<int> Heard{0};
    Sink.SetListener([&](TPreviewNotice) { Heard.fetch_add(1); });
    std::atomic<bool> Stop{false};
    // The worker rebuilds every 50 pushes, at width 32 on multiples of 100 and 16 otherwise. It
    // alternates 64 x 48 and 16 x 12 pictures, and neither equals any size built in this test.
    std::thread Worker([&] {
        TPlanes Big(64, 48, 120, 100, 150), Small(16, 12, 60, 128, 128);
        for (int i = 0; !Stop.load(); ++i) {
            // Return values are ignored, since pushes and builds are expected to fail whenever the
            // main thread has torn down or locked.
            if (i % 50 == 0) Sink.InitPreview({i % 100 == 0 ? 32 : 16, 24, 4, 3, 25}, true);
            Sink.PushPicture(i % 2 ? &Big.Frame : &Small.Frame);
        }
    });
    const TBitmap32 B = Numbered(20, 10);
    for (int i = 0; i < 3000; ++i) {
        // Six steps in turn: build and push, tear down, lock, unlock, show or hide, and rebuild.
        switch (i % 6) {
            case 0:
                Sink.InitPreview({20, 10, 0, 0, 5});
                Sink.PushBitmap(B);
                break;
            case 1:
                Sink.RemovePreviewFilter();
                break;
            case 2:
                Sink.SetSessionLocked(true);
                break;
            case 3:
                Sink.SetSessionLocked(false);
                break;
            case 4:
                // True only on every other visit (i = 4, 16, 28 and so on, but not 10 or 22), so
                // visibility flips each time.
                Sink.SetVisible(i % 12 == 4);
                break;
            case 5:
                Sink.Rebuild();
                break;
        }
        // Each read checks that the pixel count equals width times height, whatever the worker did
        // meanwhile.
        Sink.WithPicture([](const TPreviewPicture& P) {
            ASSERT_EQ(P.Pixels.size(), static_cast<std::size_t>(P.Width) * static_cast<std::size_t>(P.Height));
        });
    }
    // The worker is joined before the sink and the captured objects go out of scope, since it
    // still uses them until it stops.
    Stop.store(true);
    Worker.join();
    EXPECT_GT(Heard.load(), 0);
}

}  // namespace
}  // namespace orv
