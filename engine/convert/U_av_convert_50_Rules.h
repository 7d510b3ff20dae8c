// The conversion's decisions that depend on numbers alone: the video bit rate of a
// title set, PAL or NTSC, 4:3 or 16:9, pulldown, the encoder's frame rate and GOP,
// the black bands, the picture geometry, repeating and dropping pictures, and which
// audio streams are carried as they are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/inputs/U_av_inputs_Rules.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace orv {

enum e_tv_screen { tvs_automatic, tvs_forcefull, tvs_forcewide };
enum e_video_standard { vs_automatic, vs_forcepal, vs_forcentsc };

// ---- bit rate ----

inline constexpr std::int64_t MaxVideoBitRate = 8500000;
// The smallest maximum video rate left when the audio takes (nearly) all of the
// DVD's rate: the encoder never gets a negative or empty budget.
inline constexpr std::int64_t MinVideoMaxRate = 1000000;
// The lowest video rate a title set is given: one that the budget leaves (next to)
// nothing for is still encoded, and as small as the encoder can make it, never at the
// default rate.
inline constexpr std::int64_t MinVideoBitRate = 300000;

// What the folder adds to the encoded streams, so that it fits the target: every
// 2048-byte pack carries at most 2025 bytes of video (less with time stamps) and 2016
// of AC-3 or 2012 of DTS; every VOBU (one GOP, about half a second) has its navigation
// pack and, on average, half a pack of padding where its video ends; the disc and
// every title set have IFO and BUP files.
inline constexpr std::int64_t VideoPackPayload = 2020;
inline constexpr std::int64_t AudioPackPayload = 2012;
inline constexpr std::int64_t VobuOverheadBytes = 2048 + 1024;
inline constexpr std::int64_t VobuSpanUs = 500000;

// VOB bytes of AudioBytes of audio in packs.
std::int64_t PackedAudioBytes(std::int64_t AudioBytes);
// Navigation packs and padding of DurationUs of video.
std::int64_t VobuBytes(std::int64_t DurationUs);
// IFO and BUP files of a disc of TitleSets title sets lasting DurationUs in all (the
// VOBU address maps and time maps grow with it).
std::int64_t NavigationFileBytes(int TitleSets, std::int64_t DurationUs);
// The menu's part of the disc's IFO and BUP files: its tables and a program chain for every
// page and every title's launcher.
std::int64_t MenuNavigationBytes(int Pages, int Titles);
// The disc's bytes for VOB files: the target less the sources (when they go onto the
// disc too) and the navigation files; 0 when that is negative.
std::int64_t VobSpace(std::int64_t TargetSize, std::int64_t SourceFilesSize, bool IncludeSources, int TitleSets,
                      std::int64_t DurationUs);
// Bytes of encoded video that VobBytesLeft of VOB space holds for title sets lasting
// DurationUs with AudioBytes of audio, once their audio packs and VOBU overhead are
// taken off; 0 when nothing is left.
std::int64_t VideoBytesLeft(std::int64_t VobBytesLeft, std::int64_t AudioBytes, std::int64_t DurationUs);

// 8,000,000 x budget x 0.96 / remaining bit/s, at most 8,500,000. Remaining 0 takes
// the title set's own duration; when that is 0 too the rate is 8,500,000.
double TitlesetVideoRate(std::int64_t BudgetBytes, std::int64_t RemainingUs, std::int64_t TitlesetDurationUs);

struct TVideoRateOptions {
    std::int64_t BitRate = 0;
    std::int64_t Tolerance = 0;
    std::int64_t MaxRate = 0;
    std::int64_t MinRate = 0;
};

// Puts a (truncated) rate into the options: maximum rate 8,500,000 less the audio rate
// (never below MinVideoMaxRate), minimum 0, bit rate the smaller of the rate and the
// maximum, tolerance the maximum. A rate below MinVideoBitRate (a used-up budget gives 0)
// becomes MinVideoBitRate; false then (the caller may say so).
bool ApplyVideoRate(std::int64_t Rate, std::int64_t AudioBitRate, TVideoRateOptions& Options);

// The encoder's bit-rate tolerance for a title set lasting DurationUs: the encoder drifts
// from its rate by about this many bits before it makes up for it. The maximum rate, but
// at most 2% of the title set's bits (and at least a quarter second of its rate), so a
// short title set keeps to its share of the disc instead of overshooting it by up to a
// second of the maximum rate; feature-length title sets keep the maximum rate.
std::int64_t VideoRateTolerance(std::int64_t BitRate, std::int64_t MaxRate, std::int64_t DurationUs);

// ---- standard, aspect, pulldown ----

struct TAspectDecision {
    bool Wide = false;
    const char* Message = "";
};
// A source aspect above 1.5 is 16:9 in automatic mode.
TAspectDecision DecideAspect(e_tv_screen Mode, double SourceAspect);

struct TStandardDecision {
    bool Pal = false;
    const char* Message = "";
};
// Automatic: PAL for 24.1 < f < 27.485 or 48.2 < f < 54.97, NTSC otherwise.
TStandardDecision DecideStandard(e_video_standard Mode, double FrameRate);
// One disc has one standard: players do not switch between title sets of PAL and NTSC,
// and the menus have one standard too. In automatic mode the standard of the disc's
// first title (DiscPal, none before it) holds for every later title, which is converted
// to it; a forced standard holds anyway.
TStandardDecision DecideDiscStandard(e_video_standard Mode, double FrameRate, std::optional<bool> DiscPal);

struct TPulldownDecision {
    bool NoPulldown = false;
    const char* StandardName = "pal";  // "pal" or "ntsc"
    int VobuFrameRate = 25;            // 25 or 30
    TRational32 OutputRate;            // the output frame rate given to the encoder options
};
// PAL: no pulldown below 16.5 or from 25.0; NTSC: below 19.5 or from 29.97. Without
// pulldown the output rate is 25/1 or 30000/1001, else the source's own fraction.
TPulldownDecision DecidePulldown(bool Pal, float SourceRate, TRational32 SourceFraction);

// The encoder's rate: of 24000/1001, 24, 25 and 30000/1001 the one nearest to the
// requested rate (the first of equal distance).
TRational32 ChooseEncoderFrameRate(TRational32 Requested);

// Whether the stream's pictures get pulldown flags: the driver allows it, the
// encoder's rate is below the display rate (25 or 29.97) by more than 0.01.
bool StreamUsesPulldown(bool NoPulldown, bool Pal, double EncoderRate);
inline double DisplayRate(bool Pal) { return Pal ? 25.0 : 29.97; }

// GOP size (and minimum key interval) for a rate: round(r / 2 + 0.5), halves to even.
int GopSizeFor(double FrameRate);

// The sample aspect (terms up to 255) closest to aspect x height / width.
TRational32 SampleAspectFor(float FrameAspect, int Width, int Height);

// ---- picture geometry ----

struct TPads {
    int Top = 0, Bottom = 0, Left = 0, Right = 0;
    bool Any() const { return Top || Bottom || Left || Right; }
    bool operator==(const TPads&) const = default;
};

// Black bands that fit a source of display aspect SourceAspect into a frame of
// TargetAspect (Width x Height): letterbox for wider sources, pillarbox for narrower,
// multiples of 8, none within 0.02 of the target or of 8 pixels or less.
TPads ComputeBandsFor(double TargetAspect, double SourceAspect, int Width, int Height);

enum class TGeometry { Direct, Padded, Scaled };

// Same size: direct. Encoder size = decoder size + pads: padded. Otherwise scaled into
// the frame less the pads. With FitPadsOnSameSize, a source of the frame's size that
// needs pads is scaled into them instead of being used directly.
TGeometry ChooseGeometry(int EncoderWidth, int EncoderHeight, int DecoderWidth, int DecoderHeight, const TPads& Pads,
                         bool FitPadsOnSameSize);

// ---- frame-rate conversion by repeating and dropping ----

// Every output picture (slot j, at j frame periods) shows the source picture on screen at
// its time: the latest one that started at or before it. A picture is therefore held until
// the next one arrives, and then output for the free slots that begin before the next one
// starts (none: it is dropped; more than one: it is repeated). V is a picture's time in
// frame periods less the pictures output so far (the next free slot).

// How much later than a slot a picture may start and still count as started at it, in
// microseconds: time stamps are often whole milliseconds, whatever time base carries them
// (a 30 fps WebM stamps 33, 34 and 33 ms), and a picture stamped up to half a millisecond
// late must not lose its slot to the picture before it.
inline constexpr double SlotToleranceUs = 1000.0;

// The tolerance for a stream whose pictures repeat fields (soft pulldown), FieldUs
// microseconds each: three quarters of a field. Its pictures are stamped by their fields, so
// film at 23.976 starts them up to half a field after the film's own times; a picture a
// whole field after a slot (29.97 output, the next picture of the 3:2 cadence) is not at it.
inline double PulldownSlotTolerance(std::int64_t FieldUs) {
    return std::max(SlotToleranceUs, 0.75 * static_cast<double>(FieldUs));
}

// The tolerance for a stream whose output gets pulldown, FramePeriodUs microseconds a coded
// picture: half a coded picture, so that each coded slot shows the source picture on
// screen at its middle. Pulldown shows a coded picture up to half a field after its own
// time (NTSC) or half a field either way (PAL); with a start at or before the slot on top
// of that, a source whose pictures are repeated to the film rate (20 fps coded at
// 24000/1001) would show pictures up to a coded slot and a half-field late (50 ms). So
// every picture stays within half a coded picture and half a field of its time, either
// way, and film at the coded rate keeps every picture once whatever its fields' cadence.
inline double PulldownOutputSlotTolerance(double FramePeriodUs) {
    return std::max(SlotToleranceUs, 0.5 * FramePeriodUs);
}

// The most copies of one picture (a 30 s gap at 29.97 frames per second is about 900).
inline constexpr int MaxPictureRepeats = 1000;

// How many times a held picture is output once the next picture starts V frame periods
// after the next free slot (Tolerance frame periods late still counting as at a slot): the
// free slots that begin before the next picture starts, at least AtLeast, at most
// MaxPictureRepeats. A stream's first picture is held from the first slot, so it also fills
// the slots before its own time, as a gap later in the stream is filled by the picture
// before it. V without a number gives AtLeast.
int HeldPictureCount(double V, double Tolerance, int AtLeast);

// A stream's pictures on its own rate. Containers that stamp in whole milliseconds
// (Matroska, WebM) round the times of a constant-rate stream, and the rounding, set against
// slots of another rate, would repeat and drop pictures by turns wherever the two rates
// meet. A picture within RoundingUs of the grid of PeriodUs through the first picture of
// its run takes its time on the grid; any other (a variable rate, a gap) starts a new run at
// its own time. Without a period (or rounding) the time stays as it is.
struct TRateRun {
    bool Started = false;
    double Anchor = 0;  // the time of the run's first picture
};
double OnStreamRate(std::int64_t TimeUs, double PeriodUs, double RoundingUs, TRateRun& Run);
// How far a stamp of the time base may lie from the time it stands for (one unit, at most
// the millisecond that SlotToleranceUs allows for).
double StampRoundingUs(int TimeBaseNum, int TimeBaseDen);

// The time of a picture without a time stamp of its own (microseconds): Extrapolated (where
// the fields of the picture before it end) unless the decoder's guess from a packet's
// decode time lies at least three quarters of the picture's duration from it, a skipped
// picture or a gap. Streams stamped at their key pictures only (DVD title sets, where soft
// pulldown makes pictures alternate 3 and 2 fields) carry decode times that are off by a
// field; AVI marks a skipped picture by a whole picture's jump. Either value may be
// NoPictureTime.
std::int64_t UnstampedPictureTime(std::int64_t Guess, std::int64_t Extrapolated, std::int64_t DurationUs);

// The part of the video's start delay (microseconds after the title's earliest stream)
// that is not a whole number of output pictures, FramePeriod microseconds each. It is
// taken off every stream's delay: the video then begins on a whole picture (a start
// shorter than one picture adds none), and the streams that began before it lose that
// much of their start, so every stream keeps its place against the pictures. A start
// within half a millisecond of a whole picture counts as on it (stamps are often whole
// milliseconds). 0 for a video that starts first or without a frame period.
std::int64_t PictureAlignedStartShift(std::int64_t VideoDelay, double FramePeriod);

// How long a picture of soft-pulldown film is shown: its two fields and the RepeatPict
// more that its flags repeat (the decoder's count of extra fields), at the coded rate
// (30000/1001 when it is not known), in microseconds.
std::int64_t PictureFieldsDuration(int RepeatPict, TRational32 CodedRate);

// A time that is not known (the decoding library's value for none).
inline constexpr std::int64_t NoPictureTime = std::numeric_limits<std::int64_t>::min();

// Where a decoded picture lies on its stream's clock. A decoder hands pictures out
// later than their packets were read (reordering, frame threads), so a picture is timed
// by its own presentation time (microseconds) less the stream's first time and the gaps
// removed before its packet was read. It advances when it is later than every earlier
// picture (LastTime, NoPictureTime before the first).
struct TPictureClock {
    std::int64_t Time = 0;
    bool Advanced = false;
};
TPictureClock PictureClock(std::int64_t PresentationUs, std::int64_t FirstTime, std::int64_t Offset,
                           std::int64_t LastTime);

// The most packets whose gap offsets wait for their pictures: more than any decoder
// holds back; older entries belong to packets that gave no picture.
inline constexpr std::size_t MaxPendingPictureTimes = 256;

// ---- audio ----

// The audio sync threshold of a source codec in microseconds; 0 for no sync.
std::int64_t AudioSyncThreshold(AVCodecID Codec);

// DVD audio carried unchanged: AC-3 at 48 kHz, at most 448 kbit/s and 6 channels; DTS
// at 48 kHz, at most 6 channels, in frames of a size the DVD packs take (1006, 2012 or
// 2013 bytes). The nominal rate of a DTS stream does not tell its frame size, so the
// caller reads it from the first frame (DtsFrameBytes; 0 when unknown).
bool Ac3CopyLegal(int SampleRate, std::int64_t BitRate, int Channels);
bool DtsCopyLegal(int SampleRate, int Channels, int FrameBytes);
bool DtsFrameSizeLegal(int FrameBytes);
// The frame size in bytes of the 16-bit big-endian DTS core frame that Data starts
// with; 0 when Data does not start with one.
int DtsFrameBytes(const std::uint8_t* Data, int Size);

inline constexpr int MaxDvdAudioChannels = 6;
// AC-3 rate of an encoded stream: 192000 up to 2 channels, 448000 above.
inline std::int64_t Ac3BitRateFor(int Channels) { return Channels <= 2 ? 192000 : 448000; }
// Channels of an encoded stream: the source's, at most 6 (more are down-mixed to 5.1);
// a mono AAC source counts as stereo.
int EncodedAudioChannels(int SourceChannels, AVCodecID SourceCodec);

// Bit/s an audio stream takes on the disc: its own rate when it is carried as it is,
// else the rate of the AC-3 it is encoded to. AC-3 follows Ac3CopyLegal. A DTS stream's
// frame size is not known before its first frame is read, so one at 48 kHz with at most
// 6 channels and a known rate counts at that rate (DVD DTS runs at 754 or 1510 kbit/s,
// more than the AC-3 it would be re-encoded to).
std::int64_t WrittenAudioBitRate(AVCodecID Codec, int SampleRate, std::int64_t BitRate, int Channels);

}  // namespace orv
