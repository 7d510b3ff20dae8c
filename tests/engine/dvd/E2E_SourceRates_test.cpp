// Sources whose picture rate differs from the disc's, or that come in the disc's own rate
// as MPEG-2 with only some pictures stamped: every output picture shows the source
// picture nearest to its time, and every beep stays with its flash. Each clip carries its
// picture number (modulo 24) as the grey level of its top band, a white picture and a
// 40 ms beep every second from 1 s. Judged by ffprobe: the pictures on the disc, which
// source picture each of them shows, and the flash-to-beep offsets on the disc against
// the source's. Rows: 50 fps to PAL and 59.94 fps to NTSC (the even pictures survive); a
// phone clip of 30 then 24 pictures per second (variable rate) to PAL and to NTSC; PAL
// and NTSC discs made by the program, and their VOB alone, converted again (picture for
// picture).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"

using namespace orv;
using namespace orv::e2e;

namespace {

enum class TRateSource { Clip, OwnDisc, OwnVob };

struct TRateCase {
    const char* Label;
    TRateSource Kind;
    const char* Rate;     // the clip's rate; "vfr": 2 s at 30 then 2 s at 24 pictures per second
    const char* Format;   // the clip's file name extension
    bool Pal;             // the disc's standard
    bool Forced;          // the standard is chosen by the user (else by the source's rate)
    int Lead;             // how many pictures after the nearest a slot may show (a repeat fills
                          // the free slots before its own picture)
    bool Tool;            // converted by dvdconvert too
};

void PrintTo(const TRateCase& C, std::ostream* Os) { *Os << C.Label; }

// The mean luma of a crop of every decoded picture, with its time (seconds).
std::vector<std::pair<double, double>> CropLevels(const std::string& File, const std::string& Crop) {
    std::vector<std::pair<double, double>> Out;
    const std::string Graph = "movie=filename='" + File + "',crop=" + Crop + ",signalstats";
    for (const std::string& L : test::OutputLines({"ffprobe", "-v", "error", "-f", "lavfi", "-i", Graph,
                                                 "-show_entries", "frame=pts_time:frame_tags=lavfi.signalstats.YAVG",
                                                 "-of", "csv=p=0"})) {
        const std::size_t Comma = L.find(',');
        if (Comma == std::string::npos) continue;
        Out.emplace_back(std::atof(L.c_str()), std::atof(L.c_str() + Comma + 1));
    }
    return Out;
}

// The picture number (modulo 24) of every decoded picture, with its time: the left half
// of the top band is 16 + 8 n, its right half 16 + 8 x 23, which tells how the file's
// levels were scaled.
struct TBandPicture {
    double Time;
    int Number;
};
std::vector<TBandPicture> BandNumbers(const std::string& File) {
    const auto Number = CropLevels(File, "iw/2-16:ih/4-8:8:4"), Reference = CropLevels(File, "iw/2-16:ih/4-8:iw/2+8:4");
    std::vector<TBandPicture> Out;
    for (std::size_t i = 0; i < Number.size() && i < Reference.size(); ++i) {
        const double Step = Reference[i].second > 16 + 8 ? (Reference[i].second - 16) / 23 : 8;
        Out.push_back({Number[i].first, static_cast<int>(std::lround((Number[i].second - 16) / Step))});
    }
    return Out;
}

std::string RateClip(const TRateCase& C) {
    const bool Vfr = std::string(C.Rate) == "vfr";
    const std::string Band = "geq=lum='if(lt(Y,32),if(lt(X,W/2),16+8*mod(N,24),200),lum(X,Y))':cb='if(lt(Y,32),128,cb(X,Y))':"
                             "cr='if(lt(Y,32),128,cr(X,Y))'";
    // The flash lights the pictures in the first 1/120 s of every second from 1 s: the
    // picture at the whole second.
    const std::string Flash = "drawbox=x=0:y=32:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t,1),0.008)*gte(t,0.5)'";
    const std::string Seconds = Vfr ? "4" : "3";
    std::string Video = Vfr ? "testsrc2=size=160x128:rate=120:duration=4," + Flash +
                                  ",select='if(lt(t,2),not(mod(n,4)),not(mod(n,5)))'," + Band
                            : "testsrc2=size=160x128:rate=" + std::string(C.Rate) + ":duration=3," + Flash + "," + Band;
    std::vector<std::string> Args = {
        "-f", "lavfi", "-i", Video, "-f", "lavfi", "-i",
        "sine=frequency=1000:sample_rate=48000:samples_per_frame=48:duration=" + Seconds +
            ",volume='lt(mod(t,1),0.04)*gte(t,0.5)':eval=frame"};
    if (Vfr) Args.insert(Args.end(), {"-vsync", "vfr"});
    std::vector<std::string> Codec = {"-c:v", "mpeg4", "-q:v", "2"};
    std::string Encoders;
    test::RunForOutput({"ffmpeg", "-hide_banner", "-encoders"}, &Encoders, test::TToolStream::Null);
    if (Encoders.find("libx264") != std::string::npos) Codec = {"-c:v", "libx264", "-preset", "veryfast"};
    Args.insert(Args.end(), Codec.begin(), Codec.end());
    Args.insert(Args.end(), {"-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-b:a", "128k"});
    std::string Name = std::string("rates-") + (Vfr ? "vfr" : C.Rate) + "." + C.Format;
    std::replace(Name.begin(), Name.end(), '/', '_');
    return MadeClip(Name, Args);
}

// A disc made by dvdconvert from a clip of the case's rate: its VIDEO_TS.
std::string OwnDisc(const TRateCase& C) {
    TRateCase Clip = C;
    Clip.Kind = TRateSource::Clip;
    const std::string Source = RateClip(Clip);
    std::string Name = std::string("rates-disc-") + C.Rate;
    std::replace(Name.begin(), Name.end(), '/', '_');
    return SharedFolder(Name, [&](const std::string& Folder) {
               const test::TToolResult R = RunDvdconvert({"--no-menu", "-o", Folder + "/disc", Source});
               if (R.ExitCode != 0) throw std::runtime_error("dvdconvert failed: " + R.Err);
           }) +
           "/disc/VIDEO_TS/";
}

class SourceRates : public testing::TestWithParam<TRateCase> {
protected:
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffmpeg");
        ORV_REQUIRE_TOOL("ffprobe");
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }

    // The source as converted: a clip, a disc's title set (by its IFO) or its VOB; the
    // file judged as the source.
    std::string Source(std::string& Judged) const {
        const TRateCase& C = GetParam();
        if (C.Kind == TRateSource::Clip) return Judged = RateClip(C);
        const std::string VideoTs = OwnDisc(C);
        Judged = VideoTs + "VTS_01_1.VOB";
        return C.Kind == TRateSource::OwnDisc ? VideoTs + "VTS_01_0.IFO" : Judged;
    }

    // The disc's pictures, which source pictures they show, and the flash-to-beep offsets.
    void Judge(const std::string& Was, const std::string& Vob, const std::string& Log) const {
        const TRateCase& C = GetParam();
        const std::vector<TBandPicture> From = BandNumbers(Was), To = BandNumbers(Vob);
        ASSERT_GT(From.size(), 50u);
        const double Period = C.Pal ? 0.040 : 1.001 / 30;

        // Slot j (at j periods after the first picture) shows the source picture nearest to
        // its time, ties to the earlier one, or up to Lead pictures after that one.
        const double Span = From.back().Time - From.front().Time;
        const std::size_t Expected = static_cast<std::size_t>(std::lround(Span / Period)) + 1;
        EXPECT_NEAR(static_cast<double>(To.size()), static_cast<double>(Expected), 1.0) << Log;
        std::string Wrong;
        int WrongCount = 0;
        for (std::size_t j = 0; j < To.size(); ++j) {
            const double At = From.front().Time + static_cast<double>(j) * Period;
            std::size_t Near = 0;
            for (std::size_t i = 1; i < From.size(); ++i)
                if (std::fabs(From[i].Time - At) < std::fabs(From[Near].Time - At) - 0.001) Near = i;
            bool Ok = false;
            for (int k = 0; k <= C.Lead && Near + static_cast<std::size_t>(k) < From.size(); ++k)
                Ok = Ok || From[Near + static_cast<std::size_t>(k)].Number == To[j].Number;
            if (!Ok && ++WrongCount <= 5)
                Wrong += " slot " + std::to_string(j) + " shows " + std::to_string(To[j].Number) + " for " +
                         std::to_string(From[Near].Number) + ";";
        }
        EXPECT_EQ(WrongCount, 0) << Wrong << "\n" << Log;

        const std::vector<double> WasOff = BeepOffsets(Was, 0), IsOff = BeepOffsets(Vob, 0);
        ASSERT_GE(WasOff.size(), 2u);
        ASSERT_EQ(IsOff.size(), WasOff.size()) << Log;
        for (std::size_t k = 0; k < WasOff.size(); ++k) {
            ASSERT_FALSE(std::isnan(WasOff[k]));
            ASSERT_FALSE(std::isnan(IsOff[k])) << "no beep near flash " << k;
            EXPECT_NEAR(IsOff[k], WasOff[k], 0.040) << "flash " << k << "\n" << Log;
        }
    }
};

TEST_P(SourceRates, EveryPictureNearestToItsTimeAndInSync) {
    std::string Was;
    const std::string In = Source(Was);
    TConversion Conv;
    Tav_titleset* Ts = Conv.AddTitle("rates");
    Conv.AddInput(*Ts, In);
    if (GetParam().Forced) Conv.Driver().SetVideoStandard(GetParam().Pal ? vs_forcepal : vs_forcentsc);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    Judge(Was, Conv.Vob(1), Conv.Log());
}

// dvdconvert takes its own path to the driver: the rows marked for it.
class SourceRatesByTool : public SourceRates {};

TEST_P(SourceRatesByTool, DvdconvertAlike) {
    ASSERT_FALSE(DvdconvertPath().empty());
    std::string Was;
    const std::string In = Source(Was);
    test::TempDir Dir;
    std::vector<std::string> Args = {"--no-menu", "-o", Dir.str() + "disc", In};
    if (GetParam().Forced) Args.insert(Args.begin(), GetParam().Pal ? "--pal" : "--ntsc");
    const test::TToolResult R = RunDvdconvert(Args);
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    Judge(Was, Dir.str() + "disc/VIDEO_TS/VTS_01_1.VOB", R.Out + R.Err);
}

const TRateCase RateCases[] = {
    {"FiftyToPal", TRateSource::Clip, "50", "mp4", true, false, 0, true},
    {"FiftyNineToNtsc", TRateSource::Clip, "60000/1001", "mp4", false, false, 0, false},
    {"PhoneThirtyThenTwentyFourToPal", TRateSource::Clip, "vfr", "mp4", true, true, 1, false},
    {"PhoneThirtyThenTwentyFourToNtsc", TRateSource::Clip, "vfr", "mp4", false, false, 1, false},
    {"OwnPalDisc", TRateSource::OwnDisc, "25", "mp4", true, false, 0, true},
    {"OwnPalVob", TRateSource::OwnVob, "25", "mp4", true, false, 0, false},
    {"OwnNtscDisc", TRateSource::OwnDisc, "30000/1001", "mp4", false, false, 0, false},
    {"OwnNtscVob", TRateSource::OwnVob, "30000/1001", "mp4", false, false, 0, false}};

INSTANTIATE_TEST_SUITE_P(
    Rows, SourceRates, testing::ValuesIn(RateCases),
    [](const testing::TestParamInfo<TRateCase>& I) { return std::string(I.param.Label); });

std::vector<TRateCase> ToolRows() {
    std::vector<TRateCase> Rows;
    for (const TRateCase& C : RateCases)
        if (C.Tool) Rows.push_back(C);
    return Rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, SourceRatesByTool, testing::ValuesIn(ToolRows()),
                         [](const testing::TestParamInfo<TRateCase>& I) { return std::string(I.param.Label); });

}  // namespace
