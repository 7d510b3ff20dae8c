#pragma once
// The one-line description of a stream that the log and the project tree show.

#include <string>

struct AVStream;

namespace orv {

// The decoding library's description of Stream (from its parameters), a video stream's frame rate
// ("25 fps") in place of the time base the library would add; empty when no codec context can be
// made. MediaType, when given, receives the stream's media type.
std::string AvStreamText(const AVStream* Stream, int* MediaType = nullptr);

}  // namespace orv
