/*
 * Checks an estimator of remaining run time that is driven by a clock function and two handlers.
 * Start begins a run and calls OnDisplay, and DoPoll asks OnPoll for the current position only
 * once an initial delay has passed. The estimate extrapolates linearly from the elapsed time and
 * the position within Min..Max. Times come back as fractions of a day, hence the SecsPerDay
 * conversions, with -1 meaning no estimate. RemainingTimeTextFor turns seconds into a coarse
 * number and a unit word from the shared EtrWords table, and the range can only change before
 * Start.
 */
#include "components/C_Etr.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orv;

namespace {

// Milliseconds the estimator sees, starting well above zero; tests move time forward by adding to
// Ms, and the returned lambda reads it through this, so the clock must outlive the estimator.
struct FakeClock {
    std::int64_t Ms = 1'000'000;
    TEtr::TClock Fn() {
        return [this] { return Ms; };
    }
};

// An estimator over a fake clock whose owner reports Reported on every poll.
struct EtrFixture : ::testing::Test {
    // Declared before Etr so it is constructed first, because Etr's clock lambda captures its
    // address.
    FakeClock Clock;
    TEtr Etr{Clock.Fn()};
    std::int32_t Reported = 0;
    int Polls = 0, Displays = 0;
    void SetUp() override {
        // Writes Reported into the position out-parameter and counts calls, so a test can tell
        // whether a poll reached the owner at all.
        Etr.OnPoll = [this](TObject*, std::int32_t& P) {
            ++Polls;
            P = Reported;
        };
        Etr.OnDisplay = [this](TObject*) { ++Displays; };
    }
    double RemainingSeconds() const { return Etr.EstimatedTimeRemaining() * SecsPerDay; }
};

}  // namespace

TEST(EtrText, CoarseNumberAndUnitWord) {
    // Cases sit on unit boundaries: 7199 s, one short of two hours, still reads 1 hour and 3599 s
    // reads 60 minutes; 66 s stays in seconds while 67 s reads 2 minutes; anything from 0 to 9.9 s
    // reads 5 seconds, and a negative value gives no text.
    const std::pair<double, const char*> Cases[] = {
        {-1, ""},
        {2 * 3600 + 59 * 60, "2 hours"},
        {7200.5, "2 hours"},
        {7200, "2 hours"},
        {7199, "1 hour"},
        {90 * 60, "1 hour"},
        {61 * 60, "1 hour"},
        {3600, "1 hour"},
        {3599, "60 minutes"},
        {10 * 60, "11 minutes"},
        {67, "2 minutes"},
        {66, "65 seconds"},
        {9.9, "5 seconds"},
        {3, "5 seconds"},
        {0, "5 seconds"},
    };
    // Streams the input so a failing case names itself.
    for (auto [Seconds, Text] : Cases) EXPECT_EQ(TEtr::RemainingTimeTextFor(Seconds), Text) << Seconds;
}

TEST(EtrText, UsesTheWordsOfTheCurrentLanguage) {
    // EtrWords returns the shared table by reference; it is saved and put back so later tests see
    // the default words, and since EXPECT_EQ does not abort, the restore runs even when a check
    // fails.
    TEtrWords Saved = EtrWords();
    EtrWords().Hours = "Stunden";
    EtrWords().Seconds = "Sekunden";
    EXPECT_EQ(TEtr::RemainingTimeTextFor(3 * 3600 + 1), "3 Stunden");
    EXPECT_EQ(TEtr::RemainingTimeTextFor(1), "5 Sekunden");
    EtrWords() = Saved;
}

TEST_F(EtrFixture, StartWithoutPollHandlerDoesNothing) {
    Etr.OnPoll = nullptr;
    Etr.Start();
    EXPECT_FALSE(Etr.Started());
    EXPECT_EQ(Displays, 0);
}

TEST_F(EtrFixture, NoPollAndNoTextDuringTheFirstDelay) {
    Etr.Start();
    EXPECT_TRUE(Etr.Started());
    EXPECT_EQ(Displays, 1);
    Reported = 50;
    // One millisecond short of 20 s after Start, DoPoll must not call OnPoll, so the position 50
    // is never seen and no estimate exists.
    Clock.Ms += 19'999;
    Etr.DoPoll();
    EXPECT_EQ(Polls, 0);
    EXPECT_EQ(Etr.RemainingTimeText(), "");
    EXPECT_EQ(Etr.EstimatedTimeRemaining(), -1);
}

TEST_F(EtrFixture, ExtrapolatesLinearlyFromTheLastPoll) {
    Etr.Start();
    Clock.Ms += 30'000;
    Reported = 25;
    Etr.DoPoll();
    EXPECT_EQ(Polls, 1);
    EXPECT_FLOAT_EQ(Etr.Percentage(), 25);
    EXPECT_NEAR(RemainingSeconds(), 90, 1e-6);  // 30 s for a quarter: 120 s in all
    EXPECT_EQ(Etr.RemainingTimeText(), "2 minutes");
    Clock.Ms += 100'000;  // overdue until the next poll: never below 0
    EXPECT_EQ(RemainingSeconds(), 0);
    EXPECT_EQ(Etr.RemainingTimeText(), "5 seconds");
}

TEST_F(EtrFixture, PositionStillAtMinGivesNoText) {
    Etr.SetMin(10);
    Etr.Start();
    Clock.Ms += 30'000;
    // Still at Min after 30 s means no progress, so no rate can be taken and the text stays empty.
    Reported = 10;
    Etr.DoPoll();
    EXPECT_EQ(Etr.RemainingTimeText(), "");
}

TEST_F(EtrFixture, PositionBelowMinGivesNoEstimate) {
    Etr.SetMin(10);
    Etr.Start();
    Clock.Ms += 30'000;
    // A position below Min yields the -1 sentinel instead of a negative estimate.
    Reported = 5;
    Etr.DoPoll();
    EXPECT_EQ(Etr.EstimatedTimeRemaining(), -1);
}

TEST_F(EtrFixture, RangeIsFixedWhileStarted) {
    Etr.Start();
    // Both setters are ignored once started, so the default 0..100 range remains.
    Etr.SetMax(1000);
    Etr.SetMin(-5);
    EXPECT_EQ(Etr.Max(), 100);
    EXPECT_EQ(Etr.Min(), 0);
}

TEST_F(EtrFixture, MaximumEstimationCapsTheText) {
    // The cap is in days: 1/24 of a day is one hour.
    Etr.MaximumTimeEstimation = 1.0 / 24;
    Etr.Start();
    Clock.Ms += 60 * 60'000;
    Reported = 25;  // an hour for a quarter: three more hours
    Etr.DoPoll();
    // The three hours, 10800 s, are cut down to the 3600 s cap.
    EXPECT_NEAR(RemainingSeconds(), 3600, 1e-6);
    EXPECT_EQ(Etr.RemainingTimeText(), "1 hour");
}

TEST_F(EtrFixture, EmptyRangeNeverDividesByZero) {
    // Min equals Max, so the range has zero width; Percentage must still report 0 and the estimate
    // stay finite and non-negative, both before Start and after a position outside the range.
    Etr.SetMin(7);
    Etr.SetMax(7);
    EXPECT_EQ(Etr.Percentage(), 0);
    Etr.Start();
    Clock.Ms += 30'000;
    Reported = 9;
    Etr.DoPoll();
    EXPECT_EQ(Etr.Percentage(), 0);
    EXPECT_GE(Etr.EstimatedTimeRemaining(), 0);
    EXPECT_FALSE(std::isnan(Etr.EstimatedTimeRemaining()));
}

TEST_F(EtrFixture, PercentageOfLargePositionsDoesNotOverflow) {
    Etr.SetMax(2'000'000'000);
    Etr.Start();
    Clock.Ms += 30'000;
    // 1.5e9 times 100 does not fit in 32 bits, yet the percentage must come out as exactly 75.
    Reported = 1'500'000'000;
    Etr.DoPoll();
    EXPECT_FLOAT_EQ(Etr.Percentage(), 75);
}

TEST_F(EtrFixture, StopKeepsTheRunsDuration) {
    // Before any run CompletionTime is 0; while a run is going it is -1.
    EXPECT_EQ(Etr.CompletionTime(), 0);
    Etr.Start();
    EXPECT_EQ(Etr.CompletionTime(), -1);
    Clock.Ms += 45'000;
    EXPECT_NEAR(Etr.ElapsedTime() * SecsPerDay, 45, 1e-6);
    Etr.Stop();
    EXPECT_FALSE(Etr.Started());
    // Stop triggers a second OnDisplay after the one from Start.
    EXPECT_EQ(Displays, 2);
    // Ten more seconds after Stop leave the duration at 45 s, and ElapsedTime reports that same
    // frozen value.
    Clock.Ms += 10'000;
    EXPECT_NEAR(Etr.CompletionTime() * SecsPerDay, 45, 1e-6);
    EXPECT_EQ(Etr.ElapsedTime(), Etr.CompletionTime());
    EXPECT_EQ(Etr.RemainingTimeText(), "");
    // After Stop, DoPoll no longer reaches OnPoll.
    Etr.DoPoll();
    EXPECT_EQ(Polls, 0);
}
