// One of our own NTSC film discs converted again. A 23.976 source becomes a disc whose
// pictures are coded at 23.976 and shown at 29.97 by their repeat-field flags (soft
// pulldown). Read as a source, such a disc is film again: every picture is kept once, the
// new disc gets its pulldown back, and every beep stays with its flash, through the
// driver and through dvdconvert. Judged by ffprobe and ffmpeg (coded pictures, repeat
// flags, distinct pictures by mpdecimate, flashes and beeps).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::e2e;

namespace {

// What is judged of a disc's title: its pictures and its sync.
struct TFilmTitle {
    int Pictures = 0, Distinct = 0, Repeats = 0;
    std::vector<double> Offsets;
};

TFilmTitle Measure(const std::string& Vob) {
    return TFilmTitle{DecodedFrames(Vob), DistinctPictures(Vob), RepeatedFields(Vob), BeepOffsets(Vob, 0)};
}

class FilmDisc : public testing::Test {
protected:
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffprobe");
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }

    // Our own film disc, from a 23.976 clip, made and judged against the clip once for
    // both tests.
    void MakeFilmDisc() {
        Source_ = AacClip("24000/1001", 1);
        if (!First_) {
            First_ = std::make_unique<TConversion>();
            Tav_titleset* Ts = First_->AddTitle("film");
            First_->AddInput(*Ts, Source_);
            Made_ = First_->Run();
            if (Made_) Film_ = Measure(First_->Vob(1));
        }
        ASSERT_TRUE(Made_) << First_->Log();
        ASSERT_EQ(Film_.Pictures, DecodedFrames(Source_));
        ASSERT_GT(Film_.Repeats, Film_.Pictures / 3) << "the first disc has no pulldown";
        ASSERT_EQ(Film_.Offsets.size(), 3u);
    }
    static void TearDownTestSuite() { First_.reset(); }

    // The disc made again from the film disc keeps its pictures, its pulldown and its sync.
    void Judge(const std::string& Vob, const std::string& Log) {
        EXPECT_EQ(DecodeErrors(Vob), "");
        const TFilmTitle Again = Measure(Vob);
        EXPECT_EQ(Again.Pictures, Film_.Pictures) << Log;
        EXPECT_EQ(Again.Distinct, Film_.Distinct) << Log;
        EXPECT_EQ(Again.Repeats, Film_.Repeats) << Log;
        const std::vector<double> Source = BeepOffsets(Source_, 0);
        ASSERT_EQ(Source.size(), Film_.Offsets.size());
        ASSERT_EQ(Again.Offsets.size(), Film_.Offsets.size()) << Log;
        for (std::size_t k = 0; k < Film_.Offsets.size(); ++k) {
            ASSERT_FALSE(std::isnan(Again.Offsets[k])) << "no beep near flash " << k;
            EXPECT_NEAR(Again.Offsets[k], Film_.Offsets[k], 0.040) << "flash " << k << "\n" << Log;
            EXPECT_NEAR(Again.Offsets[k], Source[k], 0.040) << "flash " << k << "\n" << Log;
        }
    }

    std::string Source_;
    static std::unique_ptr<TConversion> First_;
    static bool Made_;
    static TFilmTitle Film_;
};

std::unique_ptr<TConversion> FilmDisc::First_;
bool FilmDisc::Made_ = false;
TFilmTitle FilmDisc::Film_;

TEST_F(FilmDisc, ConvertedAgainByTheDriverKeepsEveryPictureOnce) {
    MakeFilmDisc();
    if (HasFatalFailure()) return;
    TConversion Again;
    Tav_titleset* Ts = Again.AddTitle("again");
    TAv_input_file* In = Again.AddInput(*Ts, First_->VideoTs() + "VTS_01_0.IFO");
    ASSERT_EQ(In->FormatName(), "IFO/VOB/BUP");
    // The source is film: its pictures at 23.976, not 29.97.
    EXPECT_EQ(In->FrameRateNum, 24000);
    EXPECT_EQ(In->FrameRateDen, 1001);
    ASSERT_TRUE(Again.Run()) << Again.Log();
    const std::string Log = Again.Log();
    EXPECT_EQ(Log.find("frames duplicated"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("frames dropped"), std::string::npos) << Log;
    Judge(Again.Vob(1), Log);
}

TEST_F(FilmDisc, ConvertedAgainByDvdconvertKeepsEveryPictureOnce) {
    if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    MakeFilmDisc();
    if (HasFatalFailure()) return;
    test::TempDir Dir;
    const std::string Out = Dir.path().string() + "/disc";
    const test::TToolResult R = RunDvdconvert({"--no-menu", "-o", Out, First_->Root()});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    Judge(Out + "/VIDEO_TS/VTS_01_1.VOB", R.Out + R.Err);
}

}  // namespace
