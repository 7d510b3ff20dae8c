// dvdconvert and its inputs: every container the ffmpeg CLI writes converts with a
// subtitle file attached, unusable inputs are refused with a plain reason before
// anything is written, "--" ends the options, and the parts of a split film make one
// title whichever part is named.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

// A tool that hangs fails the test instead of stopping the suite.
test::TToolResult ConvertWithoutMenu(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "--no-menu");
    return RunDvdconvert(std::move(Args));
}

class DvdConvertInputs : public testing::Test {
protected:
    void SetUp() override {
        if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
        if (!test::ProgramOnPath("ffmpeg") || !test::ProgramOnPath("ffprobe"))
            ORV_MISSING((::testing::Message() << "ffmpeg or ffprobe is not installed").GetString());
    }
    std::string Root() const { return Dir.path().string() + "/disc"; }
    std::string VideoTs() const { return Root() + "/VIDEO_TS/"; }
    test::TempDir Dir;
};

// Sub-picture streams of title set n as libdvdread reads its IFO; -1 when it does not open.
int SubpictureStreams(const std::string& Root, int TitleSet) {
    structtest::TDvdreadView View(Root, TitleSet);
    const ifo_handle_t* Vts = View.Vts(TitleSet);
    return Vts && Vts->vtsi_mat ? Vts->vtsi_mat->nr_of_vts_subp_streams : -1;
}

// Seconds of the file as ffprobe reads its container; -1 when it does not tell.
double ProbedDuration(const std::string& File) {
    const test::TToolResult R = test::RunTool(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", File});
    char* End = nullptr;
    const double D = std::strtod(R.Out.c_str(), &End);
    return End == R.Out.c_str() ? -1 : D;
}

// ---- containers with a subtitle file ----

struct TContainer {
    const char* Name;
    const char* Extension;
    std::vector<std::string> Codecs;  // ffmpeg options after the inputs
};

void PrintTo(const TContainer& C, std::ostream* Os) { *Os << C.Name; }

// 1 s of 320x240 25 fps video with a tone, in the container.
std::string ContainerClip(const TContainer& C) {
    std::vector<std::string> Args = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1",
                                     "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=1"};
    Args.insert(Args.end(), C.Codecs.begin(), C.Codecs.end());
    return MadeClip(std::string("container-") + C.Name + "." + C.Extension, Args);
}

class DvdConvertContainers : public DvdConvertInputs, public testing::WithParamInterface<TContainer> {};

TEST_P(DvdConvertContainers, ConvertsWithASubtitleFile) {
    const std::string Clip = ContainerClip(GetParam());
    test::WriteFile(Dir.file("film.srt"), "1\n00:00:00,200 --> 00:00:00,800\nHello\n");
    const test::TToolResult R = ConvertWithoutMenu({"-o", Root(), Clip, "--sub", Dir.file("film.srt")});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_NE(R.Out.find("DVD-Video folder written"), std::string::npos) << R.Out;
    EXPECT_EQ(SubpictureStreams(Root(), 1), 1);
    EXPECT_NE(StreamsText(ProbeStreams(VideoTs() + "VTS_01_1.VOB")).find("dvd_subtitle"), std::string::npos);
    EXPECT_EQ(DvdreadComplaints(Root(), 1), "");
}

const std::vector<std::string> Mpeg4Aac = {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac"};
const std::vector<std::string> Mpeg4Mp2 = {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2"};
const std::vector<std::string> Mpeg2Mp2 = {"-c:v", "mpeg2video", "-q:v", "5", "-c:a", "mp2"};

INSTANTIATE_TEST_SUITE_P(
    Every, DvdConvertContainers,
    testing::Values(
        TContainer{"mp4", "mp4", Mpeg4Aac}, TContainer{"mov", "mov", Mpeg4Aac}, TContainer{"3gp", "3gp", Mpeg4Aac},
        TContainer{"nut", "nut", Mpeg4Mp2}, TContainer{"mkv", "mkv", Mpeg4Mp2},
        TContainer{"webm", "webm",
                   {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "300k", "-c:a", "libopus"}},
        TContainer{"avi", "avi", Mpeg4Mp2}, TContainer{"mpegps", "mpg", {"-f", "mpeg", "-c:v", "mpeg2video", "-q:v", "5", "-c:a", "mp2"}},
        TContainer{"mpegts", "ts", Mpeg2Mp2}, TContainer{"flv", "flv", {"-c:v", "flv", "-q:v", "5", "-c:a", "aac", "-ar", "44100"}},
        TContainer{"asf", "asf", {"-c:v", "wmv2", "-q:v", "5", "-c:a", "wmav2"}},
        TContainer{"ogg", "ogv", {"-c:v", "libtheora", "-q:v", "5", "-c:a", "libvorbis"}}),
    [](const testing::TestParamInfo<TContainer>& I) { return std::string(I.param.Name); });

// ---- refused inputs ----

struct TRefusal {
    const char* Name;
    const char* Input;   // made by the test in its folder
    const char* Reason;  // the end of the message
};

void PrintTo(const TRefusal& R, std::ostream* Os) { *Os << R.Name; }

class DvdConvertRefusals : public DvdConvertInputs, public testing::WithParamInterface<TRefusal> {
protected:
    // The input named by the case, made in the test's folder.
    std::string MakeInput(const std::string& Kind) {
        const std::string Path = Dir.file("input-" + Kind);
        if (Kind == "folder") fs::create_directory(Path);
        if (Kind == "fifo" && ::mkfifo(Path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed";
        if (Kind == "junk") test::WriteFile(Path, std::string(4096, 'x'));
        if (Kind == "audio")
            fs::copy_file(MadeClip("audio-only.mka", {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=1", "-c:a",
                                                      "mp2"}),
                          Path);
        return Path;
    }
};

// Every input is checked before anything is written: a bad second file leaves no folder
// behind, and the message names it with a plain reason (no library codes).
TEST_P(DvdConvertRefusals, RefusedBeforeAnythingIsWritten) {
    const std::string Bad = MakeInput(GetParam().Input);
    const test::TToolResult R = ConvertWithoutMenu({"-o", Root(), Clip("pal.mkv"), Bad});
    EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
    EXPECT_NE(R.Err.find("dvdconvert: cannot open " + Bad + ": " + GetParam().Reason), std::string::npos) << R.Err;
    // No library result codes (the folder's own name may hold anything).
    std::string Said = R.Out + R.Err;
    for (std::size_t At; (At = Said.find(Dir.str())) != std::string::npos;) Said.erase(At, Dir.str().size());
    EXPECT_EQ(Said.find("0x"), std::string::npos) << Said;
    EXPECT_FALSE(fs::exists(Root()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DvdConvertRefusals,
    testing::Values(TRefusal{"Missing", "missing", "no such file"}, TRefusal{"Folder", "folder", "it is a folder"},
                    TRefusal{"Fifo", "fifo", "not a regular file"},
                    TRefusal{"NoFormat", "junk", "no format recognised"},
                    TRefusal{"NoVideo", "audio", "it has no video"}),
    [](const testing::TestParamInfo<TRefusal>& I) { return std::string(I.param.Name); });

TEST_F(DvdConvertInputs, SubtitleFileThatIsAFifoIsRefused) {
    const std::string Fifo = Dir.file("film.srt");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const test::TToolResult R = ConvertWithoutMenu({"-o", Root(), Clip("pal.mkv"), "--sub", Fifo});
    EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
    EXPECT_NE(R.Err.find("cannot open subtitle file " + Fifo + ": not a regular file"), std::string::npos) << R.Err;
    EXPECT_FALSE(fs::exists(Root()));
}

TEST_F(DvdConvertInputs, DoubleDashEndsTheOptions) {
    const std::string Dashed = Dir.file("-x.mkv");
    fs::copy_file(Clip("pal.mkv"), Dashed);
    // Named relative to the folder, the file looks like an option.
    const fs::path Here = fs::current_path();
    fs::current_path(Dir.path());
    const test::TToolResult Refused = ConvertWithoutMenu({"-o", Root(), "-x.mkv"});
    const test::TToolResult R = ConvertWithoutMenu({"-o", Root(), "--", "-x.mkv"});
    fs::current_path(Here);
    EXPECT_EQ(Refused.ExitCode, 2) << Refused.Err;
    EXPECT_NE(Refused.Err.find("unknown option -x.mkv"), std::string::npos) << Refused.Err;
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_EQ(DvdreadComplaints(Root(), 1), "");
    EXPECT_FALSE(fs::exists(VideoTs() + "VTS_02_1.VOB"));
}

// ---- split films ----

struct TSplit {
    const char* Name;
    std::vector<std::string> Parts;  // the names of the byte parts, in order
    std::vector<int> Chosen;         // the parts named on the command line
};

void PrintTo(const TSplit& S, std::ostream* Os) { *Os << S.Name; }

class DvdConvertSplitFilms : public DvdConvertInputs, public testing::WithParamInterface<TSplit> {};

// A 3 s film cut into byte parts converts whole, as one title, whichever parts are named.
TEST_P(DvdConvertSplitFilms, AnyPartGivesTheWholeFilm) {
    const std::string Film = MadeClip("split-film.avi", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3",
                                                         "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=3",
                                                         "-c:v", "mpeg4", "-q:v", "3", "-c:a", "mp2"});
    const std::string Bytes = test::ReadFile(Film);
    const std::vector<std::string>& Parts = GetParam().Parts;
    const std::size_t Piece = Bytes.size() / Parts.size() + 1;
    for (std::size_t i = 0; i < Parts.size(); ++i)
        test::WriteFile(Dir.file(Parts[i]), Bytes.substr(i * Piece, Piece));

    std::vector<std::string> Args = {"-o", Root()};
    for (int Chosen : GetParam().Chosen) Args.push_back(Dir.file(Parts[static_cast<std::size_t>(Chosen)]));
    const test::TToolResult R = ConvertWithoutMenu(Args);
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_FALSE(fs::exists(VideoTs() + "VTS_02_1.VOB")) << "one title only";
    EXPECT_NEAR(ProbedDuration(VideoTs() + "VTS_01_1.VOB"), 3.0, 0.25);
    EXPECT_EQ(DvdreadComplaints(Root(), 1), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DvdConvertSplitFilms,
    testing::Values(TSplit{"NumberAsExtensionLastPart", {"film.avi.001", "film.avi.002", "film.avi.003"}, {2}},
                    TSplit{"NumberBeforeExtensionMiddlePart", {"film.001.avi", "film.002.avi", "film.003.avi"}, {1}},
                    TSplit{"WholeNameFirstMiddlePart", {"film.avi", "film.avi.001", "film.avi.002"}, {1}},
                    TSplit{"EveryPartNamed", {"film.avi.001", "film.avi.002", "film.avi.003"}, {0, 1, 2}}),
    [](const testing::TestParamInfo<TSplit>& I) { return std::string(I.param.Name); });

}  // namespace
