/*
 * Counts packets per stream and keeps the earliest and latest time seen, so that the start scan
 * can ask whether every waited stream is settled or complete, whether a stream never appeared, and
 * whether it has read far enough in bytes or in time.
 */
#include "engine/inputs/U_av_inputs_StartScan.h"

#include <algorithm>

namespace orv {

// Only the Waited flags are taken; every count starts at zero.
TStartScan::TStartScan(std::vector<bool> Waited) : Streams_(Waited.size()) {
    for (std::size_t i = 0; i < Waited.size(); ++i) Streams_[i].Waited = Waited[i];
}

void TStartScan::Count(int Stream, bool Timed, std::int64_t Time) {
    // A stream index outside the list is ignored.
    if (Stream < 0 || static_cast<std::size_t>(Stream) >= Streams_.size()) return;
    TSeen& S = Streams_[static_cast<std::size_t>(Stream)];
    ++S.Packets;
    // An untimed packet counts only toward Packets.
    if (!Timed) return;
    ++S.Timed;
    // The most timed packets of any one stream drive the give-up rule in Settled.
    MostTimed_ = std::max(MostTimed_, S.Timed);
    // The first timed packet sets both bounds.
    if (!AnyTime_) {
        Earliest_ = Latest_ = Time;
        AnyTime_ = true;
    } else {
        Earliest_ = std::min(Earliest_, Time);
        Latest_ = std::max(Latest_, Time);
    }
}

bool TStartScan::Settled() const {
    return std::all_of(Streams_.begin(), Streams_.end(), [this](const TSeen& S) {
        // Example: a waited stream with 12 untimed packets counts as settled once any stream has
        // 48 timed ones.
        return !S.Waited || S.Timed >= Wanted || (S.Packets >= Wanted && MostTimed_ >= GiveUp);
    });
}

bool TStartScan::PastLimit(std::int64_t BytesRead) const {
    if (BytesRead >= ByteLimit) return true;
    // Written so that wild time stamps cannot overflow the difference.
    return AnyTime_ && Latest_ >= Earliest_ && static_cast<double>(Latest_) - static_cast<double>(Earliest_) >=
                                                   static_cast<double>(TimeLimit);
}

bool TStartScan::Complete() const {
    // An empty list is never complete, unlike a bare all_of.
    return !Streams_.empty() &&
           std::all_of(Streams_.begin(), Streams_.end(), [](const TSeen& S) { return !S.Waited || S.Timed >= Wanted; });
}

bool TStartScan::Unseen(int Stream) const {
    if (Stream < 0 || static_cast<std::size_t>(Stream) >= Streams_.size()) return false;
    const TSeen& S = Streams_[static_cast<std::size_t>(Stream)];
    // A stream that is not waited for is never reported as unseen.
    return S.Waited && S.Packets == 0;
}

}  // namespace orv
