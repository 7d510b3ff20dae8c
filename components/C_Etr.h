// Estimates how long a running job still needs from the positions its owner reports, and
// turns the estimate into a short, coarse text. The owner runs two timers: one calls DoPoll
// every PollPeriod ms, the other DoDisplay every DisplayPeriod ms, while Started() holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/U_DateTime.h"
#include "engine/base/U_Object.h"

namespace orv {

// The words of the remaining-time text; the interface puts the current language's words here.
struct TEtrWords {
    std::string Hours = "hours", Hour = "hour", Minutes = "minutes", Minute = "minute", Seconds = "seconds",
                Second = "second";
};
TEtrWords& EtrWords();

class TEtr : public TObject {
public:
    // Milliseconds on a clock that never goes back.
    using TClock = std::function<std::int64_t()>;
    using TPollEvent = std::function<void(TObject* Sender, std::int32_t& Position)>;
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    static std::int64_t SteadyMilliseconds();

    explicit TEtr(TClock Clock = SteadyMilliseconds);
    ~TEtr() override;
    TEtr(const TEtr&) = delete;
    TEtr& operator=(const TEtr&) = delete;

    std::int32_t Min() const { return Min_; }
    std::int32_t Max() const { return Max_; }
    void SetMin(std::int32_t V) { if (!Started_) Min_ = V; }
    void SetMax(std::int32_t V) { if (!Started_) Max_ = V; }
    float Percentage() const;
    bool Started() const { return Started_; }
    std::int32_t Position() const { return Position_; }

    std::int32_t DisplayPeriod = 1000;
    std::int32_t PollPeriod = 15000;
    std::int32_t NoEtrDelay = 20000;
    float RatePerSecond = 75.0f;
    TDateTime MaximumTimeEstimation = 0;

    // Date-time spans in days; -1 where the text says so.
    TDateTime ElapsedTime() const;
    TDateTime EstimatedTimeRemaining() const;
    TDateTime CompletionTime() const;

    TPollEvent OnPoll;
    TNotifyEvent OnDisplay;

    void Start();
    void Stop();
    virtual void DoPoll();
    virtual void DoDisplay();

    std::string RemainingTimeText() const;
    // The text for a remaining time in seconds (below 0: no estimate).
    static std::string RemainingTimeTextFor(double Seconds);

private:
    // Remaining milliseconds, or -1.
    double RemainingMs() const;

    TClock Clock_;
    std::int32_t Min_ = 0, Max_ = 100, Position_ = 0;
    bool Started_ = false;
    std::int64_t StartMs_ = 0, LastPollMs_ = 0, StopMs_ = 0;
};

}  // namespace orv
