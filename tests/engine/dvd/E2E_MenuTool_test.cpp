// The menu options of dvdconvert: the authoring options, entries per page, title and
// background reach the disc; --menu-preview draws page 1 without converting; bad menu
// options are refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_MenuSupport.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::e2e;
namespace fs = std::filesystem;

namespace {

class DvdconvertMenu : public testing::Test {
protected:
    void SetUp() override {
        if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
    }
    // Title files of their own (the tool takes one file named twice for one title).
    std::vector<std::string> Titles(int Count) {
        std::vector<std::string> Files;
        for (int k = 1; k <= Count; ++k) {
            Files.push_back(Dir.file("Film " + std::to_string(k) + ".mkv"));
            fs::copy_file(OneSecondClip(), Files.back(), fs::copy_options::overwrite_existing);
        }
        return Files;
    }
    std::string Root() const { return Dir.file("disc"); }
    test::TempDir Dir;
};

std::vector<std::string> Join(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

}  // namespace

// An NTSC disc of two wide titles that opens on its menu, one entry a page, returns to
// the menu after each title, on a red background: the menus are NTSC and 4:3.
TEST_F(DvdconvertMenu, OptionsReachTheDisc) {
    const std::string Red = Dir.file("red.png");
    ASSERT_EQ(test::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48", "-frames:v", "1",
                             Red})
                  .ExitCode,
              0);
    const test::TToolResult R =
        RunDvdconvert(Join({"--ntsc", "--wide", "--no-autoplay", "--no-sequential", "--no-loop", "--entries-per-page", "1",
                      "--menu-title", "Two films", "--background", Red, "-o", Root()},
                     Titles(2)));
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_NE(R.Out.find("\nMenus\n"), std::string::npos) << R.Out;
    EXPECT_EQ(R.Out.find("warning: Menu background"), std::string::npos) << R.Out;

    bool AllOpen = false;
    EXPECT_EQ(DvdreadComplaints(Root(), 2, &AllOpen), "");
    EXPECT_TRUE(AllOpen);
    {
        const structtest::TDvdreadView View(Root(), 1);
        ASSERT_NE(View.Vmg(), nullptr);
        const vmgi_mat_t& Mat = *View.Vmg()->vmgi_mat;
        EXPECT_EQ(Mat.vmgm_video_attr.video_format, 0u);         // NTSC
        EXPECT_EQ(Mat.vmgm_video_attr.display_aspect_ratio, 0u);  // 4:3
        ASSERT_NE(View.Vts(1), nullptr);
        EXPECT_EQ(View.Vts(1)->vtsi_mat->vts_video_attr.display_aspect_ratio, 3u);  // 16:9
    }

    TMenuPlayer Player(Root());
    EXPECT_EQ(Player.Next(), "P1 B1");
    EXPECT_EQ(Player.Buttons(), 3);  // one entry and the two arrows
    ASSERT_TRUE(Player.Press(1));
    EXPECT_EQ(Player.Next(), "T1");
    EXPECT_EQ(Player.Next(), "P2 B1");  // the next title's page
    ASSERT_TRUE(Player.Press(1));
    EXPECT_EQ(Player.Next(), "T2");
    EXPECT_EQ(Player.Play(2), "P1 B1, STILL");
    EXPECT_EQ(Player.Log(), "");

    // A page is ten seconds of NTSC pictures on the red background.
    const std::vector<TMenuCell> Cells = MenuCells(Root());
    ASSERT_EQ(Cells.size(), 3u);
    const std::string Page = Dir.file("page1.vob");
    ASSERT_TRUE(CutMenuCell(Root(), Cells[0], Page));
    const TPageProbe P = ProbePage(Page);
    EXPECT_EQ(P.Pictures, 300);
    EXPECT_EQ(P.FrameRate, "30000/1001");
    const std::vector<TPixel> Px = OverlaidPixels(Page, 200, 1, 650, 300, 480);
    ASSERT_EQ(Px.size(), 1u);
    EXPECT_TRUE(Near(Px[0], 255, 0, 0, 40)) << Px[0].R << " " << Px[0].G << " " << Px[0].B;
}

// The preview: page 1 of the menu at 720x540 with button 1 in its selection colour and
// the other buttons in the highlight's colour; nothing is converted, with or without -o.
TEST_F(DvdconvertMenu, PreviewDrawsPageOne) {
    const std::string Png = Dir.file("page.png");
    const test::TToolResult R =
        RunDvdconvert(Join({"--menu-title", "Preview", "--menu-preview", Png, "-o", Root()}, Titles(5)));
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_NE(R.Out.find("Menu page 1 of 2 written"), std::string::npos) << R.Out;
    EXPECT_FALSE(fs::exists(Root()));
    const auto Streams = ProbeStreams(Png);
    ASSERT_EQ(Streams.size(), 1u);
    EXPECT_EQ(Streams[0].at("width"), "720");
    EXPECT_EQ(Streams[0].at("height"), "540");
    // Glyph centres: entries at x 89, canvas rows 148 (button 1) and 240 (button 2) of the
    // 572-line highlight, 2 lines down on the 576-line picture, scaled to 540 lines; the
    // next arrow's broad end at x 611, row 514.
    EXPECT_TRUE(Near(PicturePixel(Png, 89, 140), 255, 51, 0)) << "button 1";
    EXPECT_TRUE(Near(PicturePixel(Png, 89, 226), 255, 255, 155)) << "button 2";
    EXPECT_TRUE(Near(PicturePixel(Png, 611, 483), 255, 255, 155)) << "next arrow";
}

namespace {

struct TBadMenuArguments {
    const char* Name;
    std::vector<std::string> Args;
};

void PrintTo(const TBadMenuArguments& B, std::ostream* Os) { *Os << B.Name; }

class DvdconvertMenuUsage : public DvdconvertMenu, public testing::WithParamInterface<TBadMenuArguments> {};

}  // namespace

TEST_P(DvdconvertMenuUsage, RefusedBeforeAnythingIsWritten) {
    std::vector<std::string> Args;
    for (const std::string& A : GetParam().Args)
        Args.push_back(A == "OUT" ? Root() : A == "CLIP" ? OneSecondClip() : A == "PNG" ? Dir.file("p.png") : A);
    const test::TToolResult R = RunDvdconvert(Args);
    EXPECT_EQ(R.ExitCode, 2) << R.Out << R.Err;
    EXPECT_NE(R.Err.find("usage: dvdconvert"), std::string::npos) << R.Err;
    EXPECT_FALSE(fs::exists(Root()));
    EXPECT_FALSE(fs::exists(Dir.file("p.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DvdconvertMenuUsage,
    testing::Values(TBadMenuArguments{"NoEntriesPerPage", {"--entries-per-page", "0", "-o", "OUT", "CLIP"}},
                    TBadMenuArguments{"TooManyEntriesPerPage", {"--entries-per-page", "25", "-o", "OUT", "CLIP"}},
                    TBadMenuArguments{"EntriesNotANumber", {"--entries-per-page", "four", "-o", "OUT", "CLIP"}},
                    TBadMenuArguments{"MissingBackground", {"--background", "nowhere.jpg", "-o", "OUT", "CLIP"}},
                    TBadMenuArguments{"TitleWithoutText", {"-o", "OUT", "CLIP", "--menu-title"}},
                    TBadMenuArguments{"PreviewWithoutMenu", {"--no-menu", "--menu-preview", "PNG", "CLIP"}},
                    TBadMenuArguments{"PreviewWithoutInput", {"--menu-preview", "PNG"}}),
    [](const testing::TestParamInfo<TBadMenuArguments>& I) { return std::string(I.param.Name); });
