// The title set's packets as one sequence: the input whose stream is furthest behind
// is read next; continuation parts wait until the part before them has ended.
#include <set>

#include "engine/inputs/U_av_inputs_TitleSet.h"
#include "engine/inputs/U_av_inputs_TitleSetMath.h"

namespace orv {

namespace {

// Microseconds of a time in a stream's time base; missing for a missing time or one
// that does not fit.
std::int64_t StreamTimeToMicroseconds(std::int64_t Value, AVRational TimeBase) {
    if (Value == AV_NOPTS_VALUE || TimeBase.num <= 0 || TimeBase.den <= 0) return AvTimeMissing;
    return AvUtil.av_rescale_q(Value, TimeBase, AVRational{1, AV_TIME_BASE});
}

bool IsTimed(AVMediaType Type) { return Type == AVMEDIA_TYPE_VIDEO || Type == AVMEDIA_TYPE_AUDIO; }

}  // namespace

TAV_Input_Stream* Tav_titleset::ChooseNextStream() const {
    // An input one of whose streams continues a part still being read is not read at
    // all: whatever it delivered would land inside the earlier part.
    std::set<const TAv_input_file*> waiting;
    for (int i = 0; i < Streams.Count(); ++i) {
        const TAV_Input_Stream& s = Streams[i];
        if (s.Predecessor && !s.Predecessor->InputFile->EndOfFile) waiting.insert(s.InputFile);
    }
    TAV_Input_Stream* chosen = nullptr;
    for (int i = 0; i < Streams.Count(); ++i) {
        TAV_Input_Stream& s = Streams[i];
        if (s.InputFile->EndOfFile || s.CodecType() == AVMEDIA_TYPE_SUBTITLE) continue;
        if (s.Predecessor && !s.Predecessor->InputFile->EndOfFile) break;
        if (waiting.count(s.InputFile)) continue;
        if (!chosen || s.NextTime < chosen->NextTime) chosen = &s;
    }
    return chosen;
}

void Tav_titleset::UpdateTimes(TAV_Input_Stream& S, const AVPacket& Packet, std::int64_t& Delta) const {
    const TAv_input_file& in = *S.InputFile;
    const AVMediaType type = S.CodecType();
    const std::int64_t pts = StreamTimeToMicroseconds(Packet.pts, S.Stream->time_base);

    if (IsTimed(type)) {
        std::int64_t duration = type == AVMEDIA_TYPE_AUDIO ? DefaultAudioPacketDuration : in.FrameDuration;
        if (pts != AvTimeMissing) {
            // The stream's clock starts at its first sound the decoder hands out: an
            // encoder's priming that the decoder drops is not part of it.
            const std::int64_t start = SatAdd(pts, SkippedStartMicroseconds(Packet, *S.Stream));
            if (S.FirstTime == AvTimeMissing || S.FirstTime > start) S.FirstTime = start;
            const std::int64_t t = SatSub(SatSub(pts, S.FirstTime), S.Offset);
            S.TimeAdvanced = S.LastTime < t;
            if (S.TimeAdvanced) {
                S.LastTime = t;
                // Before the stream's first time there is no gap to speak of.
                Delta = S.CurrentTime == AvTimeMissing ? 0 : SatSub(t, S.CurrentTime);
                S.CurrentTime = t;
                if (S.PacketCount > 0) duration = S.CurrentTime / S.PacketCount;
            } else {
                S.CurrentTime = S.NextTime;
            }
        } else {
            S.CurrentTime = S.NextTime;
            S.TimeAdvanced = false;
        }
        // Packets without time ahead of any timed one start the stream's clock at 0.
        if (S.CurrentTime == AvTimeMissing) S.CurrentTime = 0;
        S.HasDuration = Packet.duration > 0;
        if (S.HasDuration) {
            const std::int64_t own = StreamTimeToMicroseconds(Packet.duration, S.Stream->time_base);
            if (own != AvTimeMissing) duration = own;
        }
        S.PacketDuration = duration;
        S.NextTime = SatAdd(S.CurrentTime, duration);
        return;
    }

    if (pts != AvTimeMissing) {
        const std::int64_t t = SatSub(pts, in.FirstPtsBase);
        S.TimeAdvanced = true;
        S.LastTime = t;
        Delta = S.CurrentTime == AvTimeMissing ? 0 : SatSub(t, S.CurrentTime);
        S.CurrentTime = t;
    } else {
        S.CurrentTime = AvTimeMissing;
        S.TimeAdvanced = false;
    }
    S.HasDuration = false;
    S.PacketDuration = 0;
}

TAV_Input_Stream* Tav_titleset::ReadNextPacket(AVPacket* Packet, std::int64_t& Delta, bool& EndOfInput) {
    EndOfInput = false;
    Delta = 0;
    if (!Packet) return nullptr;
    for (;;) {
        TAV_Input_Stream* chosen = ChooseNextStream();
        if (!chosen) return nullptr;
        Delta = 0;
        TAv_input_file& in = *chosen->InputFile;
        if (!in.ReadPacket(Packet)) {
            in.EndOfFile = true;
            EndOfInput = true;
            return chosen;
        }
        const int si = Packet->stream_index;
        TAV_Input_Stream* s = nullptr;
        if (si >= 0 && si < in.StreamCount()) s = Streams.FindByStream(in.FormatContext->streams[si]);
        if (!s) {
            AvCodec.av_packet_unref(Packet);
            continue;
        }
        UpdateTimes(*s, *Packet, Delta);
        ++s->PacketCount;
        if (s->Discard) {
            AvCodec.av_packet_unref(Packet);
            continue;
        }
        return s;
    }
}

}  // namespace orv
