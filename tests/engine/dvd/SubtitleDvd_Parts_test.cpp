// External subtitles of a title made of two parts (a film of 3.2 s and its continuation of
// 5.2 s, each in its own VOB whose times start at 0): subtitles in either part are shown
// at their title times, and a subtitle reaching past the end of the first part does not
// hold back a chapter of the second.
#include <gtest/gtest.h>

#include "tests/engine/dvd/SubtitleDvd_Support.h"

using namespace orv;
using namespace orv::subdvd;

namespace {

const std::vector<TSpan> Spans = {{500, 1000}, {2620, 5000}, {5500, 6100}, {7000, 7600}};

class TwoParts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Run_ = RunShared([](TSubConversion& V) {
            Tav_titleset* Ts = V.AddTitle(Fixture("pal.mkv"));
            TFileCluster Part;
            Part.AddFile(Fixture("long.mkv"), -1);
            TAv_input_file* Second = Ts->AddInputFile(Part, 0, 0, &Ts->InputFiles.GetItem(0), AvTimeMissing);
            if (!Second) return false;
            for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
            // Chapters of the second part, in its own times.
            Second->Chapters.Add(0);
            Second->Chapters.Add(5 * 90000);
            const std::string Srt = WriteFixture("parts.srt", "1\n00:00:00,500 --> 00:00:01,000\nOne\n\n"
                                                              "2\n00:00:02,620 --> 00:00:05,000\nAcross\n\n"
                                                              "3\n00:00:05,500 --> 00:00:06,100\nTwo\n\n"
                                                              "4\n00:00:07,000 --> 00:00:07,600\nThree\n");
            return V.AddSubtitle(SFF_SRT, Srt, "en") != nullptr;
        });
    }
    static void TearDownTestSuite() { Run_.reset(); }
    void SetUp() override { ASSERT_TRUE(Run_->Ok) << Run_->Why(); }
    TSubConversion& Conv() { return *Run_->Conv; }
    static std::unique_ptr<TSharedRun> Run_;
};
std::unique_ptr<TSharedRun> TwoParts::Run_;

TEST_F(TwoParts, EverySubtitleIsBuilt) {
    EXPECT_NE(Conv().Log().find("has provided 4 / 4 entries"), std::string::npos) << Conv().Log();
}

TEST_F(TwoParts, SubtitlesOfBothPartsAreShownAtTheirTitleTimes) {
    const TOverlay O = Overlay(Conv().Vob(), 0);
    EXPECT_EQ(O.Plain.size(), 210u);
    EXPECT_EQ(SpanMismatches(O, PalFrameMs, Spans), "");
}

TEST_F(TwoParts, TheSecondPartsChapterIsNotHeldBackByTheFirstPartsSubtitle) {
    // Key frames every 13 pictures (0.52 s), chapters placed from 0.4 s ahead: the key
    // frame at 4.68 s of the second part. The first part's last subtitle ends at 5.04 s of
    // the first VOB's times, which do not count in the second VOB.
    EXPECT_NE(Conv().Log().find("Chapter #2 start at 0:4.680"), std::string::npos) << Conv().Log();
}

}  // namespace
