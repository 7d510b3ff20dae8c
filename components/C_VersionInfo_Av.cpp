/*
 * Asks each FFmpeg binding for its version only after checking that it is loaded, and splits the
 * packed number into three parts, so 0x391C64 gives 57.28.100. The libswscale and libswresample
 * entries come through the AvCodec binding, so they appear only when AvCodecLoaded is true.
 */
#include "components/C_VersionInfo_Av.h"

#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "engine/ffmpeg/U_AvUtils_50.h"

namespace orv {

namespace {

TAvLibraryVersion Entry(const char* Name, unsigned Version) {
    return {Name, Version,
            std::to_string(Version >> 16) + "." + std::to_string((Version >> 8) & 0xFF) + "." +
                std::to_string(Version & 0xFF)};
}

}  // namespace

std::vector<TAvLibraryVersion> AvLibraryVersions() {
    std::vector<TAvLibraryVersion> V;
    if (AvUtilLoaded()) V.push_back(Entry("libavutil", AvUtil.avutil_version()));
    if (AvCodecLoaded()) {
        V.push_back(Entry("libavcodec", AvCodec.avcodec_version()));
        V.push_back(Entry("libswscale", AvCodec.swscale_version()));
        V.push_back(Entry("libswresample", AvCodec.swresample_version()));
    }
    if (AvFormatLoaded()) V.push_back(Entry("libavformat", AvFormat.avformat_version()));
    return V;
}

std::string AvReleaseText() {
    if (!AvUtilLoaded()) return {};
    const char* T = AvUtil.av_version_info();
    // A null text from the library becomes empty.
    return T ? T : "";
}

}  // namespace orv
