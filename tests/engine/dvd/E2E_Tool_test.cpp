// The dvdconvert command: one title per file, the forcing options, the size target,
// its exit codes and its usage message.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

// The tool as a user runs it (a disc with a menu).
test::TToolResult ConvertAsIs(std::vector<std::string> Args) {
    Args.insert(Args.begin(), DvdconvertPath());
    return test::RunTool(Args);
}

// The tests that are not about the menu leave its encoding out.
test::TToolResult Convert(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "--no-menu");
    return ConvertAsIs(std::move(Args));
}

class DvdConvertTool : public testing::Test {
protected:
    void SetUp() override {
        ORV_REQUIRE(!DvdconvertPath().empty(), "dvdconvert is not built");
    }
    std::string Root() const { return Dir.path().string() + "/disc"; }
    std::string VideoTs() const { return Root() + "/VIDEO_TS/"; }
    test::TempDir Dir;
};

// With the program's defaults: a menu, titles played from the first one on.
TEST_F(DvdConvertTool, EachFileBecomesATitle) {
    const test::TToolResult R = ConvertAsIs({"-o", Root(), Clip("pal.mkv"), Clip("twoaudio.mkv")});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_TRUE(fs::is_directory(Root() + "/AUDIO_TS"));
    EXPECT_NE(R.Out.find("Progress "), std::string::npos);
    EXPECT_NE(R.Out.find("Encoding frame "), std::string::npos);
    EXPECT_NE(R.Out.find("DVD-Video folder written"), std::string::npos);

    bool AllOpen = false;
    EXPECT_EQ(DvdreadComplaints(Root(), 2, &AllOpen), "");
    EXPECT_TRUE(AllOpen);
    const TNavPlay Play = PlayFromFirstPlay(Root());
    EXPECT_EQ(Play.Error, "");
    EXPECT_EQ(Play.Log, "");
    EXPECT_EQ(Play.Cells, (std::vector<std::string>{"T1 C1", "T2 C1"}));
    EXPECT_NE(Play.End, "");
    for (int t = 1; t <= 2; ++t) {
        const auto It = Play.TitleSectors.find(t);
        EXPECT_EQ(It == Play.TitleSectors.end() ? 0 : It->second, VobSectors(VideoTs(), t)) << "title " << t;
    }
    std::string Error;
    const auto Titles = LsdvdTitles(Root(), &Error);
    ASSERT_EQ(Titles.size(), 2u) << Error;
    EXPECT_EQ(LsdvdCount(Titles[0], "frequency"), 1);
    EXPECT_EQ(LsdvdCount(Titles[1], "frequency"), 2);
    EXPECT_EQ(LsdvdValue(Titles[1], "vts"), "2");
    EXPECT_EQ(DecodeErrors(VideoTs() + "VTS_02_1.VOB"), "");
}

TEST_F(DvdConvertTool, StandardAndAspectCanBeForced) {
    const test::TToolResult R = Convert({"--ntsc", "--wide", "-o", Root(), Clip("pal.mkv")});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    const auto S = ProbeStreams(VideoTs() + "VTS_01_1.VOB");
    ASSERT_GE(S.size(), 1u);
    EXPECT_EQ(S[0].at("height"), "480");
    EXPECT_EQ(S[0].at("display_aspect_ratio"), "16:9");
    std::string Error;
    const auto Titles = LsdvdTitles(Root(), &Error);
    ASSERT_EQ(Titles.size(), 1u) << Error;
    EXPECT_EQ(LsdvdValue(Titles[0], "format"), "NTSC");
    EXPECT_EQ(LsdvdValue(Titles[0], "fps"), "29.97");
    EXPECT_EQ(LsdvdValue(Titles[0], "aspect"), "16/9");
    EXPECT_EQ(DvdreadComplaints(Root(), 1), "");
    EXPECT_EQ(DecodeErrors(VideoTs() + "VTS_01_1.VOB"), "");
}

TEST_F(DvdConvertTool, TargetSizeBoundsTheVideo) {
    const test::TToolResult R = Convert({"--target-mb", "1", "-o", Root(), Clip("pal.mkv")});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    // 1 MiB for 3 s: about 2.5 Mbit/s of video instead of the 8.3 Mbit/s a full disc allows.
    EXPECT_LT(fs::file_size(VideoTs() + "VTS_01_1.VOB"), 1300u * 1024);
    EXPECT_EQ(DvdreadComplaints(Root(), 1), "");
}

// A target that leaves nothing for the video: the titles after the first are left out, and
// the one kept is encoded at the lowest rate, never at the default one.
TEST_F(DvdConvertTool, UsedUpBudgetEncodesTheKeptTitleAtTheLowestRate) {
    ORV_REQUIRE_TOOL("ffprobe");
    std::vector<std::string> Args{"--target-mb", "0.05", "-o", Root()};
    for (const char* Name : {"a.mkv", "b.mkv", "c.mkv"}) {
        fs::copy_file(Clip("pal.mkv"), Dir.file(Name));
        Args.push_back(Dir.file(Name));
    }
    const test::TToolResult R = Convert(Args);
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_NE(R.Out.find("title(s) left out of the disc"), std::string::npos) << R.Out;
    EXPECT_NE(R.Out.find("more than the target size"), std::string::npos) << R.Out;
    std::string Probe;
    ASSERT_EQ(test::RunForOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "format=bit_rate,duration", "-of", "default=nw=1", VideoTs() + "VTS_01_1.VOB"},
                                 &Probe, test::TToolStream::Null),
              0);
    const std::size_t At = Probe.find("bit_rate=");
    ASSERT_NE(At, std::string::npos) << Probe;
    const long long Rate = std::stoll(Probe.substr(At + 9));
    // The lowest video rate with the AC-3 audio and the packs around them comes to under
    // 1.5 Mbit/s on this short clip (its first pictures take more than their share); the
    // default rate (6000 kbit/s) gives about 6 Mbit/s.
    EXPECT_LT(Rate, 1500000) << Probe;
    EXPECT_NE(R.Out.find("lowest rate, 300 kbit/s"), std::string::npos) << R.Out;
    EXPECT_EQ(DvdreadComplaints(Root(), 1), "");
}

TEST_F(DvdConvertTool, SubtitleFileBecomesTheTitlesSubpictureStream) {
    test::WriteFile(Dir.file("film.srt"), "1\n00:00:00,500 --> 00:00:02,000\nHello\n");
    const test::TToolResult R = Convert({"-o", Root(), Clip("pal.mkv"), "--sub", Dir.file("film.srt")});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_NE(StreamsText(ProbeStreams(VideoTs() + "VTS_01_1.VOB")).find("dvd_subtitle"), std::string::npos);
    std::string Error;
    const auto Titles = LsdvdTitles(Root(), &Error);
    ASSERT_EQ(Titles.size(), 1u) << Error;
    // One sub-picture stream, 0x20, beside the audio stream.
    EXPECT_NE(Titles[0].find("'streamid' : '0x20'"), std::string::npos) << Titles[0];
    EXPECT_EQ(Titles[0].find("'streamid' : '0x21'"), std::string::npos) << Titles[0];
    EXPECT_EQ(DvdreadComplaints(Root(), 1), "");
}

TEST_F(DvdConvertTool, InputThatDoesNotOpenFails) {
    test::WriteFile(Dir.file("junk.avi"), std::string(4096, 'x'));
    const test::TToolResult R = Convert({"-o", Root(), Dir.file("junk.avi")});
    EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
    EXPECT_NE(R.Err.find("cannot open"), std::string::npos) << R.Err;
    EXPECT_FALSE(fs::exists(VideoTs() + "VIDEO_TS.IFO"));
}

// An output folder that is a link (or holds VIDEO_TS or AUDIO_TS as links) is refused with
// the reason before anything is written; nothing appears where the link points.
TEST_F(DvdConvertTool, LinkedOutputFolderIsRefused) {
    for (const std::string Linked : {"", "VIDEO_TS", "AUDIO_TS"}) {
        SCOPED_TRACE(Linked.empty() ? "the folder" : Linked);
        const test::TempDir Elsewhere;
        fs::remove_all(Root());
        if (Linked.empty()) {
            fs::create_directory_symlink(Elsewhere.path(), Root());
        } else {
            fs::create_directories(Root());
            fs::create_directory_symlink(Elsewhere.path(), Root() + "/" + Linked);
        }
        const test::TToolResult R = Convert({"-o", Root(), Clip("pal.mkv")});
        EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
        EXPECT_NE(R.Err.find("it is a symbolic link"), std::string::npos) << R.Err;
        EXPECT_TRUE(fs::is_empty(Elsewhere.path())) << "written through the link";
    }
}

struct TBadArguments {
    const char* Name;
    std::vector<std::string> Args;
};

void PrintTo(const TBadArguments& B, std::ostream* Os) { *Os << B.Name; }

class DvdConvertUsage : public DvdConvertTool, public testing::WithParamInterface<TBadArguments> {};

TEST_P(DvdConvertUsage, RefusedWithUsage) {
    std::vector<std::string> Args;
    for (const std::string& A : GetParam().Args)
        Args.push_back(A == "OUT" ? Root() : A == "CLIP" ? Clip("pal.mkv") : A);
    const test::TToolResult R = ConvertAsIs(Args);
    EXPECT_EQ(R.ExitCode, 2);
    EXPECT_NE(R.Err.find("usage: dvdconvert"), std::string::npos) << R.Err;
    EXPECT_FALSE(fs::exists(Root()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DvdConvertUsage,
    testing::Values(TBadArguments{"Nothing", {}}, TBadArguments{"NoOutput", {"CLIP"}},
                    TBadArguments{"NoInput", {"-o", "OUT"}}, TBadArguments{"OutputWithoutFolder", {"CLIP", "-o"}},
                    TBadArguments{"BothStandards", {"--pal", "--ntsc", "-o", "OUT", "CLIP"}},
                    TBadArguments{"BothAspects", {"--wide", "--full", "-o", "OUT", "CLIP"}},
                    TBadArguments{"TargetNotANumber", {"--target-mb", "lots", "-o", "OUT", "CLIP"}},
                    TBadArguments{"TargetZero", {"--target-mb", "0", "-o", "OUT", "CLIP"}},
                    TBadArguments{"UnknownOption", {"--fast", "-o", "OUT", "CLIP"}},
                    TBadArguments{"OutputTwice", {"-o", "OUT", "-o", "OUT", "CLIP"}},
                    TBadArguments{"ThreadsTwice", {"--threads", "1", "--threads", "2", "-o", "OUT", "CLIP"}},
                    TBadArguments{"MenuTitleTwice", {"--menu-title", "a", "--menu-title", "b", "-o", "OUT", "CLIP"}},
                    TBadArguments{"NoMenuTwice", {"--no-menu", "--no-menu", "-o", "OUT", "CLIP"}},
                    TBadArguments{"SubtitleBeforeFile", {"-o", "OUT", "--sub", "a.srt", "CLIP"}},
                    TBadArguments{"NotASubtitleFile", {"-o", "OUT", "CLIP", "--sub", "a.txt"}}),
    [](const testing::TestParamInfo<TBadArguments>& I) { return std::string(I.param.Name); });

}  // namespace
