// Encoder options set by name on the library's MPEG-2 encoder: a refused option is
// reported by name, the ones the library no longer has are left out, and the values
// taken are the ones asked for.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/convert/U_av_convert_50_EncoderOptions.h"
#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AvPointers.h"
#include "tests/support/AvTestSupport.h"

using namespace orv;

namespace {

class EncoderOptions : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(test::EnsureAvLoaded(&Msg)) << Msg;
        const AVCodec* Codec = AvCodec.avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
        ASSERT_NE(Codec, nullptr);
        Context.reset(AvCodec.avcodec_alloc_context3(Codec));
        ASSERT_TRUE(Context);
    }
    std::int64_t Get(const char* Name) {
        std::int64_t V = -1;
        EXPECT_GE(AvUtil.av_opt_get_int(Context.get(), Name, AV_OPT_SEARCH_CHILDREN, &V), 0) << Name;
        return V;
    }
    TAvCodecContextPtr Context;
    std::vector<std::pair<std::string, std::string>> Refused;
    TEncoderOptions Opt{[this](const std::string& Name, const std::string& Why) { Refused.emplace_back(Name, Why); }};
};

TEST_F(EncoderOptions, TakenValuesAreSet) {
    EXPECT_TRUE(Opt.SetInt(Context.get(), "lmin", 472));
    EXPECT_TRUE(Opt.SetText(Context.get(), "mpv_flags", "+strict_gop"));
    EXPECT_TRUE(Opt.SetFloat(Context.get(), "rc_init_cplx", 0.0));
    EXPECT_TRUE(Opt.SetText(Context.get(), "motion_est", "epzs"));
    EXPECT_EQ(Get("lmin"), 472);
    EXPECT_TRUE(Refused.empty());
    EXPECT_EQ(Opt.Refused(), 0);
}

TEST_F(EncoderOptions, RefusedOptionsAreReportedByName) {
    EXPECT_FALSE(Opt.SetInt(Context.get(), "no_such_option", 3));
    EXPECT_FALSE(Opt.SetText(Context.get(), "motion_est", "no such method"));
    ASSERT_EQ(Refused.size(), 2u);
    EXPECT_EQ(Refused[0].first, "no_such_option");
    EXPECT_FALSE(Refused[0].second.empty());
    EXPECT_EQ(Refused[1].first, "motion_est");
    EXPECT_EQ(Opt.Refused(), 2);
}

// The biases are gone from the library: they are listed once and left out, so they
// neither fail nor warn on every title set. The list holds only names the library lacks.
TEST_F(EncoderOptions, RemovedOptionsAreLeftOut) {
    for (const char* Name : {"ibias", "pbias"}) {
        EXPECT_TRUE(EncoderOptionRemoved(Name));
        EXPECT_LT(AvUtil.av_opt_set_int(Context.get(), Name, 999999, AV_OPT_SEARCH_CHILDREN), 0) << Name;
        EXPECT_TRUE(Opt.SetInt(Context.get(), Name, 999999));
    }
    EXPECT_FALSE(EncoderOptionRemoved("lmin"));
    EXPECT_TRUE(Refused.empty());
}

}  // namespace
