/*
 * Keeps the end of decoded sound as whole microseconds in Base_ plus a count of samples that stays
 * under one second at Rate_. Add accumulates and carries whole seconds, Time rounds the pending
 * samples to a microsecond, and MoveTo and Sync put the clock at a packet's time when a hole is
 * filled.
 */
#include "engine/inputs/U_av_inputs_AudioClock.h"

#include "engine/inputs/U_av_inputs_TitleSetMath.h"

namespace orv {

namespace {

constexpr std::int64_t MicrosecondsPerSecond = 1000000;

}  // namespace

void TAudioClock::Add(std::int64_t Samples, int Rate) {
    if (Rate <= 0 || Samples <= 0) return;
    // Pending samples cannot be carried to another rate, so they are first turned into time at the
    // old rate (Time rounds them) and the count restarts.
    if (Rate != Rate_) {
        Base_ = Time();
        Samples_ = 0;
        Rate_ = Rate;
    }
    // Example at 44100 Hz: 100000 samples add 2 s to Base_ and 11800 samples to the count; both
    // remainders are below Rate, so at most one carry brings the count back under a second.
    Base_ = SatAdd(Base_, SatMul(Samples / Rate, MicrosecondsPerSecond));
    Samples_ += Samples % Rate;
    if (Samples_ >= Rate) {
        Samples_ -= Rate;
        Base_ = SatAdd(Base_, MicrosecondsPerSecond);
    }
}

std::int64_t TAudioClock::Time() const {
    if (Rate_ <= 0 || Samples_ == 0) return Base_;
    // Samples_ is below Rate_, so the product stays far inside 64 bits.
    const std::int64_t Scaled = Samples_ * MicrosecondsPerSecond;
    std::int64_t Us = Scaled / Rate_;
    const std::int64_t Twice = 2 * (Scaled % Rate_);
    // Worked case: 1024 samples at 44100 Hz give 1024000000 / 44100 = 23219 remainder 42100; twice
    // the remainder exceeds 44100, so the result is 23220. An exact half goes to the even value.
    if (Twice > Rate_ || (Twice == Rate_ && Us % 2 != 0)) ++Us;
    return SatAdd(Base_, Us);
}

void TAudioClock::MoveTo(std::int64_t Time) {
    Base_ = Time;
    Samples_ = 0;
}

std::int64_t TAudioClock::Sync(std::int64_t PacketEnd, std::int64_t Threshold) {
    if (Threshold <= 0) return 0;
    // SatSub keeps a wild packet time from overflowing; a gap equal to Threshold is not treated as
    // a hole.
    const std::int64_t Gap = SatSub(PacketEnd, Time());
    if (Gap <= Threshold) return 0;
    MoveTo(PacketEnd);
    return Gap;
}

}  // namespace orv
