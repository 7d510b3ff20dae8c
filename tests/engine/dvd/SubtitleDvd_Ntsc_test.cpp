// External subtitles on an NTSC title: text laid out for the 480-line picture and VobSub
// units of either picture height, shown by ffmpeg within their spans on the picture.
#include <gtest/gtest.h>

#include "tests/engine/dvd/SubtitleDvd_Support.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"

using namespace orv;
using namespace orv::subdvd;

namespace {

constexpr double NtscFrameMs = 1001.0 / 30.0;

const std::string& Srt() {
    static const std::string S = WriteFixture("ntsc.srt", "1\n00:00:00,500 --> 00:00:01,300\nBottom line\n\n"
                                                          "2\n00:00:02,000 --> 00:00:02,700\nAgain\n");
    return S;
}
const std::vector<TSpan> NtscSrtSpans = {{500, 1300}, {2000, 2700}};

// The NTSC clip with an SRT file and VobSub files made for 480 and for 576 lines; the
// title has no subtitle styles of its own.
class NtscSubtitles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Run_ = RunShared([](TSubConversion& V) {
            V.AddTitle(Fixture("ntsc.mkv"));
            return V.AddSubtitle(SFF_SRT, Srt(), "en") && V.AddSubtitle(SFF_SUBIDX, Fixture("box480.idx"), "de") &&
                   V.AddSubtitle(SFF_SUBIDX, Fixture("box.idx"), "de");
        });
    }
    static void TearDownTestSuite() { Run_.reset(); }
    void SetUp() override { ASSERT_TRUE(Run_->Ok) << Run_->Why(); }
    TSubConversion& Conv() { return *Run_->Conv; }
    static std::unique_ptr<TSharedRun> Run_;
};
std::unique_ptr<TSharedRun> NtscSubtitles::Run_;

TEST_F(NtscSubtitles, ThreeFilesThreeStreams) {
    const auto S = SubpictureStreams(Conv().Vob());
    ASSERT_EQ(S.size(), 3u);
#ifdef ORV_HAVE_DVDREAD
    structtest::TDvdreadView R(Conv().Root(), 1);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    EXPECT_EQ(R.Vts(1)->vtsi_mat->vts_video_attr.video_format, 0);  // 525/60
    EXPECT_EQ(R.Vts(1)->vtsi_mat->nr_of_vts_subp_streams, 3);
#endif
}

TEST_F(NtscSubtitles, TextIsShownInsideThePictureWithinItsSpans) {
    const TOverlay O = Overlay(Conv().Vob(), 0);
    EXPECT_EQ(SpanMismatches(O, NtscFrameMs, NtscSrtSpans), "");
    // Bottom-aligned text sits in the lower part of the 480 lines (240 at half size).
    const auto Rows = O.ChangedRows(30);
    EXPECT_GT(Rows.first, 160);
    EXPECT_LT(Rows.second, 240);
}

struct TBoxCase {
    const char* Name;
    int Stream;
    const char* Idx;
};

TEST_F(NtscSubtitles, VobSubOfEitherHeightKeepsItsSpansAndLandsInThePicture) {
    // spumux put the first box at row 400 of 576; on 480 lines the 576-line unit is
    // shrunk to 400 x 480 / 576 = 333, the 480-line one stays at 400.
    const TBoxCase Cases[] = {{"480 lines", 1, "box480.idx"}, {"576 lines", 2, "box.idx"}};
    for (const auto& C : Cases) {
        const TOverlay O = Overlay(Conv().Vob(), C.Stream);
        const auto Spans = ProbedSpans(Fixture(C.Idx));
        ASSERT_EQ(Spans.size(), 2u) << C.Name;
        EXPECT_EQ(SpanMismatches(O, NtscFrameMs, Spans), "") << C.Name;
        const auto Rows = O.ChangedRows(static_cast<std::size_t>((Spans[0].Start + Spans[0].End) / 2 / NtscFrameMs));
        const int Expected = C.Stream == 1 ? 200 : 167;
        EXPECT_NEAR(Rows.first, Expected, 2) << C.Name;
        EXPECT_LT(Rows.second, 240) << C.Name;
    }
}

}  // namespace
