#pragma once
// ffmpeg source filters of the clips whose sync the tests measure: a white picture (the flash)
// and a 40 ms beep at the same instant, in silence otherwise.

#include <string>

namespace orv::test {

// testsrc2 with the flash: a white picture for t in [1, 1.02] (one frame at every rate used).
inline std::string FlashVideo(const std::string& Size, const std::string& Rate, const std::string& Duration) {
    return "testsrc2=size=" + Size + ":rate=" + Rate + ":duration=" + Duration +
           ",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='between(t,1,1.02)'";
}

// A sine at 48 kHz gated open for 40 ms from At.
inline std::string Beep(int Frequency, const std::string& Duration, const std::string& At = "1") {
    return "sine=frequency=" + std::to_string(Frequency) + ":sample_rate=48000:duration=" + Duration +
           ",volume='if(between(t," + At + "," + At + "+0.04),1,0)':eval=frame";
}

}  // namespace orv::test
