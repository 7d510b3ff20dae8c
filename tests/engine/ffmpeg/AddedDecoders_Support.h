// Helpers of the added decoders' tests: media made by the ffmpeg tool once per test
// program with the tool's own decoded output beside it, and the library's log
// messages captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ffmpeg/U_AvPointers.h"

namespace orv::test {

// A folder of media and reference outputs (made on first use; empty string with
// Why set when the ffmpeg tool is missing or fails). Files:
//   wm.asf      1 s: wmv2 176x144 25 fps and wmav2 44.1 kHz stereo, 64 kbit/s
//   wm.bgr      its pictures as the ffmpeg tool decodes them, top-down BGR24
//   wm.s16      its samples as signed 16-bit interleaved
//   six.mkv     0.5 s of six-channel FLAC in the library's 5.1 order, 48 kHz
//   six.s16     its samples, 16-bit interleaved in that order
//   rv.rm       1 s: rv20 176x144 25 fps;  rv.yuv its pictures as planar YUV 4:2:0
//   rv400.rm    0.4 s: rv20 400x300 25 fps
const std::string& DecoderMediaDir(std::string* Why = nullptr);

std::vector<std::uint8_t> ReadBytes(const std::string& Path);

// The codec parameters of the first stream of a type in a file.
TAvCodecContextPtr StreamContext(const std::string& File, AVMediaType Type);
// Every packet of that stream, in file order.
std::vector<TAvPacketPtr> StreamPackets(const std::string& File, AVMediaType Type);

// Captures what reaches the library's log while it lives.
class TAvLogCapture {
public:
    TAvLogCapture();
    ~TAvLogCapture();
    bool Contains(const std::string& Text) const;
    std::string All() const;
};

// A picture's planes without row padding: BGR24 (one plane) or YUV 4:2:0 (three).
void AppendPicture(const AVFrame* F, std::vector<std::uint8_t>& Out);

}  // namespace orv::test
