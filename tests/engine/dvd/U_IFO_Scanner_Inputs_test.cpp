// A DVD-Video folder named as an input: which title-set IFOs it stands for, whichever of
// its names the user gives, and what is not a DVD folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dvd/U_IFO_Scanner.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

using Names = std::vector<std::string>;

// The file names (without folder) of the IFOs for Path; "not a DVD" when refused.
Names Expand(const std::string& Path) {
    std::vector<std::string> Ifos = {"stale"};
    if (!DvdTitleSetFiles(Path, Ifos)) {
        EXPECT_TRUE(Ifos.empty());
        return {"not a DVD"};
    }
    Names N;
    for (const std::string& F : Ifos) N.push_back(std::filesystem::path(F).filename().string());
    return N;
}

void Put(const TempDir& Dir, const std::string& Name, std::size_t Size = 4096) {
    WriteFile(Dir.file(Name), std::string(Size, '\0'));
}

TEST(DvdTitleSetFiles, EveryNameOfTheFolderGivesItsTitleSets) {
    TempDir Dir;
    // A disc copied with lower-case names into a folder of its own.
    for (const char* F : {"video_ts/video_ts.ifo", "video_ts/video_ts.bup", "video_ts/vts_01_0.ifo",
                          "video_ts/vts_01_1.vob", "video_ts/vts_02_0.ifo", "video_ts/vts_02_0.bup",
                          "video_ts/vts_02_1.vob", "video_ts/vts_02_2.vob"})
        Put(Dir, F);
    const Names Both = {"vts_01_0.ifo", "vts_02_0.ifo"};
    EXPECT_EQ(Expand(Dir.path().string()), Both);
    EXPECT_EQ(Expand(Dir.str()), Both);
    EXPECT_EQ(Expand(Dir.file("video_ts")), Both);
    EXPECT_EQ(Expand(Dir.file("video_ts/video_ts.ifo")), Both);
    EXPECT_EQ(Expand(Dir.file("video_ts/video_ts.bup")), Both);
    EXPECT_EQ(Expand(Dir.file("video_ts/vts_02_0.ifo")), Names{"vts_02_0.ifo"});
    EXPECT_EQ(Expand(Dir.file("video_ts/vts_02_0.bup")), Names{"vts_02_0.bup"});
}

TEST(DvdTitleSetFiles, TitleSetsEndAtTheFirstMissingOne) {
    TempDir Dir;
    for (const char* F : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_03_0.IFO", "VTS_03_1.VOB"}) Put(Dir, F);
    // An IFO shorter than a sector is no title set.
    Put(Dir, "VTS_02_0.IFO", 100);
    EXPECT_EQ(Expand(Dir.path().string()), Names{"VTS_01_0.IFO"});
}

TEST(DvdTitleSetFiles, WhatIsNoDvdFolder) {
    TempDir Dir;
    Put(Dir, "movie.mkv");
    Put(Dir, "VTS_01_1.VOB");
    Put(Dir, "other/VTS_00_0.IFO");
    EXPECT_EQ(Expand(Dir.file("movie.mkv")), Names{"not a DVD"});
    EXPECT_EQ(Expand(Dir.file("VTS_01_1.VOB")), Names{"not a DVD"});
    EXPECT_EQ(Expand(Dir.path().string()), Names{"not a DVD"});
    EXPECT_EQ(Expand(Dir.file("other")), Names{"not a DVD"});
    EXPECT_EQ(Expand(Dir.file("missing")), Names{"not a DVD"});
    EXPECT_EQ(Expand(""), Names{"not a DVD"});
}

TEST(DvdTitleSetFiles, AVideoManagerWithoutTitleSetsIsADvdWithNone) {
    TempDir Dir;
    Put(Dir, "VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(Expand(Dir.path().string()), Names{});
    EXPECT_EQ(Expand(Dir.file("VIDEO_TS/VIDEO_TS.IFO")), Names{});
}

}  // namespace
