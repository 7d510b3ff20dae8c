// DVD-Video folders as sources: discs authored by dvdauthor (PAL and NTSC, 4:3 and 16:9,
// AC-3, MP2, LPCM 16 and 24 bits, DTS, two VOB ids, sub-pictures from an SRT file) are
// converted into new discs, and those discs converted once more. Each new disc is judged
// by outside readers only: libdvdread opens it without complaint, libdvdnav plays it,
// ffmpeg decodes it, and lsdvd and ffprobe find the duration, the streams, their
// languages and the sub-picture palette of the disc it came from, with every beep and
// sub-picture within one frame of the picture it belongs to. The dvdconvert command takes
// a DVD folder, its VIDEO_TS or one IFO as a file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/DvdSourceDiscs.h"
#include "tests/support/LsdvdReport.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

// Stops a test whose outside tools are missing: a failure in CI, a skip elsewhere.
#define ORV_REQUIRE_DVD_SOURCE_TOOLS()                                                  \
    do {                                                                               \
        std::vector<std::string> Missing_ = test::MissingDvdSourceTools();             \
        for (const char* T : {"lsdvd", "ffprobe"})                                     \
            if (!test::ProgramOnPath(T)) Missing_.push_back(T);                        \
        if (!Missing_.empty()) {                                                       \
            if (test::RunningInCi()) FAIL() << "missing tool: " << Missing_.front();   \
            GTEST_SKIP() << "missing tool: " << Missing_.front();                      \
        }                                                                              \
    } while (0)

struct TSourceCase {
    const char* Disc;
    bool Pal;
    bool Wide;
    int Audio;
    int Subpictures;
    int Flashes;  // one per source VOB
};

void PrintTo(const TSourceCase& C, std::ostream* Os) { *Os << C.Disc; }

// When things happen in a title's VOB, in seconds: the white pictures, the beeps of each
// audio stream near them, the sub-picture units.
struct TDiscMarks {
    std::vector<double> Flashes;
    std::vector<std::vector<double>> Offsets;  // [audio stream][flash]: beep minus flash
    std::vector<double> Subpictures;
};

std::vector<double> SubpictureTimes(const std::string& Vob) {
    std::vector<double> T;
    for (const std::string& L : test::OutputLines({"ffprobe", "-v", "error", "-select_streams", "s", "-show_entries",
                                             "packet=pts_time", "-of", "csv=p=0", Vob}))
        if (L != "N/A") T.push_back(std::atof(L.c_str()));
    return T;
}

// The beep of the audio stream with index Audio in the file nearest to At minus At:
// the first 1 ms window above -30 dB within 0.3 s of At; NaN when there is none.
double BeepOffset(const std::string& Vob, int Audio, double At) {
    const std::string Graph = "amovie=filename='" + Vob + "':si=" + std::to_string(Audio) +
                              ",atrim=start=" + std::to_string(std::max(0.0, At - 0.3)) + ":end=" +
                              std::to_string(At + 0.3) + "," + PeakPerMillisecond;
    double Best = NAN;
    for (const std::string& L : test::OutputLines({"ffprobe", "-v", "error", "-f", "lavfi", "-i", Graph, "-show_entries",
                                             "frame=pts_time:frame_tags=lavfi.astats.Overall.Peak_level", "-of",
                                             "csv=p=0"})) {
        const std::size_t Comma = L.find(',');
        if (Comma == std::string::npos) continue;
        const double T = std::atof(L.c_str()), Db = std::strtod(L.c_str() + Comma + 1, nullptr);
        if (Db > -30 && (std::isnan(Best) || std::fabs(T - At) < std::fabs(Best))) Best = T - At;
    }
    return Best;
}

TDiscMarks DiscMarksOf(const std::string& Vob, int AudioStreams) {
    TDiscMarks M;
    for (const TFlash& F : FindFlashes(Vob)) M.Flashes.push_back(F.Time);
    // Audio stream indexes as ffmpeg's movie sources count them: all streams of the file.
    std::vector<int> Audio;
    const auto Lines = test::OutputLines({"ffprobe", "-v", "error", "-show_entries", "stream=index,codec_type", "-of",
                                    "csv=p=0", Vob});
    for (const std::string& L : Lines)
        if (L.find(",audio") != std::string::npos) Audio.push_back(std::atoi(L.c_str()));
    (void)AudioStreams;
    for (std::size_t a = 0; a < Audio.size(); ++a) {
        M.Offsets.emplace_back();
        for (double F : M.Flashes) M.Offsets.back().push_back(BeepOffset(Vob, Audio[a], F));
    }
    M.Subpictures = SubpictureTimes(Vob);
    return M;
}

int Channel(const std::string& Hex, int Shift) { return static_cast<int>((std::strtoul(Hex.c_str(), nullptr, 16) >> Shift) & 0xFF); }

class DvdSource : public testing::TestWithParam<TSourceCase> {
protected:
    void SetUp() override {
        ORV_REQUIRE_DVD_SOURCE_TOOLS();
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }

    // Converts the title set of the folder Root into a new disc and judges it against the
    // folder it came from.
    void ConvertAndJudge(TConversion& Conv, const std::string& Root, const std::string& Step) {
        SCOPED_TRACE(Step);
        const TSourceCase& C = GetParam();
        const double Frame = C.Pal ? 1.0 / 25 : 1001.0 / 30000;
        Tav_titleset* Ts = Conv.AddTitle(Step);
        TAv_input_file* In = Conv.AddInput(*Ts, Root + "/VIDEO_TS/VTS_01_0.IFO");
        ASSERT_EQ(In->FormatName(), "IFO/VOB/BUP");
        ASSERT_TRUE(Conv.Run()) << Conv.Log();

        // libdvdread and libdvdnav.
        bool AllOpen = false;
        EXPECT_EQ(DvdreadComplaints(Conv.Root(), 1, &AllOpen), "");
        EXPECT_TRUE(AllOpen);
        const TNavPlay Play = PlayFromFirstPlay(Conv.Root());
        EXPECT_EQ(Play.Error, "");
        EXPECT_EQ(Play.Log, "");
        EXPECT_NE(Play.End, "");
        EXPECT_EQ(Play.Cells, ExpectedCells(Conv.Root(), 1));
        const auto It = Play.TitleSectors.find(1);
        EXPECT_EQ(It == Play.TitleSectors.end() ? 0 : It->second, VobSectors(Conv.VideoTs(), 1));

        // lsdvd: the title the source has, with its streams, languages and palette.
        std::string Error;
        const auto Source = test::LsdvdTitlesOf(Root, &Error);
        const auto Made = test::LsdvdTitlesOf(Conv.Root(), &Error);
        ASSERT_EQ(Source.size(), 1u) << Error;
        ASSERT_EQ(Made.size(), 1u) << Error;
        const test::TLsdvdTitle& S = Source[0];
        const test::TLsdvdTitle& M = Made[0];
        // The demuxer read the source as lsdvd reads it.
        EXPECT_EQ(In->AudioCount, static_cast<int>(S.Audio.size()));
        EXPECT_EQ(In->SubtitleCount, static_cast<int>(S.Subpictures.size()));
        EXPECT_NEAR(In->Duration / 1e6, S.Length, 0.1);
        EXPECT_EQ(M.Format, C.Pal ? "PAL" : "NTSC");
        EXPECT_EQ(M.Aspect, C.Wide ? "16/9" : "4/3");
        EXPECT_EQ(M.Width, 720);
        EXPECT_NEAR(M.Length, S.Length, 0.1);
        ASSERT_EQ(M.Audio.size(), S.Audio.size());
        ASSERT_EQ(static_cast<int>(M.Audio.size()), C.Audio);
        for (std::size_t a = 0; a < M.Audio.size(); ++a) {
            EXPECT_EQ(M.Audio[a].LangCode, S.Audio[a].LangCode) << "audio " << a;
            EXPECT_EQ(M.Audio[a].Frequency, 48000) << "audio " << a;
        }
        ASSERT_EQ(M.Subpictures.size(), S.Subpictures.size());
        ASSERT_EQ(static_cast<int>(M.Subpictures.size()), C.Subpictures);
        for (std::size_t s = 0; s < M.Subpictures.size(); ++s)
            EXPECT_EQ(M.Subpictures[s].LangCode, S.Subpictures[s].LangCode) << "sub-picture " << s;
        ASSERT_EQ(M.Palette.size(), 16u);
        ASSERT_EQ(S.Palette.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i)
            for (int Shift : {16, 8, 0})
                EXPECT_NEAR(Channel(M.Palette[i], Shift), Channel(S.Palette[i], Shift), 2)
                    << "colour " << i << ": " << M.Palette[i] << " for " << S.Palette[i];

        // ffprobe and ffmpeg.
        const std::string Vob = Conv.Vob(1), SourceVob = Root + "/VIDEO_TS/VTS_01_1.VOB";
        EXPECT_EQ(DecodeErrors(Vob), "");
        const auto Streams = ProbeStreams(Vob);
        int Audio = 0, Subtitles = 0;
        for (const e2e::TStream& St : Streams) {
            Audio += St.at("codec_type") == "audio";
            Subtitles += St.at("codec_type") == "subtitle";
        }
        EXPECT_EQ(Audio, C.Audio) << StreamsText(Streams);
        EXPECT_EQ(Subtitles, C.Subpictures) << StreamsText(Streams);
        ASSERT_FALSE(Streams.empty());
        EXPECT_EQ(Streams[0].at("codec_name"), "mpeg2video");
        EXPECT_EQ(Streams[0].at("height"), C.Pal ? "576" : "480");
        EXPECT_EQ(Streams[0].at("display_aspect_ratio"), C.Wide ? "16:9" : "4:3");
        EXPECT_NEAR(DecodedFrames(Vob), DecodedFrames(SourceVob), 1);

        // Every beep and sub-picture stays within one frame of its picture, as on the
        // authored disc the conversions began with.
        const TDiscMarks& Was = Original();
        const TDiscMarks Is = DiscMarksOf(Vob, C.Audio);
        ASSERT_EQ(static_cast<int>(Was.Flashes.size()), C.Flashes);
        ASSERT_EQ(Is.Flashes.size(), Was.Flashes.size());
        ASSERT_EQ(static_cast<int>(Is.Offsets.size()), C.Audio);
        // Every stream of the authored disc beeps with its picture.
        for (const auto& Stream : Was.Offsets)
            for (double Offset : Stream) ASSERT_LT(std::fabs(Offset), Frame / 2) << "the authored disc is off";
        for (int a = 0; a < C.Audio; ++a)
            for (std::size_t k = 0; k < Was.Flashes.size(); ++k) {
                const double After = Is.Offsets[static_cast<std::size_t>(a)][k];
                ASSERT_FALSE(std::isnan(After)) << "no beep in audio " << a;
                EXPECT_LT(std::fabs(After), Frame) << "flash " << k << ", audio " << a;
            }
        if (C.Subpictures > 0) {
            ASSERT_FALSE(Was.Subpictures.empty());
            ASSERT_FALSE(Is.Subpictures.empty());
            EXPECT_LT(std::fabs((Is.Subpictures[0] - Is.Flashes[0]) - (Was.Subpictures[0] - Was.Flashes[0])), Frame);
        }
    }

    // The marks of the authored disc (its VOB ids restart their clocks: the first VOB's).
    const TDiscMarks& Original() {
        if (!Original_) {
            const TSourceCase& C = GetParam();
            Original_ = std::make_unique<TDiscMarks>(DiscMarksOf(test::DvdSourceDisc(C.Disc) + "/VIDEO_TS/VTS_01_1.VOB", C.Audio));
        }
        return *Original_;
    }
    std::unique_ptr<TDiscMarks> Original_;
};

TEST_P(DvdSource, ConvertsIntoADiscThatConvertsAgain) {
    const std::string Authored = test::DvdSourceDisc(GetParam().Disc);
    TConversion First;
    ConvertAndJudge(First, Authored, "from the authored disc");
    if (HasFatalFailure()) return;
    TConversion Second;
    ConvertAndJudge(Second, First.Root(), "from the converted disc");
}

INSTANTIATE_TEST_SUITE_P(Discs, DvdSource,
                         testing::Values(TSourceCase{"pal", true, false, 3, 1, 2},
                                         TSourceCase{"ntsc", false, true, 2, 1, 1}),
                         [](const testing::TestParamInfo<TSourceCase>& I) { return std::string(I.param.Disc); });

// ---- the command ----------------------------------------------------------------------

class DvdSourceTool : public testing::Test {
protected:
    void SetUp() override {
        if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
        ORV_REQUIRE_DVD_SOURCE_TOOLS();
    }
    test::TToolResult Convert(const std::string& Input) {
        return test::RunTool({DvdconvertPath(), "-o", Out(), Input});
    }
    std::string Out() const { return Dir.path().string() + "/disc"; }
    test::TempDir Dir;
};

TEST_F(DvdSourceTool, AFolderGivesOneTitlePerTitleSet) {
    const std::string Source = test::DvdSourceDisc("twosets");
    const test::TToolResult R = Convert(Source);
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    std::string Error;
    const auto Titles = test::LsdvdTitlesOf(Out(), &Error);
    ASSERT_EQ(Titles.size(), 2u) << Error;
    EXPECT_EQ(Titles[0].Aspect, "4/3");
    EXPECT_EQ(Titles[1].Aspect, "16/9");
    ASSERT_EQ(Titles[0].Audio.size(), 1u);
    ASSERT_EQ(Titles[1].Audio.size(), 1u);
    EXPECT_EQ(Titles[0].Audio[0].LangCode, "de");
    EXPECT_EQ(Titles[1].Audio[0].LangCode, "fr");
    bool AllOpen = false;
    EXPECT_EQ(DvdreadComplaints(Out(), 2, &AllOpen), "");
    EXPECT_TRUE(AllOpen);
}

TEST_F(DvdSourceTool, OneIfoGivesItsTitleSet) {
    const test::TToolResult R = Convert(test::DvdSourceDisc("twosets") + "/VIDEO_TS/VTS_02_0.IFO");
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    const auto Titles = test::LsdvdTitlesOf(Out());
    ASSERT_EQ(Titles.size(), 1u);
    EXPECT_EQ(Titles[0].Aspect, "16/9");
    ASSERT_EQ(Titles[0].Audio.size(), 1u);
    EXPECT_EQ(Titles[0].Audio[0].LangCode, "fr");
}

TEST_F(DvdSourceTool, AFolderWithoutTitleSetsIsRefused) {
    test::TempDir Empty;
    // A video manager alone.
    test::WriteFile(Empty.file("VIDEO_TS/VIDEO_TS.IFO"),
                    test::ReadFile(test::DvdSourceDisc("twosets") + "/VIDEO_TS/VIDEO_TS.IFO"));
    const test::TToolResult R = Convert(Empty.path().string());
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find("no title set"), std::string::npos) << R.Err;
}

}  // namespace
