// The README's main job, scripts/convert, runs the program itself: its DVD folder (two films,
// one with a subtitle file beside it, and the menu the program makes by default) is judged by
// libdvdread, libdvdnav from first play (also which sub-picture stream each title starts
// with), lsdvd and ffmpeg, as the engine's own discs are.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/dvd/E2E_MenuSupport.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace orv::e2e {
namespace {

namespace fs = std::filesystem;

// Sub-picture streams of an lsdvd title block (their stream ids are 0x20 to 0x3F).
int SubPictures(const std::string& Title) {
    int N = 0;
    for (const char* Id : {"'streamid' : '0x2", "'streamid' : '0x3"})
        for (std::size_t At = Title.find(Id); At != std::string::npos; At = Title.find(Id, At + 1)) ++N;
    return N;
}

TEST(MainJob, ScriptsConvertMakesADiscThatOutsideToolsPlayWithItsMenu) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("lsdvd");
    test::TempDir Dir;
    // Copies of two shared clips under names of their own, one with an SRT file beside it.
    const std::string First = Dir.file("Holiday.mkv"), Second = Dir.file("Garden.mkv");
    fs::copy_file(Clip("pal.mkv"), First);
    fs::copy_file(Clip("wide.mkv"), Second);
    test::WriteFile(Dir.file("Holiday.srt"), "1\n00:00:00,500 --> 00:00:02,000\nHello, DVD\n");
    fs::create_directories(Dir.file("run"));
    fs::permissions(Dir.file("run"), fs::perms::owner_all);

    const std::string Out = Dir.file("out");
    test::TToolOptions O;
    O.Env = {"ORV_BUILD_DIR=" ORV_BUILD_DIR, "XDG_DATA_HOME=" + Dir.file("data"),
             "XDG_RUNTIME_DIR=" + Dir.file("run"), "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
    const test::TToolRun R = test::RunProgram({ORV_SOURCE_DIR "/scripts/convert", "-o", Out, First, Second}, O);
    ASSERT_TRUE(R.Exited);
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;

    // libdvdread opens the disc and both title sets; the menu is there.
    bool AllOpen = false;
    EXPECT_EQ(DvdreadComplaints(Out, 2, &AllOpen), "");
    EXPECT_TRUE(AllOpen);
    EXPECT_FALSE(MenuCells(Out).empty()) << "the disc has no menu";

    // libdvdnav plays from first play through every cell of both titles.
    const TNavPlay Play = PlayFromFirstPlay(Out);
    EXPECT_EQ(Play.Error, "");
    EXPECT_EQ(Play.Log, "");
    EXPECT_NE(Play.End, "");
    EXPECT_EQ(Play.Cells, ExpectedCells(Out, 2));
    // Holiday (title 2) starts with its SRT's sub-picture stream 0 shown (the subtitle the
    // program chose as the title's default); Garden (title 1) has none to show.
    ASSERT_EQ(Play.StartSubpicture.count(1) + Play.StartSubpicture.count(2), 2u);
    EXPECT_EQ(Play.StartSubpicture.at(2), 0);
    EXPECT_NE(Play.StartSubpicture.at(1) & 0x80, 0);

    // lsdvd: two titles, in name order (the files are sorted as they are added); the second,
    // Holiday, has the sub-picture stream of its SRT file.
    std::string Error;
    const std::vector<std::string> Titles = LsdvdTitles(Out, &Error);
    ASSERT_EQ(Titles.size(), 2u) << Error;
    EXPECT_EQ(SubPictures(Titles[0]), 0) << Titles[0];
    EXPECT_EQ(SubPictures(Titles[1]), 1) << Titles[1];

    // ffmpeg decodes both titles and every cell of the menu (each page's times start
    // afresh, so the menu file is decoded cell by cell) without a complaint.
    std::vector<std::string> Files = {Out + "/VIDEO_TS/VTS_01_1.VOB", Out + "/VIDEO_TS/VTS_02_1.VOB"};
    const std::vector<TMenuCell> Cells = MenuCells(Out);
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        Files.push_back(Dir.file("menu-" + std::to_string(i) + ".vob"));
        ASSERT_TRUE(CutMenuCell(Out, Cells[i], Files.back()));
    }
    for (const std::string& File : Files) {
        EXPECT_EQ(DecodeErrors(File), "") << File;
        EXPECT_GT(DecodedFrames(File), 0) << File;
    }
}

}  // namespace
}  // namespace orv::e2e
