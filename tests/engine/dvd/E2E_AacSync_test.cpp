// H.264 with AAC sound in MP4, the commonest download. ffmpeg's AAC encoder primes its
// output: the first packet lies 1024 samples (21.33 ms) before the stream's time 0, and
// the decoder drops it. That sound is not part of the stream, so the pictures start with
// it: none is repeated to fill a gap before them, the disc holds as many pictures as the
// source (before pulldown), and every beep stays with its flash, in every audio stream.
// Judged by ffprobe (pictures, flashes, beeps).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;

namespace {

struct TAacCase {
    const char* Rate;
    int AudioStreams;
    const char* Label;
};

void PrintTo(const TAacCase& C, std::ostream* Os) { *Os << C.Rate << " fps, " << C.AudioStreams << " AAC"; }

class AacSource : public testing::TestWithParam<TAacCase> {
protected:
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffprobe");
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }
};

TEST_P(AacSource, KeepsItsPicturesAndItsSync) {
    const TAacCase& C = GetParam();
    const std::string Source = AacClip(C.Rate, C.AudioStreams);

    TConversion Conv;
    Tav_titleset* Ts = Conv.AddTitle("aac");
    Conv.AddInput(*Ts, Source);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    const std::string Vob = Conv.Vob(1), Log = Conv.Log();

    EXPECT_EQ(DecodeErrors(Vob), "");
    const int SourcePictures = DecodedFrames(Source);
    ASSERT_GT(SourcePictures, 140);
    EXPECT_EQ(DecodedFrames(Vob), SourcePictures) << Log;
    EXPECT_EQ(Log.find("frames duplicated"), std::string::npos) << Log;

    for (int a = 0; a < C.AudioStreams; ++a) {
        SCOPED_TRACE("audio stream " + std::to_string(a));
        const std::vector<double> Was = BeepOffsets(Source, a), Is = BeepOffsets(Vob, a);
        ASSERT_EQ(Was.size(), 3u);
        ASSERT_EQ(Is.size(), Was.size());
        for (std::size_t k = 0; k < Was.size(); ++k) {
            ASSERT_FALSE(std::isnan(Was[k]));
            ASSERT_FALSE(std::isnan(Is[k])) << "no beep near flash " << k;
            EXPECT_NEAR(Is[k], Was[k], 0.040) << "flash " << k << "\n" << Log;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AacSource,
                         testing::Values(TAacCase{"24000/1001", 2, "Film"}, TAacCase{"25", 1, "Pal"},
                                         TAacCase{"30000/1001", 1, "Ntsc"}),
                         [](const testing::TestParamInfo<TAacCase>& I) { return std::string(I.param.Label); });

}  // namespace
