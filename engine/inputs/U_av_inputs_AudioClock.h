// Where the sound an audio stream's decoder has handed out ends, on the stream's clock.
// It is counted in samples: a frame's length in whole microseconds loses a fraction of
// one every frame (44.1 kHz AAC: 0.95 us, 32 ms in 13 minutes), and a continuous stream
// would drift from its packets' times until it looked like a hole in the sound.
#pragma once

#include <cstdint>

namespace orv {

class TAudioClock {
public:
    // Samples more decoded at Rate samples a second; nothing for a rate of 0 or less. A
    // new rate counts on from the time reached.
    void Add(std::int64_t Samples, int Rate);
    // The end of the decoded sound in microseconds (the nearest; halves to even).
    std::int64_t Time() const;
    // The decoded sound ends at Time from now on (a hole before it was filled).
    void MoveTo(std::int64_t Time);
    // The silence (microseconds) that a packet ending at PacketEnd calls for: how far it
    // ends beyond the decoded sound, when that is more than Threshold; the clock then
    // stands at PacketEnd. 0, and the clock unchanged, when it is not, or when Threshold
    // is 0 or less (a codec that is never synced).
    std::int64_t Sync(std::int64_t PacketEnd, std::int64_t Threshold);

private:
    // Whole seconds are kept in Base_, so the count stays below one second of samples.
    std::int64_t Base_ = 0;
    std::int64_t Samples_ = 0;
    int Rate_ = 0;
};

}  // namespace orv
