// When the scan of an input's first time stamps may stop: a pure bookkeeping of the
// packets it has read per stream, so that the rule can be tested without a file.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

class TStartScan {
public:
    // Timed packets a stream must show before its earliest time is trusted (a decoder
    // may hand pictures out of order, so the first packet need not be the earliest).
    static constexpr int Wanted = 12;
    // Timed packets of one stream after which a stream that carries few or no times is
    // no longer waited for.
    static constexpr int GiveUp = 48;
    // How far (microseconds) past the earliest time the scan looks for a stream that has
    // not shown up: beyond the 90 s up to which a start delay is applied at all.
    static constexpr std::int64_t TimeLimit = 100'000'000;
    // Bytes after which the scan stops whatever it has seen (a file whose packets
    // carry no times gives the time limit nothing to go by).
    static constexpr std::int64_t ByteLimit = 256LL * 1024 * 1024;

    // Waited[i]: stream i's start is looked for (a used video or audio stream).
    explicit TStartScan(std::vector<bool> Waited);

    // A packet of Stream; Time in microseconds when it carries one (Timed).
    void Count(int Stream, bool Timed, std::int64_t Time);
    // Every waited stream is settled: it showed Wanted timed packets, or it showed Wanted
    // packets while another stream reached GiveUp timed ones (its times are too few to
    // wait for). A stream that has not shown up keeps the scan going.
    bool Settled() const;
    // The scan has read as far as it should: the times read reach TimeLimit past the
    // earliest, or BytesRead reaches ByteLimit.
    bool PastLimit(std::int64_t BytesRead) const;
    // Every waited stream showed Wanted timed packets.
    bool Complete() const;
    // A waited stream of which no packet was read.
    bool Unseen(int Stream) const;
    // The latest time read (microseconds); meaningful once a timed packet was read.
    std::int64_t Latest() const { return Latest_; }

private:
    struct TSeen {
        bool Waited = false;
        int Packets = 0;
        int Timed = 0;
    };
    std::vector<TSeen> Streams_;
    int MostTimed_ = 0;
    bool AnyTime_ = false;
    std::int64_t Earliest_ = 0, Latest_ = 0;
};

}  // namespace orv
