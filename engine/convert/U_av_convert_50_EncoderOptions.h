// Encoder settings given to the library by name, each checked: an option the library
// refuses is reported instead of being dropped without a word.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

extern "C" {
struct AVCodecContext;
}

namespace orv {

// Settings that FFmpeg 5.1's MPEG-2 encoder no longer has, with nothing in their place:
// the intra and inter quantiser biases ("ibias", "pbias"); the encoder's own bias is what
// the settings' "default" marker asks for. They are not set.
bool EncoderOptionRemoved(std::string_view Name);

class TEncoderOptions {
public:
    // Told the option's name and the library's reason when an option is not taken.
    using TRefusal = std::function<void(const std::string& Name, const std::string& Reason)>;

    explicit TEncoderOptions(TRefusal OnRefused) : OnRefused_(std::move(OnRefused)) {}

    // True when the library took the value (or the option is a removed one, left out).
    bool SetInt(AVCodecContext* C, const char* Name, std::int64_t Value);
    bool SetText(AVCodecContext* C, const char* Name, const char* Value);
    bool SetFloat(AVCodecContext* C, const char* Name, double Value);

    int Refused() const { return Refused_; }

private:
    bool Check(const char* Name, int Result);
    TRefusal OnRefused_;
    int Refused_ = 0;
};

}  // namespace orv
