// A bitmap subtitle track inside the input (Matroska with a dvdsub track) carried into a
// sub-picture stream, next to an external SRT file: the input's stream comes first (0x20),
// the file's after it (0x21), and both are shown by ffmpeg within their spans.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/dvd/SubtitleDvd_Support.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"

using namespace orv;
using namespace orv::subdvd;

namespace {

const std::vector<TSpan> InputSrtSpans = {{260, 700}, {2300, 3000}};

class InputSubtitles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Run_ = RunShared([](TSubConversion& V) {
            V.AddTitle(Fixture("dvdsub.mkv"));
            const std::string Srt = WriteFixture("beside.srt", "1\n00:00:00,260 --> 00:00:00,700\nEarly\n\n"
                                                               "2\n00:00:02,300 --> 00:00:03,000\nLate\n");
            return V.AddSubtitle(SFF_SRT, Srt, "en") != nullptr;
        });
    }
    static void TearDownTestSuite() { Run_.reset(); }
    void SetUp() override { ASSERT_TRUE(Run_->Ok) << Run_->Why(); }
    TSubConversion& Conv() { return *Run_->Conv; }
    static std::unique_ptr<TSharedRun> Run_;
};
std::unique_ptr<TSharedRun> InputSubtitles::Run_;

TEST_F(InputSubtitles, TheTrackAndTheFileAreTwoStreams) {
    auto S = SubpictureStreams(Conv().Vob());
    std::sort(S.begin(), S.end(), [](const TProbedStream& A, const TProbedStream& B) { return A.Id < B.Id; });
    ASSERT_EQ(S.size(), 2u) << Conv().Log();
    EXPECT_EQ(S[0].Id, "0x20");
    EXPECT_EQ(S[1].Id, "0x21");
    EXPECT_EQ(S[0].Codec, "dvd_subtitle");
    EXPECT_EQ(S[1].Codec, "dvd_subtitle");
#ifdef ORV_HAVE_DVDREAD
    structtest::TDvdreadView R(Conv().Root(), 1);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    EXPECT_EQ(R.Vts(1)->vtsi_mat->nr_of_vts_subp_streams, 2);
#endif
}

TEST_F(InputSubtitles, TheTrackIsShownWithinItsSpans) {
    // The stream in the VOB comes first: 0:s:0 is the first stream ffmpeg found.
    const auto Spans = ProbedSpans(Fixture("dvdsub.mkv"));
    ASSERT_EQ(Spans.size(), 2u);
    const auto S = SubpictureStreams(Conv().Vob());
    ASSERT_EQ(S.size(), 2u);
    const int Track = S[0].Id == "0x20" ? 0 : 1;
    EXPECT_EQ(SpanMismatches(Overlay(Conv().Vob(), Track), PalFrameMs, Spans), "");
    EXPECT_EQ(SpanMismatches(Overlay(Conv().Vob(), 1 - Track), PalFrameMs, InputSrtSpans), "");
}

TEST_F(InputSubtitles, TheBoxKeepsItsPlaceAndItsContrast) {
    const auto S = SubpictureStreams(Conv().Vob());
    ASSERT_EQ(S.size(), 2u);
    const TOverlay O = Overlay(Conv().Vob(), S[0].Id == "0x20" ? 0 : 1);
    // 240 x 40 at row 400 (half size: 120 x 20 at row 200), frame and inside unlike each other.
    const std::size_t At = 30;
    const auto Rows = O.ChangedRows(At);
    EXPECT_NEAR(Rows.first, 200, 1);
    EXPECT_NEAR(Rows.second, 219, 1);
    EXPECT_NEAR(O.Changed(At), 120 * 20, 120);
    const std::size_t Row = 210 * static_cast<std::size_t>(O.Width);
    const int Border = O.Over[At][Row + 101], Inside = O.Over[At][Row + 160];
    EXPECT_GT(Inside - Border, 100) << "border " << Border << ", inside " << Inside;
}

}  // namespace
