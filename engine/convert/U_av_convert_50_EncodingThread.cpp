// Converting and encoding beside the decoding. The conversion thread reads, decodes and
// keeps the times; the converting thread scales the pictures; the encoding thread
// encodes them and hands every packet to the multiplexer. Every job passes through both
// threads in the order the conversion thread made it, so the multiplexer sees the same
// packets in the same order as without them.
//
// While they run, the converting thread owns the pictures' geometry and scaler, and the
// encoding thread owns the video encoder, the multiplexer and the cell and sub-picture
// bookkeeping; the conversion thread waits for both (SyncEncoding) before it touches
// them itself.
#include <algorithm>

#include "engine/convert/U_av_convert_50.h"

namespace orv {

namespace {

// Jobs waiting at most on each thread: a few pictures and the sound between them.
constexpr std::size_t ConvertingQueueSize = 3;
constexpr std::size_t EncodingQueueSize = 6;

struct TPacketFree {
    void operator()(AVPacket* P) const { AvCodec.av_packet_free(&P); }
};

std::shared_ptr<AVFrame> FrameRef(const AVFrame* F) {
    std::shared_ptr<AVFrame> R(AvUtil.av_frame_alloc(), [](AVFrame* P) { AvUtil.av_frame_free(&P); });
    if (!R || AvUtil.av_frame_ref(R.get(), F) < 0) return nullptr;
    return R;
}

}  // namespace

void AvConverter::StartEncodingThread() {
    Converting_.reset();
    Encoding_.reset();
    ConvertingTid_ = EncodingTid_ = 0;
    if (!Options_.SeparateEncoding) return;
    // New threads take the conversion thread's priority.
    Encoding_ = std::make_unique<TSerialWorker>(EncodingQueueSize);
    Converting_ = std::make_unique<TSerialWorker>(ConvertingQueueSize);
    EncodingTid_ = Encoding_->Tid();
    ConvertingTid_ = Converting_->Tid();
}

void AvConverter::EndEncodingThread() {
    if (!Encoding_) return;
    // The converting thread goes first: it hands its jobs on to the encoding thread.
    if (Aborting()) {
        Converting_->Discard();
        Encoding_->Discard();
    } else {
        Converting_->Drain();
        Encoding_->Drain();
    }
    Converting_.reset();
    Encoding_.reset();
    ConvertingTid_ = EncodingTid_ = 0;
    for (auto& O : OutputStreams) O->LastConverted.reset();
}

void AvConverter::SyncEncoding() {
    if (!Encoding_) return;
    Converting_->Drain();
    Encoding_->Drain();
}

void AvConverter::InOrder(std::function<void()> Job, int Stream) {
    if (!Encoding_) {
        Job();
        return;
    }
    TSerialWorker::TJob Encode = [this, Job = std::move(Job), Stream] {
        // An aborted run's files are thrown away: nothing more is encoded.
        if (Aborting()) return;
        try {
            Job();
        } catch (const std::exception& E) {
            LogFmt(EVT_WARNING, "Stream #%d: %s", Stream, E.what());
        }
    };
    Converting_->Post([this, Encode = std::move(Encode)] { Encoding_->Post(Encode); });
}

void AvConverter::ConvertInOrder(TAV_Input_Stream& S, TAVOutputStream& O, std::shared_ptr<AVFrame> Source,
                                 const TPictureOrder& Order) {
    Converting_->Post([this, &S, &O, Source = std::move(Source), Order] {
        if (Aborting()) return;
        std::shared_ptr<AVFrame> Converted;
        try {
            AVFrame* Picture = nullptr;
            if (ConvertPicture(O, Source.get(), Order, Picture)) Converted = FrameRef(Picture);
        } catch (const std::exception& E) {
            LogFmt(EVT_WARNING, "Stream #%d: %s", S.Index, E.what());
        }
        // The times of the pictures are counted already: one that cannot be converted is
        // replaced by the one before it rather than left out.
        if (Converted)
            O.LastConverted = Converted;
        else
            Converted = O.LastConverted;
        if (!Converted) return;
        Encoding_->Post([this, &S, &O, Converted, Order] {
            if (Aborting()) return;
            try {
                EncodePicture(S, O, Converted.get(), Order);
            } catch (const std::exception& E) {
                LogFmt(EVT_WARNING, "Stream #%d: %s", S.Index, E.what());
            }
        });
    });
}

void AvConverter::MuxInOrder(AVPacket* Packet, TAV_Input_Stream& S, E_MuxPacketKind Kind, std::int64_t SubpictureEnd,
                             TAVOutputStream* Counted) {
    const auto Hand = [this, &S, Kind, SubpictureEnd, Counted](AVPacket* P) {
        if (SubpictureEnd != NoSubpictureEnd) LastSubpictureEnd_ = std::max(LastSubpictureEnd_, SubpictureEnd);
        if (Counted) ++Counted->PacketsWritten;
        // The placement record is made now: cells move on with the video encoded before.
        Mux(P, InfoFor(S, Kind));
    };
    if (!Encoding_) {
        Hand(Packet);
        return;
    }
    // A copy of its own (the caller's packet may point into a buffer it reuses).
    std::shared_ptr<AVPacket> Held(AvCodec.av_packet_clone(Packet), TPacketFree{});
    if (!Held) {
        LogFmt(EVT_ERROR, "A packet of stream #%d could not be kept for the multiplexer", S.Index);
        MuxFailed_ = true;
        return;
    }
    InOrder([Hand, Held] { Hand(Held.get()); }, S.Index);
}

}  // namespace orv
