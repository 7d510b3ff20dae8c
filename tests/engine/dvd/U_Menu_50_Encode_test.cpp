// Encoding menu pages: the pictures the drawing event makes (the background fading in
// under the labels, whatever order the pictures come in), the highlight unit of
// picture 3 only, and a whole run into a menu file with its events, cells and stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dvd/U_Menu_50.h"
#include "platform/TextEngineFake.h"
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/engine/dvd/U_Encoder_50_TestSupport.h"
#include "tests/support/LogCollector.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

namespace orv {
namespace {

std::unique_ptr<TDVD_Menu_collection> MakeMenu(bool Pal, const std::vector<std::string>& Names) {
    auto M = std::make_unique<TDVD_Menu_collection>(Pal, std::make_unique<TFakeTextEngine>());
    M->Title = "Menu";
    M->BuildPages(Names);
    return M;
}

TBitmap32 Expected(const TMenuPage& Page, int Picture) {
    TBitmap32 B;
    Page.DrawTo(B, MenuFadeAlpha(Picture), true, 720, 540);
    return B;
}

bool SamePixels(const TBitmap32& A, const TBitmap32& B) {
    return A.Width() == B.Width() && A.Height() == B.Height() &&
           std::equal(A.Bits(), A.Bits() + static_cast<std::size_t>(A.Width()) * A.Height(), B.Bits());
}

}  // namespace

// The encoder's canvas gets the page as DrawTo makes it for that picture's fade, also
// when pictures repeat the one before, skip ahead or go back.
TEST(MenuPictures, EachPictureIsThePageAtItsFade) {
    auto M = MakeMenu(true, {"One", "Two", "Three", "Four", "Five"});
    M->CurrentPage = 1;
    TMenuPage& Page = M->GetPage(1);
    Page.Render(720, 540);
    TBitmap32 Canvas;
    for (const int Picture : {0, 1, 2, 126, 127, 128, 129, 200, 5, 6, 240, 0}) {
        SCOPED_TRACE(Picture);
        bool Stop = false;
        M->DrawMenuFrame(Picture, Canvas, 720, 540, Stop);
        EXPECT_FALSE(Stop);
        ASSERT_TRUE(SamePixels(Canvas, Expected(Page, Picture)));
    }
    // The canvas changed by somebody else is drawn again.
    Canvas.Clear(0);
    bool Stop = false;
    M->DrawMenuFrame(1, Canvas, 720, 540, Stop);
    EXPECT_TRUE(SamePixels(Canvas, Expected(Page, 1)));
    // Another page in the same run.
    M->CurrentPage = 0;
    M->GetPage(0).Render(720, 540);
    M->DrawMenuFrame(2, Canvas, 720, 540, Stop);
    EXPECT_TRUE(SamePixels(Canvas, Expected(M->GetPage(0), 2)));
}

TEST(MenuPictures, AnAbortStopsTheRun) {
    auto M = MakeMenu(true, {"One"});
    M->CurrentPage = 0;
    M->GetPage(0).Render(720, 540);
    int Asked = 0;
    M->OnContinue = [&] { return ++Asked < 3; };
    TBitmap32 Canvas;
    std::vector<bool> Stops;
    for (int Picture = 0; Picture < 4; ++Picture) {
        bool Stop = false;
        M->DrawMenuFrame(Picture, Canvas, 720, 540, Stop);
        Stops.push_back(Stop);
    }
    EXPECT_EQ(Stops, (std::vector<bool>{false, false, true, true}));
}

// Only picture 3 brings the highlight unit, with the page whose buttons it shows.
TEST(MenuHighlightUnit, OnlyPictureThree) {
    auto M = MakeMenu(false, {"One", "Two", "Three", "Four", "Five", "Six"});
    M->CurrentPage = 1;
    for (const int Picture : {0, 1, 2, 3, 4, 100}) {
        SCOPED_TRACE(Picture);
        std::unique_ptr<TSPUH> Unit;
        TMenuPage* Page = nullptr;
        M->GetMenuHighlight(Picture, Unit, Page);
        EXPECT_EQ(Unit != nullptr, Picture == 3);
        EXPECT_EQ(Page, Picture == 3 ? &M->GetPage(1) : nullptr);
        if (Unit) {
            EXPECT_GT(Unit->Size(), 0u);
            EXPECT_EQ(Unit->Palette(), &M->Palette());
        }
    }
}

namespace {

class MenuEncoding : public testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        if (!enctest::EngineReady(&Msg)) ORV_MISSING((::testing::Message() << Msg).GetString());
    }
    std::string Vob() const { return Dir.file("VIDEO_TS.VOB"); }
    test::TempDir Dir;
};

}  // namespace

// One NTSC page: 300 pictures of the 720x540 canvas coded at 720x480, its highlight
// on the page's cell, then the black still as the next VOB; every picture reaches the
// preview event and the format event comes once per page.
TEST_F(MenuEncoding, PageThenStill) {
    auto M = MakeMenu(false, {"One", "Two"});
    test::TLogCollector Log(*M);
    std::vector<std::string> Formats;
    int Frames = 0;
    M->OnStart = [&](TObject*, int W, int H, int RN, int RD, int AN, int AD) {
        Formats.push_back(std::to_string(W) + "x" + std::to_string(H) + " " + std::to_string(RN) + "/" +
                          std::to_string(RD) + " " + std::to_string(AN) + ":" + std::to_string(AD));
    };
    M->OnFrame = [&](TObject*, const AVFrame* F, int) {
        if (F && F->width == 720 && F->height == 480) ++Frames;
    };
    const std::unique_ptr<TVobuCollection> C = M->EncodeMenus(Vob(), false);
    ASSERT_NE(C, nullptr) << Log.All();
    EXPECT_EQ(Formats, std::vector<std::string>{"720x480 30000/1001 4:3"});
    EXPECT_EQ(Frames, 300);
    EXPECT_EQ(C->FrameRate(), 30);
    EXPECT_FALSE(C->Wide);
    EXPECT_EQ(C->SubpictureCount(), 1);
    ASSERT_EQ(C->Cells.Count(), 2);
    EXPECT_EQ(C->Cells[0].VobId, 1);
    EXPECT_EQ(C->Cells[0].Page, &M->GetPage(0));
    EXPECT_EQ(C->Cells[0].Duration, 300 * 3003);
    EXPECT_EQ(C->Cells[1].VobId, 2);
    EXPECT_EQ(C->Cells[1].Page, nullptr);
    EXPECT_EQ(C->Cells[1].FirstSector, C->Cells[0].LastSector + 1);
    EXPECT_TRUE(muxtest::CheckVob(muxtest::ReadBytes(Vob())).empty());
    EXPECT_EQ(enctest::ProbePictures(Vob()).Types.size(), 301u);
}

TEST_F(MenuEncoding, StoppedOrPagelessRunsGiveNoCollection) {
    auto M = MakeMenu(true, {"One"});
    int Asked = 0;
    M->OnContinue = [&] { return ++Asked < 20; };
    EXPECT_EQ(M->EncodeMenus(Vob(), false), nullptr);
    EXPECT_LT(Asked, 30);

    auto Empty = MakeMenu(true, {});
    test::TLogCollector Log(*Empty);
    EXPECT_EQ(Empty->EncodeMenus(Vob(), false), nullptr);
    EXPECT_TRUE(Log.Contains(EVT_ERROR, "There is no menu page to encode")) << Log.All();
}

}  // namespace orv
