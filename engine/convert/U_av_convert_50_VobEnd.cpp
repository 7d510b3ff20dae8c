// The end of an input and of a VOB. When an input has been read to its end, its decoders
// are drained and its audio encoders encode their last samples (FinishAudio). When the
// last input of a VOB has ended, the end of its sound and sub-pictures is known: its last
// picture is held (encoded as ordinary pictures) until they have ended, so that the title
// keeps all of its sound and every VOBU stays within a second; then its video encoder is
// drained.
#include <algorithm>
#include <cmath>

#include "engine/convert/U_av_convert_50.h"

namespace orv {

namespace {

// Sub-pictures hold the last picture at most this long (microseconds) after the picture
// and the sound have ended: a subtitle file made for a longer film must not turn the
// title into hours of a still picture.
constexpr std::int64_t MaxSubpictureHoldUs = 30000000;
// The held last picture goes out at most this many times at once.
constexpr int HeldPicturesAtOnce = 250;

AVMediaType KindOf(const TAV_Input_Stream& S) {
    return S.Stream && S.Stream->codecpar ? S.Stream->codecpar->codec_type : AVMEDIA_TYPE_UNKNOWN;
}

}  // namespace

void AvConverter::EndOfInput(Tav_titleset& Ts, TAV_Input_Stream& Ended) {
    const TAv_input_file* Input = Ended.InputFile;
    // Pictures and samples the decoders still hold belong to this input: drain them first.
    for (int i = 0; i < Ts.Streams.Count(); ++i) {
        TAV_Input_Stream& S = Ts.Streams[i];
        if (S.InputFile != Input || S.Discard || !S.DecoderOpen || S.Index >= static_cast<int>(OutputStreams.size()))
            continue;
        TAVOutputStream& O = *OutputStreams[static_cast<size_t>(S.Index)];
        const AVMediaType Kind = KindOf(S);
        if (Kind == AVMEDIA_TYPE_VIDEO)
            DecodeVideo(S, O, nullptr);
        else if (Kind == AVMEDIA_TYPE_AUDIO)
            DecodeAudio(S, O, nullptr);
    }
    // Then the sound the audio encoders still hold.
    for (int i = 0; i < Ts.Streams.Count(); ++i) {
        TAV_Input_Stream& S = Ts.Streams[i];
        if (S.InputFile != Input || S.Discard || KindOf(S) != AVMEDIA_TYPE_AUDIO ||
            S.Index >= static_cast<int>(OutputStreams.size()))
            continue;
        TAVOutputStream& O = *OutputStreams[static_cast<size_t>(S.Index)];
        if (O.EncodingNeeded && O.EncoderOpen) FinishAudio(O);
    }
    // The VOB ends with the last of its inputs (a sound file read beside the film may run on).
    for (int i = 0; i < Ts.Streams.Count(); ++i) {
        const TAV_Input_Stream& S = Ts.Streams[i];
        if (S.InputFile && S.InputFile != Input && S.InputFile->VobId == Input->VobId && !S.InputFile->EndOfFile &&
            KindOf(S) != AVMEDIA_TYPE_SUBTITLE)
            return;
    }
    EndOfVob(Ts, Input->VobId);
}

void AvConverter::EndOfVob(Tav_titleset& Ts, std::uint16_t VobId) {
    // The sub-pictures handed over so far, the external ones' cursor and the parts' times
    // are the encoding side's.
    SyncEncoding();
    std::int64_t SoundStart = 0;
    bool LastVob = true;
    for (int i = 0; i < Ts.Streams.Count(); ++i) {
        const TAV_Input_Stream& S = Ts.Streams[i];
        if (!S.InputFile) continue;
        if (S.InputFile->VobId > VobId) LastVob = false;
        if (S.InputFile->VobId != VobId || S.Discard || KindOf(S) != AVMEDIA_TYPE_AUDIO ||
            S.Index >= static_cast<int>(OutputStreams.size()))
            continue;
        SoundStart = std::max(SoundStart, OutputStreams[static_cast<size_t>(S.Index)]->LastSoundStart);
    }
    for (int i = 0; i < Ts.Streams.Count(); ++i) {
        TAV_Input_Stream& S = Ts.Streams[i];
        if (!S.InputFile || S.InputFile->VobId != VobId || S.Discard || KindOf(S) != AVMEDIA_TYPE_VIDEO ||
            S.Index >= static_cast<int>(OutputStreams.size()))
            continue;
        TAVOutputStream& O = *OutputStreams[static_cast<size_t>(S.Index)];
        if (!O.Held) continue;
        const std::int64_t Limit = std::max(SoundStart, O.HeldEnd) + MaxSubpictureHoldUs;
        // Sub-pictures hold the title's last VOB only: the title's times run on into the next
        // part, which shows what reaches past this one. Their ends are 90 kHz presentation
        // times, a picture period late, and this part's once its first picture has been
        // written (or in the title's first part).
        const bool PartStarted = O.PacketsWritten > 0 || TotalVideoDuration_ == 0;
        std::int64_t SubpictureEnd = LastVob && PartStarted && LastSubpictureEnd_ > VideoPeriodTicks()
                                         ? (LastSubpictureEnd_ - VideoPeriodTicks()) * 100 / 9
                                         : 0;
        if (LastVob && Subpictures_) {
            // The external sub-pictures still to come.
            const std::int64_t Base = O.PacketsWritten > 0 ? O.TitleBase : TotalVideoDuration_;
            int LeftOut = 0;
            SubpictureEnd = std::max(SubpictureEnd, ExternalSubpicturesEnd(Base, Limit, LeftOut));
            if (LeftOut > 0)
                LogFmt(EVT_WARNING,
                       "%d subtitles start more than %d s after the picture and the sound have ended and were left out",
                       LeftOut, static_cast<int>(MaxSubpictureHoldUs / 1000000));
        }
        HoldLastPicture(S, O, SoundStart, std::min(SubpictureEnd, Limit));
    }
    // The encoder is drained here, on this thread, once it has every picture.
    SyncEncoding();
    for (int i = 0; i < Ts.Streams.Count(); ++i) {
        TAV_Input_Stream& S = Ts.Streams[i];
        if (!S.InputFile || S.InputFile->VobId != VobId || S.Discard || KindOf(S) != AVMEDIA_TYPE_VIDEO ||
            S.Index >= static_cast<int>(OutputStreams.size()))
            continue;
        FlushVideo(S, *OutputStreams[static_cast<size_t>(S.Index)]);
    }
}

std::int64_t AvConverter::ExternalSubpicturesEnd(std::int64_t Base, std::int64_t Limit, int& LeftOut) const {
    LeftOut = 0;
    std::int64_t End = 0;
    const Tav_titleset& Ts = *CurrentTitleset;
    for (int i = Subpictures_->CursorIndex(); i < Subpictures_->Count(); ++i) {
        const TAbstractSubtitleFrame* F = Subpictures_->GetItem(i);
        if (!F || F->OutputStream < 0 || F->OutputStream >= Ts.Streams.Count() ||
            F->OutputStream >= static_cast<int>(OutputStreams.size()) || Ts.Streams[F->OutputStream].Discard)
            continue;
        // Frame times are the title's milliseconds; Base is where the part began (90 kHz).
        const std::int64_t Start = F->Start * 1000 - Base * 100 / 9;
        if (Start > Limit) {
            ++LeftOut;
            continue;
        }
        End = std::max(End, Start + std::max<std::int64_t>(F->Duration, 0) * 1000);
    }
    return End;
}

void AvConverter::HoldLastPicture(TAV_Input_Stream& S, TAVOutputStream& O, std::int64_t SoundStart,
                                  std::int64_t SubpictureEnd) {
    if (!O.Held || MuxFailed_) return;
    const double Slot = static_cast<double>(O.OutputTime);
    // The picture is on screen until its own end; one that ends before the next free slot is
    // dropped, unless the stream has output nothing yet.
    const int Own = HeldPictureCount(static_cast<double>(O.HeldEnd) / FramePeriod_ - Slot,
                                     O.SlotTolerance / FramePeriod_, std::max(O.HeldAtLeast, O.OutputTime == 0 ? 1 : 0));
    // Then until every sound packet has begun before the last picture ends (a packet plays
    // to its end, less than an audio frame more, as it does at any title's end) and the last
    // sub-picture has left the screen. With pulldown a picture is shown for two or three
    // fields: a field's margin.
    const double Margin = O.Pulldown ? 500000.0 / DisplayRate(IsPal) : 0.0;
    double Count = Own;
    Count = std::max(Count, std::floor((static_cast<double>(SoundStart) + Margin) / FramePeriod_ - Slot) + 1);
    if (SubpictureEnd > 0)
        Count = std::max(Count, std::floor(static_cast<double>(SubpictureEnd) / FramePeriod_ - Slot) + 1);
    const std::int64_t N = static_cast<std::int64_t>(std::min(Count, 1e12));
    std::shared_ptr<AVFrame> Held = std::move(O.Held);
    O.Held.reset();
    O.HeldAtLeast = 0;
    if (N <= Own) {
        OutputPicture(S, O, Held.get(), Own);
        return;
    }
    // The pictures added for the sound are the title's end, not a change of rate; they go
    // out a few seconds at a time, so that a pause or an abort is not held up by an hour of
    // sound after the last picture.
    LogFmt(EVT_INFO, "Video stream #%d: the last picture is held %.2f s longer, until the sound and sub-pictures end",
           O.Index, static_cast<double>(N - std::max(Own, 1)) * FramePeriod_ / 1000000.0);
    const std::int64_t Duplicated = FramesDuplicated_ + std::max(Own, 1) - 1;
    for (std::int64_t Left = N; Left > 0 && !MuxFailed_;) {
        const int Part = static_cast<int>(std::min<std::int64_t>(Left, HeldPicturesAtOnce));
        OutputPicture(S, O, Held.get(), Part);
        Left -= Part;
        PausePoint();
        if (Aborting()) break;
    }
    FramesDuplicated_ = Duplicated;
}

}  // namespace orv
