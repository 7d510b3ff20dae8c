// The dvdconvert command with subtitle files it cannot use: it stops before converting and
// says which file and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

// One unusable subtitle file: the files to write, the one passed to --sub, and the text expected
// in the error.
struct TBadSubtitle {
    const char* Case;
    const char* Name;                                          // the file given with --sub
    std::vector<std::pair<const char*, std::string>> Files;    // written first
    // Each "@" is replaced by Dir.str() before the search, so the expected text holds the real
    // paths.
    std::string Reason;                                        // "@" stands for the folder
};

// gtest prints only the case name in failures, not the files' contents, which for LongLine run to
// 100 KiB.
void PrintTo(const TBadSubtitle& B, std::ostream* Os) { *Os << B.Case; }

class DvdConvertSubtitle : public testing::TestWithParam<TBadSubtitle> {
protected:
    void SetUp() override {
        // Without a built dvdconvert, the test reports it through ORV_MISSING instead of running.
        if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    }
    test::TempDir Dir;
};

TEST_P(DvdConvertSubtitle, IsRefusedWithItsReason) {
    const TBadSubtitle& C = GetParam();
    // Only the listed files exist. In IdxWithoutSub no .sub file is written, which is the cause
    // the tool must report.
    for (const auto& [Name, Bytes] : C.Files) test::WriteFile(Dir.file(Name), Bytes);
    std::string Reason = C.Reason;
    for (std::size_t At; (At = Reason.find('@')) != std::string::npos;) Reason.replace(At, 1, Dir.str());
    const std::string Root = Dir.file("disc");

    const test::TToolResult R =
        test::RunTool({DvdconvertPath(), "--no-menu", "-o", Root, Clip("pal.mkv"), "--sub", Dir.file(C.Name)});
    EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
    // The message must name the file by the exact path given with --sub.
    EXPECT_NE(R.Err.find("dvdconvert: cannot use subtitle file " + Dir.file(C.Name) + ": "), std::string::npos)
        << R.Err;
    EXPECT_NE(R.Err.find(Reason), std::string::npos) << "expected: " << Reason << "\n" << R.Err;
    // The video is fine and is not blamed; nothing was converted.
    EXPECT_EQ(R.Err.find("cannot open"), std::string::npos) << R.Err;
    // A refusal before converting leaves no VIDEO_TS.IFO under the output folder.
    EXPECT_FALSE(fs::exists(Root + "/VIDEO_TS/VIDEO_TS.IFO"));
    // No message repeats a long line of the file.
    std::istringstream Lines(R.Out + R.Err);
    // In LongLine the first line is 102400 digits and the expected reason quotes only 80 of them
    // followed by "...", so any message that copies the line fails this bound of 400.
    for (std::string L; std::getline(Lines, L);) EXPECT_LT(L.size(), 400u) << L.substr(0, 400);
}

// The name generator uses Case, so each instance is named after its case, such as NoBlock.
INSTANTIATE_TEST_SUITE_P(
    Cases, DvdConvertSubtitle,
    testing::Values(
        TBadSubtitle{"NoBlock", "prose.srt", {{"prose.srt", "Dear viewer,\nthis is not a subtitle file.\n"}},
                     "Srt file \"@prose.srt\": no subtitle could be read"},
        TBadSubtitle{"BadTime", "time.srt", {{"time.srt", "1\n00:00:01,000 --> 00:00:0x,000\nHello\n"}},
                     "bad time at line 2"},
        TBadSubtitle{"LongLine", "long.srt", {{"long.srt", std::string(100 * 1024, '4') + "\nHello\n"}},
                     "subtitle " + std::string(80, '4') + "... has no time line"},
        TBadSubtitle{"IdxWithoutSub", "alone.idx", {{"alone.idx", "timestamp: 00:00:01:000, filepos: 000000000\n"}},
                     "subtitle file \"@alone.sub\" is missing: the IDX file \"@alone.idx\" needs its SUB file"},
        TBadSubtitle{"SsaWithoutEvents", "bare.ssa", {{"bare.ssa", "[Script Info]\nTitle: x\n\n\n\n\n\n"}},
                     "SSA file \"@bare.ssa\": no styles section"}),
    [](const testing::TestParamInfo<TBadSubtitle>& I) { return std::string(I.param.Case); });

}  // namespace
