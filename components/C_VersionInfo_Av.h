// The versions of the FFmpeg libraries in use, as they report them (av*_version()
// through the run-time binding).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct TAvLibraryVersion {
    std::string Name;         // "libavutil", ...
    std::uint32_t Version;    // major << 16 | minor << 8 | micro
    std::string Text;         // "57.28.100"
};

// One entry per loaded library, in load order (avutil, avcodec, swscale, swresample,
// avformat); nothing is loaded here.
std::vector<TAvLibraryVersion> AvLibraryVersions();
// The FFmpeg release text (av_version_info()); empty when libavutil is not loaded.
std::string AvReleaseText();

}  // namespace orv
