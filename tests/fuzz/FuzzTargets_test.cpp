// The fuzz targets in the ordinary build: each runs over freshly written seeds, and over
// the inputs that once made a target fail (regressions/<target>/), which must now pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzTargets.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using orv::fuzz::TTarget;

// Runs every file of Folder through the target; a failing input crashes the test program.
int RunFolder(const TTarget& Target, const fs::path& Folder) {
    int Inputs = 0;
    if (!fs::is_directory(Folder)) return 0;
    for (const auto& E : fs::directory_iterator(Folder)) {
        if (!E.is_regular_file()) continue;
        const std::string Bytes = orv::test::ReadFile(E.path().string());
        SCOPED_TRACE(E.path().string());
        EXPECT_EQ(Target.Body(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()), 0);
        ++Inputs;
    }
    return Inputs;
}

std::string MakeClip(const orv::test::TempDir& Dir, const std::string& Name, const std::vector<std::string>& Args) {
    std::vector<std::string> A = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    A.insert(A.end(), Args.begin(), Args.end());
    A.push_back(Dir.file(Name));
    const orv::test::TToolRun R = orv::test::RunProgram(A);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    return Dir.file(Name);
}

TEST(FuzzTargets, EveryTargetTakesItsSeeds) {
    ORV_REQUIRE_TOOL("ffmpeg");
    orv::test::TempDir Dir;
    const std::string Clip =
        MakeClip(Dir, "clip.mpg",
                 {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:v", "mpeg2video", "-g", "6", "-c:a", "mp2",
                  "-b:a", "64k", "-f", "mpeg"});
    const std::string Corpus = Dir.file("corpus");
    EXPECT_EQ(orv::fuzz::WriteSeeds(Corpus, Clip, {Clip}), std::vector<std::string>{});
    for (const TTarget& T : orv::fuzz::Targets()) {
        SCOPED_TRACE(T.Name);
        EXPECT_GT(RunFolder(T, fs::path(Corpus) / T.Name), 0);
    }
}

TEST(FuzzTargets, RegressionInputsPass) {
    const fs::path Root = ORV_FUZZ_REGRESSIONS;
    ASSERT_TRUE(fs::is_directory(Root)) << Root;
    std::set<std::string> Known;
    for (const TTarget& T : orv::fuzz::Targets()) {
        Known.insert(T.Name);
        SCOPED_TRACE(T.Name);
        RunFolder(T, Root / T.Name);
    }
    // Every folder names a target, so that no input is left out unnoticed.
    for (const auto& E : fs::directory_iterator(Root)) {
        if (E.is_directory()) {
            EXPECT_TRUE(Known.count(E.path().filename().string())) << E.path();
        }
    }
}

}  // namespace
