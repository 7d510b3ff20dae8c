/*
 * Pure rules for a main video's sample and display aspect, its display turn, its frame rate and
 * frame duration, the film-source test, the extrapolated duration and a duration's text. Nothing
 * here touches a file or keeps state, so each function can be checked with plain numbers.
 */
#include "engine/inputs/U_av_inputs_Rules.h"

#include <cmath>
#include <limits>

#include "engine/base/U_Format.h"
#include "engine/base/U_Round.h"
#include "engine/ffmpeg/U_AvUtils_50.h"

namespace orv {

namespace {

// Both terms must be positive; a zero or negative term makes the fraction unusable.
bool Valid(TRational32 R) { return R.Num > 0 && R.Den > 0; }

}  // namespace

TAspectResult ComputeAspect(int Width, int Height, TRational32 SampleAspect, bool IsMpeg2Video) {
    TAspectResult r;
    r.SampleAspect = SampleAspect;
    // A zero denominator would divide by zero below, so 1:1 is used instead.
    if (r.SampleAspect.Den == 0) r.SampleAspect = TRational32{1, 1};
    // A picture without width or height keeps display aspect 0.
    if (Height <= 0 || Width <= 0) return r;
    auto ratio = [&](TRational32 s) {
        return static_cast<double>(Width) * (static_cast<double>(s.Num) / static_cast<double>(s.Den)) /
               static_cast<double>(Height);
    };
    r.AspectRatio = ratio(r.SampleAspect);
    // Display aspect 0 arises only from a sample aspect with numerator 0.
    if (r.AspectRatio == 0) {
        if (IsMpeg2Video && Width == 480) {
            // Example 480x576: 576 x 4 / (480 x 3) = 1.6, that is 8/5, and 480 x 1.6 / 576 gives
            // 4:3.
            AVRational q = AvD2Q(static_cast<double>(Height) * 4.0 / (static_cast<double>(Width) * 3.0), 1000);
            // When no fraction results (denominator 0), the display aspect stays 0.
            if (q.den != 0) {
                r.SampleAspect = TRational32{q.num, q.den};
                r.AspectRatio = ratio(r.SampleAspect);
            }
        } else {
            r.AspectRatio = static_cast<double>(Width) / static_cast<double>(Height);
        }
    }
    return r;
}

int DisplayRotation(double CounterClockwiseDegrees) {
    if (!std::isfinite(CounterClockwiseDegrees)) return 0;
    // Clockwise, in whole quarter turns, within one turn.
    const long Quarters = std::lround(-CounterClockwiseDegrees / 90.0);
    return static_cast<int>(((Quarters % 4) + 4) % 4) * 90;
}

double RotatedAspect(double Aspect, int Rotation) {
    // A zero or negative aspect is returned as it is, so no division by zero occurs.
    if (Rotation % 180 == 0 || Aspect <= 0) return Aspect;
    return 1.0 / Aspect;
}

TFrameTiming ComputeFrameTiming(TRational32 RealRate, TRational32 AverageRate, TRational32 TimeBase) {
    TFrameTiming t;
    TRational32 rate = RealRate;
    // The average rate replaces the real one only when the real numerator is not positive and its
    // denominator is non-zero.
    if (rate.Num <= 0 && rate.Den != 0 && Valid(AverageRate)) rate = AverageRate;
    const bool tbValid = Valid(TimeBase);
    const double f = tbValid ? static_cast<double>(TimeBase.Den) / static_cast<double>(TimeBase.Num) : 0.0;
    // Example: a time base of 1/25 gives f = 25, inside 23 to 30, so the time base wins even over
    // a known real rate.
    const bool useTimeBase = rate.Den == 0 || (f >= 23.0 && f <= 30.0) || rate.Num <= 0 || rate.Den < 0;
    if (useTimeBase && tbValid) {
        // One time-base unit in microseconds, rounded to nearest.
        const __int128 num = static_cast<__int128>(1000000) * TimeBase.Num;
        t.FrameDuration = static_cast<std::int64_t>((num + TimeBase.Den / 2) / TimeBase.Den);
        t.FrameRate = TRational32{TimeBase.Den, TimeBase.Num};
    } else if (!useTimeBase) {
        t.FrameRate = rate;
        // Truncated: 24000/1001 gives 1000000 x 1001 / 24000 = 41708.
        t.FrameDuration = static_cast<std::int64_t>(1000000) * rate.Den / rate.Num;
    } else {
        // Reached when the time base would be needed but is invalid.
        t.FrameRate = TRational32{25, 1};
        t.FrameDuration = 40000;
    }
    return t;
}

bool IsFilmSource(TRational32 FrameRate, TRational32 CodecTimeBase) {
    if (!Valid(FrameRate)) return false;
    // FrameRate.Num / Den against CodecTimeBase.Den / Num, exactly.
    const bool differs = static_cast<std::int64_t>(FrameRate.Num) * CodecTimeBase.Num !=
                         static_cast<std::int64_t>(FrameRate.Den) * CodecTimeBase.Den;
    // Example: frame rate 20/1 against codec time base 1/25: 20 x 1 differs from 1 x 25 and 20 is
    // below 23, so it is film.
    return differs && static_cast<double>(FrameRate.Num) / FrameRate.Den < 23.0;
}

std::int64_t ExtrapolateDuration(std::int64_t Total, std::int64_t TotalSize, std::int64_t Position) {
    if (Position <= 0) return Total;
    // Example: 10 s measured after 100 MB of 1000 MB extrapolates to 100 s.
    const double v = static_cast<double>(Total) * static_cast<double>(TotalSize) / static_cast<double>(Position);
    constexpr double Max = 9.2e18;
    // NaN (v != v) falls back to Total; infinity or anything beyond the limit saturates to the
    // maximum.
    if (!(v < Max)) return v != v ? Total : std::numeric_limits<std::int64_t>::max();
    if (v < -Max) return std::numeric_limits<std::int64_t>::min() + 1;
    return Trunc(v);
}

bool AudioSampleRateUsable(int Rate) { return Rate >= MinAudioSampleRate && Rate <= MaxAudioSampleRate; }

std::string FormatDurationText(std::int64_t Microseconds) {
    // Negative covers the library's missing time stamp, the minimum 64-bit value.
    if (Microseconds < 0) return "unknown";
    const std::int64_t ms = Microseconds / 1000;
    // Example: 3723004000 microseconds gives 01:02:03.004; hours past 23 are not wrapped.
    return Format("%.2d:%.2d:%.2d.%.3d", {ms / 3600000, static_cast<int>(ms / 60000 % 60),
                                          static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)});
}

}  // namespace orv
