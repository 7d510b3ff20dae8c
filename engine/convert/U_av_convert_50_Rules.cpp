/*
 * Computes the conversion's numeric decisions as free functions with no state of their own; only
 * OnStreamRate reads and updates a TRateRun held by the caller. The space functions build on one
 * another: VobSpace takes NavigationFileBytes off the target, and VideoBytesLeft takes
 * PackedAudioBytes and VobuBytes off what is left, then scales the rest by the video payload of a
 * pack. The other functions choose the standard, aspect, pulldown, encoder rate, GOP, bands and
 * geometry, time repeated and dropped pictures, and decide which audio is copied and at what rate
 * it counts.
 */
#include "engine/convert/U_av_convert_50_Rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/U_Round.h"
#include "engine/inputs/U_av_inputs_TitleSetMath.h"
#include "engine/convert/U_pulldown.h"

namespace orv {

// Whole packs, rounded up: 4024 bytes fill 2 packs (4096 bytes), while 4025 bytes need 3 (6144).
std::int64_t PackedAudioBytes(std::int64_t AudioBytes) {
    if (AudioBytes <= 0) return 0;
    const std::int64_t Packs = (AudioBytes + AudioPackPayload - 1) / AudioPackPayload;
    return SatMul(Packs, 2048);
}

// One navigation pack and half a pack of padding for every started half second: 1,000,001 us
// counts 3 VOBUs, which is 9216 bytes.
std::int64_t VobuBytes(std::int64_t DurationUs) {
    if (DurationUs <= 0) return 0;
    return SatMul((DurationUs + VobuSpanUs - 1) / VobuSpanUs, VobuOverheadBytes);
}

std::int64_t NavigationFileBytes(int TitleSets, std::int64_t DurationUs) {
    // Each file twice (IFO and BUP): the disc's with a few sectors and a little per
    // title, each title set's with its tables and 16 bytes a second of address and
    // time maps.
    const std::int64_t Seconds = DurationUs > 0 ? (DurationUs + 999999) / 1000000 : 0;
    // Negative title-set counts count as 0, and the seconds above are rounded up.
    const std::int64_t Titles = std::max(TitleSets, 0);
    // One title set lasting an hour: 2 x (8192 + 512) + 32,768 + 2 x 3600 x 16 = 165,376 bytes.
    return 2 * (8192 + 512 * Titles) + 2 * 16384 * Titles + 2 * SatMul(Seconds, 16);
}

// Negative counts count as 0. For example, 3 pages and 5 titles give 2 x (4096 + 8 x 512) = 16,384
// bytes.
std::int64_t MenuNavigationBytes(int Pages, int Titles) {
    return 2 * (4096 + 512 * static_cast<std::int64_t>(std::max(Pages, 0) + std::max(Titles, 0)));
}

std::int64_t VobSpace(std::int64_t TargetSize, std::int64_t SourceFilesSize, bool IncludeSources, int TitleSets,
                      std::int64_t DurationUs) {
    std::int64_t Space = SatSub(TargetSize, NavigationFileBytes(TitleSets, DurationUs));
    if (IncludeSources) Space = SatSub(Space, SourceFilesSize);
    // A target smaller than the navigation files (and the sources) gives 0 instead of a negative
    // space.
    return Space < 0 ? 0 : Space;
}

std::int64_t VideoBytesLeft(std::int64_t VobBytesLeft, std::int64_t AudioBytes, std::int64_t DurationUs) {
    const std::int64_t Packs = SatSub(SatSub(VobBytesLeft, PackedAudioBytes(AudioBytes)), VobuBytes(DurationUs));
    if (Packs <= 0) return 0;
    // The space left is counted in whole-pack bytes, so only VideoPackPayload of every 2048 bytes
    // holds video: 2,048,000 bytes give 2,020,000.
    return static_cast<std::int64_t>(static_cast<double>(Packs) * VideoPackPayload / 2048.0);
}

double TitlesetVideoRate(std::int64_t BudgetBytes, std::int64_t RemainingUs, std::int64_t TitlesetDurationUs) {
    if (RemainingUs <= 0) RemainingUs = TitlesetDurationUs;
    if (RemainingUs <= 0) return static_cast<double>(MaxVideoBitRate);
    // 8,000,000 turns bytes per microsecond into bits per second, and 0.96 keeps 4% of the budget
    // back. For example, 1,000,000,000 bytes over an hour (3.6e9 us) give about 2,133,333 bit/s.
    const double Rate = 8000000.0 * static_cast<double>(BudgetBytes) * 0.96 / static_cast<double>(RemainingUs);
    return std::min(Rate, static_cast<double>(MaxVideoBitRate));
}

bool ApplyVideoRate(std::int64_t Rate, std::int64_t AudioBitRate, TVideoRateOptions& Options) {
    // Enough is taken before the rate is raised, so a caller learns that the budget fell short
    // even though encoding goes on at MinVideoBitRate.
    const bool Enough = Rate >= MinVideoBitRate;
    if (!Enough) Rate = MinVideoBitRate;
    // With 448,000 bit/s of audio the maximum is 8,052,000. The min stops a negative audio rate
    // from raising the maximum above 8,500,000.
    std::int64_t Max = std::min(MaxVideoBitRate - AudioBitRate, MaxVideoBitRate);
    if (Max < MinVideoMaxRate) Max = MinVideoMaxRate;
    Options.MaxRate = Max;
    Options.MinRate = 0;
    Options.BitRate = std::min(Rate, Max);
    Options.Tolerance = Max;
    return Enough;
}

std::int64_t VideoRateTolerance(std::int64_t BitRate, std::int64_t MaxRate, std::int64_t DurationUs) {
    // Without a rate or a duration, the tolerance is the whole maximum rate.
    if (BitRate <= 0 || DurationUs <= 0) return MaxRate;
    // For 4,000,000 bit/s over 60 s, 2% is 4,800,000, which is above a quarter second (1,000,000),
    // so it is used unless the maximum is lower. Over 10 s, 2% is 800,000, and the quarter second
    // wins.
    const double Share = static_cast<double>(BitRate) * static_cast<double>(DurationUs) / 1e6 * 0.02;
    const double Tolerance = std::max(Share, static_cast<double>(BitRate) / 4);
    return Tolerance >= static_cast<double>(MaxRate) ? MaxRate : static_cast<std::int64_t>(Tolerance);
}

TAspectDecision DecideAspect(e_tv_screen Mode, double SourceAspect) {
    switch (Mode) {
        case tvs_forcefull:
            return {false, "Fullscreen (4:3) set by user"};
        case tvs_forcewide:
            return {true, "Widescreen (16:9) set by user"};
        default:
            // 1.5 lies between 4:3 (1.333) and 16:9 (1.778).
            if (SourceAspect > 1.5) return {true, "Widescreen (16:9) set automatically"};
            return {false, "Fullscreen (4:3) set automatically"};
    }
}

TStandardDecision DecideStandard(e_video_standard Mode, double FrameRate) {
    switch (Mode) {
        case vs_forcepal:
            return {true, "PAL 25 FPS output format set by user"};
        case vs_forcentsc:
            return {false, "NTSC 29.97 FPS output format set by user"};
        default: {
            const double F = FrameRate;
            // 25 and 50 fall in the PAL windows. 24.0, 23.976, 29.97 and 59.94 fall outside both
            // and give NTSC.
            if ((F > 24.1 && F < 27.485) || (F > 48.2 && F < 54.97))
                return {true, "PAL 25 FPS output format set automatically"};
            return {false, "NTSC 29.97 FPS output format set automatically"};
        }
    }
}

TStandardDecision DecideDiscStandard(e_video_standard Mode, double FrameRate, std::optional<bool> DiscPal) {
    // A forced mode, or the first title (no DiscPal yet), decides by the frame rate.
    if (Mode != vs_automatic || !DiscPal) return DecideStandard(Mode, FrameRate);
    if (*DiscPal) return {true, "PAL 25 FPS output format kept from the disc's first title"};
    return {false, "NTSC 29.97 FPS output format kept from the disc's first title"};
}

TPulldownDecision DecidePulldown(bool Pal, float SourceRate, TRational32 SourceFraction) {
    TPulldownDecision D;
    if (Pal) {
        // A PAL 23.976 source is neither below 16.5 nor at 25, so it keeps pulldown and takes its
        // own fraction (24000/1001). An NTSC 25 fps source keeps pulldown with 25/1.
        D.NoPulldown = SourceRate < 16.5f || SourceRate >= 25.0f;
        D.StandardName = "pal";
        D.VobuFrameRate = 25;
        D.OutputRate = {25, 1};
    } else {
        D.NoPulldown = SourceRate < 19.5f || SourceRate >= 29.97f;
        D.StandardName = "ntsc";
        D.VobuFrameRate = 30;
        D.OutputRate = {30000, 1001};
    }
    if (!D.NoPulldown) {
        if (SourceFraction.Num > 0 && SourceFraction.Den > 0)
            D.OutputRate = SourceFraction;
        else
            D.NoPulldown = true;  // a rate without fraction cannot drive the encoder
    }
    return D;
}

TRational32 ChooseEncoderFrameRate(TRational32 Requested) {
    // The order decides ties: only a strictly smaller distance replaces Best, so the earlier rate
    // is kept.
    static constexpr TRational32 Rates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}};
    // An unusable fraction asks for 25, which picks 25/1.
    const double Want =
        Requested.Den > 0 && Requested.Num > 0 ? static_cast<double>(Requested.Num) / Requested.Den : 25.0;
    TRational32 Best = Rates[0];
    double BestDistance = -1;
    // 29.97 picks 30000/1001. 24.5 is 0.5 from both 24 and 25, so 24 is kept.
    for (const TRational32& R : Rates) {
        const double D = std::fabs(static_cast<double>(R.Num) / R.Den - Want);
        if (BestDistance < 0 || D < BestDistance) {
            BestDistance = D;
            Best = R;
        }
    }
    return Best;
}

bool StreamUsesPulldown(bool NoPulldown, bool Pal, double EncoderRate) {
    const double T = DisplayRate(Pal);
    // 30000/1001 (29.97003) is not below 29.97, so NTSC at its own rate gets no flags, while
    // 24000/1001 does. The 0.01 margin keeps a rate a hair under the display rate from counting.
    return !NoPulldown && EncoderRate < T && T - EncoderRate > 0.01;
}

// 25 fps gives 13. 29.97 gives 15.485, which rounds to 15. 24 gives 12.5, which rounds to the even
// 12.
int GopSizeFor(double FrameRate) { return static_cast<int>(RoundHalfEven(FrameRate / 2 + 0.5)); }

TRational32 SampleAspectFor(float FrameAspect, int Width, int Height) {
    // !(FrameAspect > 0) also turns NaN away.
    if (Width <= 0 || Height <= 0 || !(FrameAspect > 0)) return {1, 1};
    std::int64_t Num = 0, Den = 1;
    // Display aspect over storage aspect: 16:9 on 720x576 asks for about 1.4222 (64/45). A
    // non-positive numerator falls back to square pixels.
    ClosestFraction(static_cast<double>(FrameAspect) * Height / Width, 255, Num, Den);
    if (Num <= 0) return {1, 1};
    return {static_cast<int>(Num), static_cast<int>(Den)};
}

TPads ComputeBandsFor(double TargetAspect, double SourceAspect, int Width, int Height) {
    TPads P;
    const double A = TargetAspect, S = SourceAspect;
    // A NaN or non-positive aspect, or aspects within 0.02 of each other, need no bands.
    if (!(S > 0) || !(A > 0) || std::fabs(S - A) <= 0.02) return P;
    // Bands are measured against the nominal 16:9 or 4:3 of the target, not against TargetAspect
    // itself.
    const double X = A >= 1.5 ? 16 : 4, Y = A >= 1.5 ? 9 : 3;
    if (S > A) {
        // Letterbox: 16:9 into 4:3 at 480 lines gives (3 - 4 / 1.778) / 3 x 240 = 60, which & ~7
        // masks down to 56.
        int Top = static_cast<int>(RoundHalfEven((Y - X / S) / Y * Height / 2)) & ~7;
        if (Top <= 8) Top = 0;
        P.Top = P.Bottom = Top;
    } else {
        // Pillarbox: 4:3 into 16:9 at 720 wide gives (16 - 12) / 16 x 360 = 90, which is masked
        // down to 88.
        int Left = static_cast<int>(RoundHalfEven((X - Y * S) / X * Width / 2)) & ~7;
        if (Left <= 8) Left = 0;
        P.Left = P.Right = Left;
    }
    return P;
}

TGeometry ChooseGeometry(int EncoderWidth, int EncoderHeight, int DecoderWidth, int DecoderHeight, const TPads& Pads,
                         bool FitPadsOnSameSize) {
    // The same-size test comes first, so a source of the frame's size is never Padded.
    if (EncoderWidth == DecoderWidth && EncoderHeight == DecoderHeight)
        return FitPadsOnSameSize && Pads.Any() ? TGeometry::Scaled : TGeometry::Direct;
    // A 720x576 encoder, a 720x432 decoder and 72-line bands at the top and bottom give Padded.
    if (EncoderWidth == DecoderWidth + Pads.Left + Pads.Right &&
        EncoderHeight == DecoderHeight + Pads.Top + Pads.Bottom)
        return TGeometry::Padded;
    return TGeometry::Scaled;
}

int HeldPictureCount(double V, double Tolerance, int AtLeast) {
    // AtLeast is clamped first, so the result also stays within 0..MaxPictureRepeats when V has no
    // number.
    AtLeast = std::clamp(AtLeast, 0, MaxPictureRepeats);
    const double Before = V - std::max(Tolerance, 0.0);
    if (!(Before > 0)) return AtLeast;  // the next picture takes the next free slot (or no number)
    // Gaps above 30 s are removed before they get here; a broken stamp must still not
    // flood the output.
    const double Slots = std::ceil(std::min(Before, static_cast<double>(MaxPictureRepeats)));
    return std::max(AtLeast, static_cast<int>(Slots));
}

double OnStreamRate(std::int64_t TimeUs, double PeriodUs, double RoundingUs, TRateRun& Run) {
    const double T = static_cast<double>(TimeUs);
    // Without a period or rounding, the time passes unchanged and Run is left as it is.
    if (!(PeriodUs > 0) || !(RoundingUs > 0)) return T;
    if (Run.Started) {
        // This is the nearest multiple of the period from the anchor. With anchor 0, a period of
        // 33,366.67 (29.97 fps) and a stamp of 100,000, it is 3 periods, 100,100; being 100 off,
        // within 1,001, the stamp takes 100,100.
        const double OnGrid = Run.Anchor + std::round((T - Run.Anchor) / PeriodUs) * PeriodUs;
        // A micro-second's margin for the double arithmetic.
        if (std::fabs(T - OnGrid) <= RoundingUs + 1.0) return OnGrid;
    }
    // The first picture, or one off the grid, starts a new run at its own stamp.
    Run.Started = true;
    Run.Anchor = T;
    return T;
}

double StampRoundingUs(int TimeBaseNum, int TimeBaseDen) {
    // An unusable time base gives 0, and then OnStreamRate leaves times unchanged.
    if (TimeBaseNum <= 0 || TimeBaseDen <= 0) return 0;
    // 1/1000 gives 1000 us and 1/90000 about 11.1. 1/25 would give 40,000 but is capped at 1000.
    return std::min(1e6 * TimeBaseNum / TimeBaseDen, SlotToleranceUs);
}

std::int64_t UnstampedPictureTime(std::int64_t Guess, std::int64_t Extrapolated, std::int64_t DurationUs) {
    if (Extrapolated == NoPictureTime) return Guess;
    if (Guess == NoPictureTime) return Extrapolated;
    const double Apart = std::fabs(static_cast<double>(Guess) - static_cast<double>(Extrapolated));
    // With a duration of 40,000 the limit is 30,000. A guess of 80,000 against an extrapolated
    // 70,000 is 10,000 apart, so 70,000 is used. A guess of 120,000 is 50,000 apart, so the guess
    // wins. A negative duration always gives the guess.
    return Apart < 0.75 * static_cast<double>(std::max<std::int64_t>(DurationUs, 0)) ? Extrapolated : Guess;
}

std::int64_t PictureAlignedStartShift(std::int64_t VideoDelay, double FramePeriod) {
    if (VideoDelay <= 0 || !(FramePeriod > 0)) return 0;
    // The +500 counts a delay up to half a millisecond short of a whole picture as that whole
    // picture.
    const double Whole = std::floor((static_cast<double>(VideoDelay) + 500.0) / FramePeriod);
    // With a period of 40,000: a delay of 100,000 is 2 whole pictures, so the shift is 20,000. A
    // delay of 79,600 counts as 2 pictures and gives -400. A delay of 30,000 is 0 whole pictures
    // and shifts by all 30,000.
    return VideoDelay - std::llround(Whole * FramePeriod);
}

std::int64_t PictureFieldsDuration(int RepeatPict, TRational32 CodedRate) {
    if (CodedRate.Num <= 0 || CodedRate.Den <= 0) CodedRate = {30000, 1001};
    const std::int64_t Fields = 2 + std::clamp(RepeatPict, 0, 4);
    // RepeatPict 1 at 30000/1001 gives 3 x 1,000,000 x 1001 / 60,000 = 50,050 us. RepeatPict 0
    // gives 33,366, because the integer division truncates.
    return Fields * 1000000 * CodedRate.Den / (2 * static_cast<std::int64_t>(CodedRate.Num));
}

TPictureClock PictureClock(std::int64_t PresentationUs, std::int64_t FirstTime, std::int64_t Offset,
                           std::int64_t LastTime) {
    TPictureClock C;
    if (PresentationUs == NoPictureTime) return C;
    // With no first time yet, the picture is its own base, so its time is just -Offset.
    const std::int64_t Base = FirstTime == NoPictureTime ? PresentationUs : FirstTime;
    C.Time = SatSub(SatSub(PresentationUs, Base), Offset);
    // Only a strictly later time advances; a picture equal to LastTime does not.
    C.Advanced = LastTime == NoPictureTime || LastTime < C.Time;
    return C;
}

std::int64_t AudioSyncThreshold(AVCodecID Codec) {
    switch (Codec) {
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3:
            return 24000;
        case AV_CODEC_ID_AAC:
        case AV_CODEC_ID_AAC_LATM:
        case AV_CODEC_ID_AC3:
        case AV_CODEC_ID_DTS:
            return 32000;
        case AV_CODEC_ID_VORBIS:
            return 150000;
        case AV_CODEC_ID_WMAV1:
        case AV_CODEC_ID_WMAV2:
        case AV_CODEC_ID_WMAPRO:  // "wma3", decoded by our own Windows Media audio decoder
            return 1000000;
        default:
            break;
    }
    // This relies on codec_id.h numbering the ADPCM codecs in one block that starts at
    // ADPCM_IMA_QT and ends before AMR_NB.
    if (Codec >= AV_CODEC_ID_ADPCM_IMA_QT && Codec < AV_CODEC_ID_AMR_NB) return 500000;
    return 0;
}

bool Ac3CopyLegal(int SampleRate, std::int64_t BitRate, int Channels) {
    // 5.1 AC-3 at 48 kHz and 448 kbit/s is copied. The same stream at 44.1 kHz or at 640 kbit/s is
    // not.
    return SampleRate == 48000 && BitRate > 0 && BitRate <= 448000 && Channels >= 1 &&
           Channels <= MaxDvdAudioChannels;
}

bool DtsFrameSizeLegal(int FrameBytes) { return FrameBytes == 1006 || FrameBytes == 2012 || FrameBytes == 2013; }

bool DtsCopyLegal(int SampleRate, int Channels, int FrameBytes) {
    return SampleRate == 48000 && Channels >= 1 && Channels <= MaxDvdAudioChannels && DtsFrameSizeLegal(FrameBytes);
}

int DtsFrameBytes(const std::uint8_t* Data, int Size) {
    // Sync word, then frame type (1), deficit samples (5), CRC flag (1), blocks (7),
    // and the 14-bit frame size less one.
    if (!Data || Size < 8) return 0;
    // Size of at least 8 means bytes 0 to 7 can be read. Without the DTS sync word the result is
    // 0.
    if (Data[0] != 0x7F || Data[1] != 0xFE || Data[2] != 0x80 || Data[3] != 0x01) return 0;
    // The 14 bits are the low two of byte 5, all of byte 6 and the top four of byte 7. They hold
    // the size less one, so 1005 means 1006.
    const int FSize = ((Data[5] & 0x03) << 12) | (Data[6] << 4) | (Data[7] >> 4);
    return FSize + 1;
}

int EncodedAudioChannels(int SourceChannels, AVCodecID SourceCodec) {
    int C = SourceChannels;
    // Mono AAC becomes stereo, a missing or negative count becomes 2, and 8 channels become 6.
    if (SourceCodec == AV_CODEC_ID_AAC && C == 1) C = 2;
    if (C < 1) C = 2;
    return std::min(C, MaxDvdAudioChannels);
}

std::int64_t WrittenAudioBitRate(AVCodecID Codec, int SampleRate, std::int64_t BitRate, int Channels) {
    // Stereo AC-3 at 44.1 kHz is re-encoded and counts 192,000. 5.1 DTS at 48 kHz and 1,509,000
    // counts its own rate, since its frame size is not checked here.
    if (Codec == AV_CODEC_ID_AC3 && Ac3CopyLegal(SampleRate, BitRate, Channels)) return BitRate;
    if (Codec == AV_CODEC_ID_DTS && SampleRate == 48000 && BitRate > 0 && Channels >= 1 &&
        Channels <= MaxDvdAudioChannels)
        return BitRate;
    return Ac3BitRateFor(EncodedAudioChannels(Channels, Codec));
}

}  // namespace orv
