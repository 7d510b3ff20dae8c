// The duration dialog over a file made by the ffmpeg tool: typed durations, the automatic
// measurement in the window's thread, and stopping it with Cancel, Escape or the close button.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "engine/base/U_Round.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "ui/dialogs/F_Movieduration.h"
#include "ui/widgets/U_MinSecSpinEdit.h"

namespace orv::test {
namespace {

// The automatic test expects ProgressCalls to equal this count. It must therefore match the rate
// and duration handed to ffmpeg in SetUpTestSuite: 25 × 10 = 250.
constexpr int FixtureFrames = 250;  // 10 s at 25 pictures per second

class MovieDuration : public ::testing::Test {
protected:
    // The movie is made once for the whole suite. The directory is created even when ffmpeg is
    // absent, so TearDownTestSuite always has something to delete.
    static void SetUpTestSuite() {
        Dir_ = new TempDir;
        // Made_ stays false here. SetUp checks for the tool before it asserts Made_.
        if (!ProgramOnPath("ffmpeg")) return;
        // The lavfi testsrc source generates 32x32 pictures at 25 per second for 10 s, encoded as
        // mpeg4 into a Matroska file. -y overwrites a leftover file and -nostdin keeps ffmpeg from
        // reading the terminal.
        const TToolRun Run = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=32x32:rate=25:duration=10", "-c:v", "mpeg4",
                                         Dir_->file("movie.mkv")});
        // The fixture counts as made only when ffmpeg exited normally with code 0.
        Made_ = Run.Exited && Run.ExitCode == 0;
    }
    static void TearDownTestSuite() {
        delete Dir_;
        Dir_ = nullptr;
    }

    // gtest builds a new fixture for each test, so In and Dlg start fresh every time. The
    // libraries are loaded before the input is opened.
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffmpeg");
        ASSERT_TRUE(Made_) << "ffmpeg made no fixture";
        std::string Msg;
        ASSERT_TRUE(LoadAvLibraries(Msg)) << Msg;
        TFileCluster Files;
        Files.AddFile(Dir_->file("movie.mkv"), -1);
        In.SetFiles(Files);
        ASSERT_TRUE(In.Open());
        SetModalExpected(true);
    }

    static inline TempDir* Dir_ = nullptr;
    static inline bool Made_ = false;
    TAv_input_file In;
    // The dialog outlives each Execute call, so tests can read its widgets after it has closed.
    TFrm_MovieDuration Dlg;
};

TEST_F(MovieDuration, AutomaticMeasuresTheWholeFileAndClosesWithOk) {
    // The zero-delay timer runs the click once Execute's event loop is running, not before the
    // dialog is shown.
    QTimer::singleShot(0, [&] { Dlg.Bt_Automatic->click(); });
    EXPECT_TRUE(Dlg.Execute(In));
    // Measuring all 250 frames gives 10 s, stored as 10 × 1,000,000.
    EXPECT_EQ(In.UserDuration, 10'000'000);
    EXPECT_TRUE(In.DurationMeasured);
    // There is one progress call per frame.
    EXPECT_EQ(Dlg.ProgressCalls(), static_cast<std::uint32_t>(FixtureFrames));
    EXPECT_FALSE(Dlg.Busy());
    // Once the measurement has finished, the progress bar is hidden again and OK is enabled again.
    EXPECT_FALSE(Dlg.Pb->isVisibleTo(&Dlg));
    EXPECT_TRUE(Dlg.Bt_Ok->isEnabled());
    // The handler was the dialog's only while it measured.
    EXPECT_FALSE(static_cast<bool>(In.OnProgress));
    // The label shows only the file name, without the temporary directory.
    EXPECT_EQ(Dlg.Lb_Movie_Name->text(), "movie.mkv");
}

// Each case pairs a name for SCOPED_TRACE with one way of stopping the dialog.
struct TStopCase {
    const char* Name;
    std::function<void(TFrm_MovieDuration&)> Stop;
};

TEST_F(MovieDuration, StoppingAMeasurementClosesWithOkAndTheEstimate) {
    const TStopCase Cases[] = {
        {"Cancel", [](TFrm_MovieDuration& D) { D.BtCancel->click(); }},
        {"Escape", [](TFrm_MovieDuration& D) { QTest::keyClick(&D, Qt::Key_Escape); }},
        {"close", [](TFrm_MovieDuration& D) { D.close(); }},
    };
    for (const TStopCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The same In and Dlg serve all three cases. Each case rewinds the input and resets
        // UserDuration, so a value left by the previous case cannot satisfy the check below.
        ASSERT_TRUE(In.Seek(0));
        In.UserDuration = AvTimeMissing;
        bool BusyWhenStopped = false, OkEnabled = true, BarShown = false, StillOpen = false;
        // The inner timer is queued before the click starts the measurement, so it is already
        // pending when the measurement first processes events.
        QTimer::singleShot(0, [&] {
            // Runs inside the measurement, at its first progress call.
            QTimer::singleShot(0, [&] {
                BusyWhenStopped = Dlg.Busy();
                // Expecting false here means both OK and Automatic are disabled while measuring.
                OkEnabled = Dlg.Bt_Ok->isEnabled() || Dlg.Bt_Automatic->isEnabled();
                BarShown = Dlg.Pb->isVisibleTo(&Dlg);
                C.Stop(Dlg);
                StillOpen = Dlg.isVisible();
            });
            Dlg.Bt_Automatic->click();
        });
        EXPECT_TRUE(Dlg.Execute(In));
        EXPECT_TRUE(BusyWhenStopped);
        EXPECT_FALSE(OkEnabled);
        EXPECT_TRUE(BarShown);
        EXPECT_TRUE(StillOpen);  // the dialog does not close while it measures
        EXPECT_FALSE(In.DurationMeasured);
        // Fewer than 250 calls shows that the measurement was interrupted, not finished.
        EXPECT_LT(Dlg.ProgressCalls(), static_cast<std::uint32_t>(FixtureFrames));
        // The estimate is the field's value rounded half to even, in whole seconds, times
        // 1,000,000. For example, 2.5 becomes 2, giving 2,000,000.
        EXPECT_EQ(In.UserDuration, RoundHalfEven(Dlg.sp_duration->value()) * 1'000'000);
    }
}

TEST_F(MovieDuration, TypedDurationsAndCancel) {
    // The same dialog runs Execute three times. Each round queues its own timer before the call.
    QTimer::singleShot(0, [&] { Dlg.Bt_Ok->click(); });
    EXPECT_TRUE(Dlg.Execute(In));
    EXPECT_EQ(In.UserDuration, 0);  // OK untouched

    QTimer::singleShot(0, [&] {
        Dlg.sp_duration->selectAll();
        // "0:10" is read as minutes:seconds, so 10 s, stored as 10,000,000. Return then commits
        // and closes with true.
        QTest::keyClicks(Dlg.sp_duration, "0:10");
        QTest::keyClick(Dlg.sp_duration, Qt::Key_Return);
    });
    EXPECT_TRUE(Dlg.Execute(In));
    EXPECT_EQ(In.UserDuration, 10'000'000);  // no minimum here

    QTimer::singleShot(0, [&] {
        Dlg.sp_duration->selectAll();
        QTest::keyClicks(Dlg.sp_duration, "95");
        // After Cancel, Execute returns false and the typed 95 is not stored; the 10,000,000 from
        // the previous round remains.
        Dlg.BtCancel->click();
    });
    EXPECT_FALSE(Dlg.Execute(In));
    EXPECT_EQ(In.UserDuration, 10'000'000);
}

TEST_F(MovieDuration, UnreadableInputKeepsTheDialogOpenForATypedDuration) {
    // With the input closed, the automatic measurement cannot read the file.
    In.Close();
    bool OpenAfterMeasuring = false;
    QTimer::singleShot(0, [&] {
        Dlg.Bt_Automatic->click();
        // This is read as soon as click() returns: the dialog must still be shown and no longer
        // busy.
        OpenAfterMeasuring = Dlg.isVisible() && !Dlg.Busy();
        Dlg.sp_duration->selectAll();
        // "2:00" is 120 s, stored as 120,000,000.
        QTest::keyClicks(Dlg.sp_duration, "2:00");
        QTest::keyClick(Dlg.sp_duration, Qt::Key_Return);
    });
    EXPECT_TRUE(Dlg.Execute(In));
    EXPECT_TRUE(OpenAfterMeasuring);
    EXPECT_EQ(In.UserDuration, 120'000'000);
}

}  // namespace
}  // namespace orv::test

namespace orv::test {
namespace {

// The arguments are position, total size and time so far. The first call updates both widgets;
// after that only every hundredth call does. Here 1,500,000 shows as 1.
TEST(MovieDurationProgress, BarAndFieldFollowTheFirstAndEveryHundredthCall) {
    TFrm_MovieDuration Dlg;
    Dlg.MeasureProgress(nullptr, 250, 1000, 1'500'000);
    EXPECT_EQ(Dlg.Pb->value(), 250);
    EXPECT_EQ(Dlg.sp_duration->value(), 1);  // whole seconds
    // Calls 2 to 100 are counted but change nothing, even though they carry 900 and 50 s.
    for (int I = 1; I < 100; ++I) Dlg.MeasureProgress(nullptr, 900, 1000, 50'000'000);
    EXPECT_EQ(Dlg.Pb->value(), 250);
    EXPECT_EQ(Dlg.sp_duration->value(), 1);
    // Call 101, which is 100 calls after the first, updates both widgets again.
    Dlg.MeasureProgress(nullptr, 600, 1000, 7'000'000);
    EXPECT_EQ(Dlg.Pb->value(), 600);
    EXPECT_EQ(Dlg.sp_duration->value(), 7);
    // Every call is counted, including those that were not shown.
    EXPECT_EQ(Dlg.ProgressCalls(), 101u);
}

TEST(MovieDurationProgress, UnknownTotalSizeShowsNoProgress) {
    TFrm_MovieDuration Dlg;
    // With a total size of 0 the bar stays at 0, but the field still shows 3 s.
    Dlg.MeasureProgress(nullptr, 4096, 0, 3'000'000);
    EXPECT_EQ(Dlg.Pb->value(), 0);
    EXPECT_EQ(Dlg.sp_duration->value(), 3);
    // A position past the size (a file that grew) stays within the bar.
    for (int I = 1; I <= 100; ++I) Dlg.MeasureProgress(nullptr, 5000, 1000, 4'000'000);
    EXPECT_EQ(Dlg.Pb->value(), 1000);
}

}  // namespace
}  // namespace orv::test
