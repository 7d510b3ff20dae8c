// Menu pages drawn with the real text engine: a page saved as PNG that ffprobe reads,
// labels kept inside their width, background pictures made by the ffmpeg CLI, broken
// backgrounds falling back to the gradient, and pages drawn on several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/drawing/U_Bitmap32_File.h"
#include "engine/dvd/U_Menu_50.h"
#include "tests/support/LogCollector.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

namespace orv {
namespace {

const std::vector<std::string> kTitles = {
    "Arrival in Lisbon",
    "The old town and the castle on the hill above the river, with the long walk back down to the harbour",
    "Tram 28",
    "Dinner",
    "Sintra",
    "Cascais beach",
    "Évora",
    "Going home",
    "Bonus: bloopers"};

// A page as the encoder's canvas shows it: layers, then what a player shows of the
// highlight with the first button selected.
TBitmap32 Picture(TDVD_Menu_collection& Menu, int Page, int W, int H) {
    TMenuPage& p = Menu.GetPage(Page);
    p.Render(W, H);
    TBitmap32 out;
    p.DrawTo(out, 255, true, W, H);
    p.BuildHighlight();
    DrawHighlightPreview(p, out, 0);
    return out;
}

TEST(MenuPagesRendered, APageSavedAsPng) {
    if (!test::ProgramOnPath("ffprobe")) ORV_MISSING((::testing::Message() << "ffprobe is missing").GetString());
    test::TempDir dir;
    TDVD_Menu_collection menu(true);
    menu.Title = "Portugal 2023";
    ASSERT_EQ(menu.BuildPages(kTitles), 3);
    const TBitmap32 page = Picture(menu, 0, 720, 540);

    // The long label is squeezed: nothing of the labels reaches the last 50 pixels.
    const TBitmap32& fg = menu.GetPage(0).ForegroundLayer;
    for (int y = static_cast<int>(540 * 0.2); y < static_cast<int>(540 * 0.8); ++y)
        for (int x = 720 - 50; x < 720; ++x) ASSERT_EQ(AlphaOf(fg.Pixel(x, y)), 0) << x << "," << y;

    const std::string png = dir.file("menu_page.png");
    SavePng(page, png);
    if (const char* keep = std::getenv("ORV_KEEP_MENU_PREVIEW")) {
        SavePng(page, keep);
        SavePng(Picture(menu, 2, 720, 408), std::string(keep) + ".wide.png");
    }
    std::string out;
    ASSERT_EQ(test::RunForOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of",
                                  "csv=p=0", png},
                                 &out, test::TToolStream::Null),
              0);
    EXPECT_EQ(out, "png,720,540\n");
}

// A menu title and an entry of 300,000 characters: the page is drawn like any other (only
// what fits on it is drawn), its layers have the page's size.
TEST(MenuPagesRendered, HugeTitlesDrawOnlyWhatFits) {
    TDVD_Menu_collection menu(true);
    menu.Title = std::string(300000, 'W');
    ASSERT_EQ(menu.BuildPages({std::string(300000, 'M'), "Dinner"}), 1);
    TMenuPage& p = menu.GetPage(0);
    p.Render(720, 540);
    EXPECT_EQ(p.ForegroundLayer.Width(), 720);
    EXPECT_EQ(p.ForegroundLayer.Height(), 540);
    // Title and labels are there, and nothing of the labels reaches the last 50 pixels.
    int Drawn = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 720; ++x) Drawn += AlphaOf(p.ForegroundLayer.Pixel(x, y)) > 0;
    EXPECT_GT(Drawn, 1000);
    for (int y = static_cast<int>(540 * 0.2); y < static_cast<int>(540 * 0.8); ++y)
        for (int x = 720 - 50; x < 720; ++x) ASSERT_EQ(AlphaOf(p.ForegroundLayer.Pixel(x, y)), 0) << x << "," << y;
}

TEST(MenuPagesRendered, BackgroundPictureFromAFile) {
    if (!test::ProgramOnPath("ffmpeg")) ORV_MISSING((::testing::Message() << "ffmpeg is missing").GetString());
    test::TempDir dir;
    const std::string jpg = dir.file("back.jpg"), png = dir.file("back.png");
    for (const std::string& f : {jpg, png})
        ASSERT_EQ(test::RunForOutput({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x806040:s=320x240",
                                      "-frames:v", "1", f},
                                     nullptr, test::TToolStream::Null),
                  0);
    for (const std::string& f : {jpg, png}) {
        TDVD_Menu_collection menu(true);
        test::TLogCollector log(menu);
        menu.Background = f;
        menu.BuildPages({"One", "Two"});
        EXPECT_TRUE(log.Lines.empty()) << log.All();
        EXPECT_EQ(menu.BackgroundPicture().Width(), 320);
        TMenuPage& p = menu.GetPage(0);
        p.Render(720, 540);
        const TColor32 c = p.BackgroundLayer.Pixel(700, 530);
        EXPECT_NEAR(RedOf(c), 0x80, 3) << f;
        EXPECT_NEAR(GreenOf(c), 0x60, 3) << f;
        EXPECT_NEAR(BlueOf(c), 0x40, 3) << f;
    }
}

TEST(MenuPagesRendered, TheDefaultBackgroundMadeAtBuildTime) {
    TBitmap32 picture;
    std::string error;
    ASSERT_TRUE(LoadPicture(ORV_MENU_BACKGROUND, picture, error)) << error;
    EXPECT_EQ(picture.Width(), 1024);
    EXPECT_EQ(picture.Height(), 768);
    TDVD_Menu_collection menu(true);
    test::TLogCollector log(menu);
    menu.Title = "Portugal 2023";
    menu.Background = ORV_MENU_BACKGROUND;
    ASSERT_EQ(menu.BuildPages(kTitles), 3);
    const TBitmap32 page = Picture(menu, 0, 720, 540);
    EXPECT_TRUE(log.Lines.empty()) << log.All();
    // Dark where the labels begin, so white text reads well.
    const TColor32 c = menu.GetPage(0).BackgroundLayer.Pixel(100, 270);
    EXPECT_LT(RedOf(c) + GreenOf(c) + BlueOf(c), 3 * 110);
    if (const char* keep = std::getenv("ORV_KEEP_MENU_PREVIEW")) SavePng(page, std::string(keep) + ".default.png");
    // Every size is scaled from the picture itself: back at 4:3 after 16:9 it is the same.
    TMenuPage& p = menu.GetPage(0);
    const TBitmap32 first = p.BackgroundLayer;
    p.Render(720, 408);
    EXPECT_EQ(p.BackgroundLayer.Height(), 408);
    p.Render(720, 540);
    EXPECT_TRUE(std::equal(first.Bits(), first.Bits() + 720 * 540, p.BackgroundLayer.Bits()));
}

TEST(MenuPagesRendered, BrokenBackgroundsFallBackToTheGradient) {
    if (!test::ProgramOnPath("ffmpeg")) ORV_MISSING((::testing::Message() << "ffmpeg is missing").GetString());
    test::TempDir dir;
    const std::string good = dir.file("good.jpg");
    ASSERT_EQ(test::RunForOutput({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x240",
                                  "-frames:v", "1", good},
                                 nullptr, test::TToolStream::Null),
              0);
    const std::string bytes = test::ReadFile(good);
    std::string garbage = "\xFF\xD8\xFF\xDB";
    for (int i = 0; i < 3000; ++i) garbage += static_cast<char>(i * 37 % 256);
    test::WriteFile(dir.file("truncated.jpg"), bytes.substr(0, bytes.size() * 2 / 3));
    test::WriteFile(dir.file("garbage.jpg"), garbage);
    test::WriteFile(dir.file("notes.txt"), "not a picture");
    TBitmap32 huge(MaxPictureSide + 8, 16);
    SaveJpeg(huge, dir.file("huge.jpg"));
    for (const char* name : {"truncated.jpg", "garbage.jpg", "notes.txt", "huge.jpg", "missing.png"}) {
        TDVD_Menu_collection menu(false);
        test::TLogCollector log(menu);
        menu.Background = dir.file(name);
        ASSERT_EQ(menu.BuildPages({"One"}), 1) << name;
        EXPECT_TRUE(log.Contains(EVT_WARNING, name)) << name << ": " << log.All();
        TMenuPage& p = menu.GetPage(0);
        p.Render(720, 540);
        EXPECT_EQ(p.BackgroundLayer.Pixel(0, 0), Color32(0, 0, 255)) << name;
        EXPECT_EQ(p.BackgroundLayer.Pixel(719, 539), Color32(252, 252, 255)) << name;
    }
}

TEST(MenuPagesRendered, PagesDrawnOnSeveralThreadsAtOnce) {
    auto render = [](std::vector<TColor32>& Out) {
        TDVD_Menu_collection menu(true);
        menu.Title = "Portugal 2023";
        menu.BuildPages(kTitles);
        const TBitmap32 b = Picture(menu, 1, 720, 540);
        Out.assign(b.Bits(), b.Bits() + 720 * 540);
    };
    std::vector<TColor32> reference;
    render(reference);
    std::vector<std::vector<TColor32>> results(3);
    std::vector<std::thread> threads;
    for (auto& r : results) threads.emplace_back([&render, &r] { render(r); });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_TRUE(r == reference);
}

}  // namespace
}  // namespace orv
