// Subtitles of two titles in one run: each title set carries only its own files' stream,
// from 0x20, with a subtitle from the very first picture on; a subtitle file that cannot
// be read fails the run instead of leaving its stream out.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/dvd/SubtitleDvd_Support.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"

using namespace orv;
using namespace orv::subdvd;

namespace {

// The spans of first.srt written below; the first starts at 0, so picture 0 lies at an edge, which
// SpanMismatches skips and TheFirstPictureAlreadyShowsASubtitleStartingAtZero checks on its own.
const std::vector<TSpan> TitleSrtSpans = {{0, 500}, {1500, 2100}};

class TwoTitles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Run_ = RunShared([](TSubConversion& V) {
            V.AddTitle(Fixture("pal.mkv"));
            const std::string Srt = WriteFixture("first.srt", "1\n00:00:00,000 --> 00:00:00,500\nAt once\n\n"
                                                              "2\n00:00:01,500 --> 00:00:02,100\nLater\n");
            // A refused SRT ends the setup before the second title is added, and the suite then
            // fails in SetUp with the log.
            if (!V.AddSubtitle(SFF_SRT, Srt, "en")) return false;
            V.AddTitle(Fixture("pal.mkv"));
            return V.AddSubtitle(SFF_SUBIDX, Fixture("box.idx"), "de") != nullptr;
        });
    }
    static void TearDownTestSuite() { Run_.reset(); }
    void SetUp() override { ASSERT_TRUE(Run_->Ok) << Run_->Why(); }
    TSubConversion& Conv() { return *Run_->Conv; }
    static std::unique_ptr<TSharedRun> Run_;
};
std::unique_ptr<TSharedRun> TwoTitles::Run_;

TEST_F(TwoTitles, EachTitleSetHasItsOwnStream) {
    for (int Ts = 1; Ts <= 2; ++Ts) {
        const auto S = SubpictureStreams(Conv().Vob(Ts));
        ASSERT_EQ(S.size(), 1u) << "title set " << Ts;
        EXPECT_EQ(S[0].Id, "0x20") << "title set " << Ts;
    }
#ifdef ORV_HAVE_DVDREAD
    structtest::TDvdreadView R(Conv().Root(), 2);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    for (int Ts = 1; Ts <= 2; ++Ts) EXPECT_EQ(R.Vts(Ts)->vtsi_mat->nr_of_vts_subp_streams, 1) << "title set " << Ts;
    // The language code packs its two letters high byte first, so "en" is ('e' << 8) | 'n'.
    EXPECT_EQ(R.Vts(1)->vtsi_mat->vts_subp_attr[0].lang_code, ('e' << 8) | 'n');
    EXPECT_EQ(R.Vts(2)->vtsi_mat->vts_subp_attr[0].lang_code, ('d' << 8) | 'e');
#endif
}

TEST_F(TwoTitles, EachTitleShowsItsOwnSubtitlesWithinTheirSpans) {
    EXPECT_EQ(SpanMismatches(Overlay(Conv().Vob(1), 0), PalFrameMs, TitleSrtSpans), "");
    // The expected spans are those ffprobe decodes from box.idx itself, so spumux's own timing
    // offset is part of the expectation.
    EXPECT_EQ(SpanMismatches(Overlay(Conv().Vob(2), 0), PalFrameMs, ProbedSpans(Fixture("box.idx"))), "");
}

TEST_F(TwoTitles, TheFirstPictureAlreadyShowsASubtitleStartingAtZero) {
    const TOverlay O = Overlay(Conv().Vob(1), 0);
    // 100 changed pixels is well above the 20 that SpanMismatches needs to count a picture as
    // shown.
    EXPECT_GT(O.Changed(0), 100);
}

TEST(SubtitleFileMissing, FailsTheRun) {
    TSubConversion V;
    V.AddTitle(Fixture("pal.mkv"));
    const std::string Srt = WriteFixture("gone.srt", "1\n00:00:00,500 --> 00:00:01,000\nGone\n");
    ASSERT_NE(V.AddSubtitle(SFF_SRT, Srt, "en"), nullptr);
    // The file is removed only after AddSubtitle accepted it, so the failure can only come from
    // Run.
    std::filesystem::remove(Srt);
    EXPECT_FALSE(V.Run());
    EXPECT_NE(V.Log().find("E Subtitle preparation failed, Some files may be missing/corrupted."), std::string::npos)
        << V.Log();
}

}  // namespace
