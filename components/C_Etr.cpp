/*
 * Tracks a job's progress between Min and Max and extrapolates the time it still needs from the
 * elapsed time and position recorded at the last poll. Start resets the position to Min and stamps
 * the start time. After NoEtrDelay, DoPoll asks OnPoll for a new position and stamps the poll
 * time. Stop stamps the stop time. All times come from the injected clock in milliseconds and are
 * turned into day fractions for TDateTime. The remaining time is also turned into coarse text.
 */
#include "components/C_Etr.h"

#include <chrono>
#include <cmath>

#include "engine/base/U_Format.h"

namespace orv {

TEtrWords& EtrWords() {
    // A function-local static: one shared set of words, made on the first call.
    static TEtrWords Words;
    return Words;
}

std::int64_t TEtr::SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEtr::TEtr(TClock Clock) : Clock_(std::move(Clock)) {}

TEtr::~TEtr() { Stop(); }

float TEtr::Percentage() const {
    // Equal bounds would divide by zero, so this reports 0 percent.
    if (Max_ == Min_) return 0;
    // 64-bit, so positions near the ends of the 32-bit range do not overflow the product.
    std::int64_t Product = (static_cast<std::int64_t>(Position_) - Min_) * 100;
    // With Min 0, Max 200 and Position 50, this gives 5000 / 200 = 25.
    return static_cast<float>(static_cast<double>(Product) / (static_cast<double>(Max_) - Min_));
}

TDateTime TEtr::CompletionTime() const {
    // Returns -1 while running. Before any Start, both stamps are 0, so it returns 0.
    if (Started_) return -1;
    return static_cast<double>(StopMs_ - StartMs_) / MSecsPerDay;
}

TDateTime TEtr::ElapsedTime() const {
    if (!Started_) return CompletionTime();
    return static_cast<double>(Clock_() - StartMs_) / MSecsPerDay;
}

double TEtr::RemainingMs() const {
    if (!Started_) return -1;
    std::int64_t Now = Clock_();
    if (Now - StartMs_ < NoEtrDelay) return -1;
    double Done = static_cast<double>(Position_) - Min_;
    double Range = static_cast<double>(Max_) - Min_;
    // No progress yet, or a position on the wrong side of Min: nothing to extrapolate from.
    if (Done == 0 || (Range != 0 && (Done > 0) != (Range > 0))) return -1;
    // Scales the time up to the last poll by Range/Done, not up to Now, because Position_ belongs
    // to that poll. With the last poll 30000 ms after start and 25 of 100 done, Total is 120000;
    // at 35000 ms, 85000 ms remain.
    double Total = static_cast<double>(LastPollMs_ - StartMs_) * Range / Done;
    double Remaining = static_cast<double>(StartMs_) + Total - static_cast<double>(Now);
    // MaximumTimeEstimation is in days; 0 or below means no cap.
    double Cap = MaximumTimeEstimation * MSecsPerDay;
    if (MaximumTimeEstimation > 0 && Remaining > Cap) Remaining = Cap;
    // A job that overran its estimate reads 0, not a negative time.
    return Remaining < 0 ? 0 : Remaining;
}

TDateTime TEtr::EstimatedTimeRemaining() const {
    double r = RemainingMs();
    return r < 0 ? -1 : r / MSecsPerDay;
}

void TEtr::Start() {
    // Without OnPoll, progress can never be learned, so Start does nothing. A second Start while
    // running resets nothing.
    if (Started_ || !OnPoll) return;
    Position_ = Min_;
    StartMs_ = Clock_();
    LastPollMs_ = StartMs_;
    Started_ = true;
    if (OnDisplay) OnDisplay(this);
}

void TEtr::Stop() {
    if (!Started_) return;
    Started_ = false;
    StopMs_ = Clock_();
    if (OnDisplay) OnDisplay(this);
}

void TEtr::DoPoll() {
    if (!Started_ || !OnPoll) return;
    std::int64_t Now = Clock_();
    if (Now - StartMs_ < NoEtrDelay) return;
    // The handler updates a copy passed by reference, which is then stored together with the poll
    // time.
    std::int32_t Pos = Position_;
    OnPoll(this, Pos);
    Position_ = Pos;
    LastPollMs_ = Now;
}

void TEtr::DoDisplay() {
    if (OnDisplay) OnDisplay(this);
}

std::string TEtr::RemainingTimeText() const {
    double r = RemainingMs();
    return RemainingTimeTextFor(r < 0 ? -1 : r / 1000.0);
}

std::string TEtr::RemainingTimeTextFor(double Seconds) {
    const TEtrWords& W = EtrWords();
    if (Seconds < 0) return {};
    // A whole hour or two read as hours: a time capped at exactly one hour reads "1 hour".
    if (Seconds >= 7200) return Format("%d %s", {TFmtArg(static_cast<int>(Seconds / 3600)), TFmtArg(W.Hours)});
    if (Seconds >= 3600) return "1 " + W.Hour;
    // Minutes round up: 67 s gives 2 minutes.
    if (Seconds > 66) return Format("%d %s", {TFmtArg(static_cast<int>(Seconds / 60) + 1), TFmtArg(W.Minutes)});
    // Seconds round down to a multiple of 5: 37 s gives 35.
    if (Seconds > 5) return Format("%d %s", {TFmtArg(static_cast<int>(Seconds) / 5 * 5), TFmtArg(W.Seconds)});
    return "5 " + W.Seconds;
}

}  // namespace orv
