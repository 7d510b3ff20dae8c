// The VIDEO_TS folder scanner: which files it lists, in which order, and that
// names copied from discs in any case are found.
#include "engine/dvd/U_IFO_Scanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// Creates the files (name, size) in Dir and returns the scanner's list as names.
std::vector<std::string> Scan(const TempDir& Dir, const std::vector<std::pair<std::string, std::size_t>>& Files) {
    for (const auto& [Name, Size] : Files) WriteFile(Dir.file(Name), std::string(Size, '\0'));
    TTitleSetReAllocator Scanner(Dir.path().string());
    std::vector<std::string> List = {"stale entry"};
    Scanner.GetFileList(List);
    std::vector<std::string> Names;
    for (const std::string& Path : List) {
        EXPECT_EQ(Path.rfind(Dir.str(), 0), 0u) << Path;  // full paths in the folder
        Names.push_back(std::filesystem::path(Path).filename().string());
    }
    return Names;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(IfoScanner, VideoManagerOnly) {
    TempDir Dir;
    EXPECT_EQ(Scan(Dir, {{"VIDEO_TS.IFO", 2048}, {"VIDEO_TS.BUP", 2048}}), (Names{"VIDEO_TS.IFO", "VIDEO_TS.BUP"}));
}

TEST(IfoScanner, PartsStopAtTheFirstMissingOne) {
    TempDir Dir;
    EXPECT_EQ(Scan(Dir, {{"VTS_01_0.IFO", 2048}, {"VTS_01_1.VOB", 4096}, {"VTS_01_3.VOB", 4096}}),
              (Names{"VTS_01_0.IFO", "VTS_01_1.VOB"}));
}

TEST(IfoScanner, WholeDiscInOrder) {
    TempDir Dir;
    const Names Got = Scan(Dir, {{"VIDEO_TS.IFO", 4096},
                                 {"VIDEO_TS.VOB", 2048},
                                 {"VIDEO_TS.BUP", 4096},
                                 {"VTS_01_0.IFO", 6144},
                                 {"VTS_01_0.VOB", 2048},
                                 {"VTS_01_1.VOB", 2048},
                                 {"VTS_01_2.VOB", 0},
                                 {"VTS_01_0.BUP", 6144},
                                 {"VTS_02_0.IFO", 2048},
                                 {"VTS_02_1.VOB", 2048},
                                 {"VTS_02_0.BUP", 2048},
                                 {"notes.txt", 10}});
    EXPECT_EQ(Got, (Names{"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB",
                          "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB",
                          "VTS_02_0.BUP"}));
}

TEST(IfoScanner, NamesOfCopiedDiscsAreFoundInAnyCase) {
    TempDir Dir;
    EXPECT_EQ(Scan(Dir, {{"video_ts.ifo", 2048}, {"Video_TS.bup", 2048}, {"vts_01_0.ifo", 2048},
                         {"vts_01_1.vob", 2048}, {"VTS_01_0.bup", 2048}}),
              (Names{"video_ts.ifo", "Video_TS.bup", "vts_01_0.ifo", "vts_01_1.vob", "VTS_01_0.bup"}));
}

TEST(IfoScanner, SmallFilesAndTheEndOfTheTitleSets) {
    TempDir Dir;
    // An IFO or menu VOB under one sector and an empty BUP are not listed; a
    // title set with neither IFO nor VOB sectors ends the scan (its BUP still
    // listed), so title set 3 behind the gap is not reached.
    EXPECT_EQ(Scan(Dir, {{"VIDEO_TS.IFO", 2047},
                         {"VIDEO_TS.BUP", 0},
                         {"VTS_01_0.IFO", 2048},
                         {"VTS_01_0.VOB", 100},
                         {"VTS_02_0.IFO", 10},
                         {"VTS_02_0.BUP", 10},
                         {"VTS_03_0.IFO", 2048}}),
              (Names{"VTS_01_0.IFO", "VTS_02_0.BUP"}));
}

TEST(IfoScanner, FoldersNamedLikeFilesAreIgnored) {
    TempDir Dir;
    std::filesystem::create_directories(Dir.file("VIDEO_TS.IFO"));
    EXPECT_EQ(Scan(Dir, {{"VIDEO_TS.BUP", 2048}}), (Names{"VIDEO_TS.BUP"}));
    TTitleSetReAllocator Scanner(Dir.str());
    EXPECT_EQ(Scanner.Folder(), Dir.str());
}
