// Encoder settings of the conversion: defaults, setters, and the per-title-set
// choices of bit rate, aspect, standard and pulldown.
#include <algorithm>
#include <cmath>

#include "engine/convert/U_av_convert_50.h"

namespace orv {

void AvConverter::ResetOptions() { Options_ = TEncodingOptions{}; }

// Q is clamped to 1..31 before use. Both Lagrange limits follow it: Q 2 gives LMin and MbLMin 236,
// and Q 40 is cut to 31, giving 3658.
void AvConverter::SetVideoQMin(int Q) {
    if (Q < 1) Q = 1;
    if (Q > 31) Q = 31;
    Options_.QMin = Q;
    Options_.LMin = Q * 118;
    Options_.MbLMin = Q * 118;
}

// Values outside 1..64 are pulled to the nearer end, so 0 becomes 1 and 100 becomes 64.
void AvConverter::SetEncoderThreads(int N) { Options_.Threads = std::clamp(N, 1, 64); }

void AvConverter::SetTitlesetBitRate(Tav_titleset& Ts, std::int64_t Budget, std::int64_t Remaining) {
    // The title set's video rate comes from the whole budget, what is left of it and the set's
    // duration, before audio is taken into account.
    const double Rate = TitlesetVideoRate(Budget, Remaining, Ts.TotalDuration());
    const std::int64_t AudioRate = Ts.AudioBitRate();
    // R starts from the current settings so ApplyVideoRate can adjust every field; a false result
    // means the rate was pushed to the lowest value.
    TVideoRateOptions R{Options_.VideoBitRate, Options_.VideoBitRateTolerance, Options_.RcMaxRate,
                        Options_.RcMinRate};
    if (!ApplyVideoRate(static_cast<std::int64_t>(Rate), AudioRate, R))
        LogFmt(EVT_WARNING, "The target size leaves (next to) no room for this title's video: it is encoded at the "
                            "lowest rate, %d kbit/s",
               R.BitRate / 1000);
    // This warns when the audio streams leave the video less than the minimum maximum rate; it
    // only logs and changes none of R's values.
    if (MaxVideoBitRate - AudioRate < MinVideoMaxRate)
        LogFmt(EVT_WARNING, "The audio streams take %d kbit/s; the video keeps a maximum of %d kbit/s",
               AudioRate / 1000, R.MaxRate / 1000);
    Options_.VideoBitRate = R.BitRate;
    // The tolerance is recomputed from the bit rate just chosen, so it must follow the assignment
    // of VideoBitRate.
    Options_.VideoBitRateTolerance = VideoRateTolerance(R.BitRate, R.Tolerance, Ts.TotalDuration());
    Options_.RcMaxRate = R.MaxRate;
    Options_.RcMinRate = R.MinRate;
}

void AvConverter::DecideFormat(Tav_titleset& Ts) {
    const TAspectDecision A = DecideAspect(TVScreen, Ts.AspectRatio);
    LogFmt(EVT_INFO, A.Message);
    Options_.FrameAspect = A.Wide ? 16.0f / 9.0f : 4.0f / 3.0f;
    Ts.VobuCollection->Wide = A.Wide;

    // The previous disc standard is passed in and the result stored back in DiscPal_, so each
    // title set's decision sees the one made before it.
    const TStandardDecision S = DecideDiscStandard(VideoStandard, Ts.FrameRate, DiscPal_);
    LogFmt(EVT_INFO, S.Message);
    IsPal = S.Pal;
    DiscPal_ = S.Pal;
    Options_.OutputFormat = "dvd_mux";
    Options_.FrameWidth = 720;
    Options_.FrameHeight = IsPal ? 576 : 480;
    Options_.PacketSize = 2048;
    Options_.MuxRate = 10080000;
    Options_.BFrames = 2;
    Options_.AudioSampleRate = 48000;

    // Film shown by repeated fields is coded at its film rate again.
    const TRational32 Rate = Ts.FilmRate.Num > 0 && Ts.FilmRate.Den > 0 ? Ts.FilmRate
                                                                         : TRational32{Ts.FrameRateNum, Ts.FrameRateDen};
    // A denominator of zero or less gives a source rate of 0, which is what DecidePulldown then
    // receives.
    const float Source = Rate.Den > 0 ? static_cast<float>(Rate.Num) / static_cast<float>(Rate.Den) : 0.0f;
    LogFmt(EVT_INFO, "Video source original frame rate: %.2f", static_cast<double>(Source));
    const TPulldownDecision P = DecidePulldown(IsPal, Source, Rate);
    NoPulldown = P.NoPulldown;
    Ts.VobuCollection->SetFrameRate(P.VobuFrameRate);
    if (NoPulldown) LogFmt(EVT_INFO, "No pulldown: Frame duplication/removal will be used.");
    // The encoder's frame rate is the pulldown decision's output rate, not the source rate logged
    // above.
    Options_.FrameRate = P.OutputRate.Num;
    Options_.FrameRateBase = P.OutputRate.Den;
    StandardName_ = P.StandardName;
}

}  // namespace orv
