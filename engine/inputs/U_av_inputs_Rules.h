// The rules by which an input's main video gets its picture aspect, frame rate and
// frame duration, and the arithmetic of the duration measurement: pure functions.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

struct TRational32 {
    int Num = 0;
    int Den = 1;
};

struct TAspectResult {
    TRational32 SampleAspect;  // the sample aspect used (1:1 for a denominator of 0)
    double AspectRatio = 0;    // display aspect: width x sample aspect / height
};

// Sample aspect and display aspect of a picture. A sample aspect with numerator 0 gives,
// for an MPEG-2 picture 480 wide, the sample aspect of a 4:3 display (closest fraction
// with terms up to 1000), and width / height for any other. A picture without height
// has the display aspect 0.
TAspectResult ComputeAspect(int Width, int Height, TRational32 SampleAspect, bool IsMpeg2Video);

// The turn (0, 90, 180 or 270 degrees clockwise) that shows a stored picture upright,
// from the counter-clockwise angle of the stream's display matrix (the library's
// reading of it; NaN or none: 0): the nearest quarter turn.
int DisplayRotation(double CounterClockwiseDegrees);
// The display aspect of a picture of display aspect Aspect once turned by Rotation
// degrees: a quarter turn either way gives its inverse.
double RotatedAspect(double Aspect, int Rotation);

struct TFrameTiming {
    TRational32 FrameRate;
    std::int64_t FrameDuration = 0;  // microseconds
};

// Frame rate and duration of one frame, from the stream's real frame rate, its average
// frame rate and its time base. The rate implied by the time base is taken when the
// real rate is unknown or the time base gives 23 to 30 frames per second. A real rate
// with numerator 0 is replaced by the average rate (then by the time base's); when
// nothing usable is known the input is taken as 25 frames per second.
TFrameTiming ComputeFrameTiming(TRational32 RealRate, TRational32 AverageRate, TRational32 TimeBase);

// The film-source rule: the frame rate differs from the decoder's rate (the inverse of
// its time base) and is below 23 frames per second.
bool IsFilmSource(TRational32 FrameRate, TRational32 CodecTimeBase);
inline constexpr TRational32 FilmFrameRate{24000, 1001};
inline constexpr TRational32 FilmTimeBase{1001, 24000};
inline constexpr std::int64_t FilmFrameDuration = 41708;  // 1,000,000 x 1001 / 24000, truncated

// Total x TotalSize / Position in floating point (no 64-bit overflow), truncated and
// kept within the 64-bit range; Total itself when Position is not positive.
std::int64_t ExtrapolateDuration(std::int64_t Total, std::int64_t TotalSize, std::int64_t Position);

// The sample rates sound can have. A header that says less than 1 kHz or more than 768 kHz
// is broken: no decoder delivers such sound and no DVD carries it, and read as it stands
// it makes seconds of film hours of sound.
inline constexpr int MinAudioSampleRate = 1000;
inline constexpr int MaxAudioSampleRate = 768000;
bool AudioSampleRateUsable(int Rate);

// "hh:nn:ss.zzz" of a time in microseconds (hours not wrapped at a day); "unknown" for a
// missing or negative time.
std::string FormatDurationText(std::int64_t Microseconds);

}  // namespace orv
