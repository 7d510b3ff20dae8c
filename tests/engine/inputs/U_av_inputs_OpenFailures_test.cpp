// Inputs that do not open whole, made by the ffmpeg tool and damaged on purpose: a file
// that looks like a transport stream but holds no stream, and AAC sound whose decoder
// will not open (beside a video stream, or alone). The log names each failure once, with
// the library's code, and the input stays usable as far as it opened.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/base/U_Format.h"
#include "engine/inputs/U_av_inputs.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/DamagedMedia.h"
#include "tests/support/TempDir.h"

using namespace orv;

namespace {

struct TOpenCase {
    const char* Label;
    std::function<std::string(const std::string& Dir)> Make;
    bool Opens;
    bool DecodersOpen;  // OpenDecoders' result, for an input that opened
    // The error, with "%s" for the file's full name.
    const char* Error;
};

void PrintTo(const TOpenCase& C, std::ostream* Os) { *Os << C.Label; }

class DamagedInput : public ::testing::TestWithParam<TOpenCase> {
protected:
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(test::EnsureAvLoaded(&Msg)) << Msg;
    }
    test::TempDir Dir;
};

TEST_P(DamagedInput, ReportsWhatDoesNotOpen) {
    const TOpenCase& C = GetParam();
    const std::string File = C.Make(Dir.str());
    TAv_input_file In;
    test::TLogCollector Log(In);
    TFileCluster Files;
    test::MakeCluster(Files, File);
    In.SetFiles(Files);
    const std::string Error = Format(C.Error, {File});

    ASSERT_EQ(In.Open(), C.Opens) << Log.All();
    if (!C.Opens) {
        EXPECT_EQ(In.Problem, ipDoesNotOpen);
        EXPECT_EQ(In.StreamCount(), 0);
        EXPECT_LT(In.LastResult, 0);
        // Reading from it finds nothing, and a second attempt fails the same way.
        AVPacket* P = AvCodec.av_packet_alloc();
        EXPECT_FALSE(In.ReadPacket(P));
        AvCodec.av_packet_free(&P);
        EXPECT_FALSE(In.Open());
    } else {
        EXPECT_EQ(In.OpenDecoders(), C.DecodersOpen) << Log.All();
    }
    int Errors = 0, Found = 0;
    for (const test::TLogLine& L : Log.Lines) {
        if (L.Severity == EVT_ERROR) ++Errors;
        if (L.Severity == EVT_ERROR && L.Text == Error) ++Found;
    }
    EXPECT_EQ(Found, C.Opens ? 1 : 2) << Error << "\n" << Log.All();
    EXPECT_EQ(Errors, Found) << Log.All();
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedInput,
    ::testing::Values(
        TOpenCase{"NoStreamInfo", test::NoStreamsTs, false, false,
                  "[Code 0xDFB9B0BBh] - \"%s\": Cannot find stream info"},
        TOpenCase{"AudioDecoderBesideVideo", [](const std::string& D) { return test::BrokenAacMkv(D, true); }, true,
                  true, "[Code 0xFFFFFFDAh] - Decoder aac won't open"},
        TOpenCase{"NoDecoderOpens", [](const std::string& D) { return test::BrokenAacMkv(D, false); }, true, false,
                  "[Code 0xFFFFFFDAh] - Decoder aac won't open"}),
    [](const ::testing::TestParamInfo<TOpenCase>& I) { return std::string(I.param.Label); });

}  // namespace
