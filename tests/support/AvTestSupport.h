// Helpers of the decoding-library tests: the libraries loaded once, media fixtures
// made once by the ffmpeg command-line tool into a shared folder, ffprobe's view of a
// file, and a log collector.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/files/U_FileFog.h"
#include "engine/base/U_LogConsts.h"
#include "tests/support/LogCollector.h"

namespace orv::test {

// Loads the decoding libraries (default file names); false with the message when they do not load.
bool EnsureAvLoaded(std::string* Message = nullptr);

// Runs a program with an argument vector (no shell). Standard output is kept in Out
// when given; the exit code, or -1 when the program could not run.
int RunTool(const std::vector<std::string>& Args, std::string* Out = nullptr);

// The folder holding the generated media files (made on first use, shared by every
// test process through a lock). Names:
//   multi.mkv      2 s: mpeg4 160x120 25 fps, mp2 48 kHz stereo, ac3 44.1 kHz mono, srt subtitles, font attachment
//   whole.avi      2 s: mpeg4 160x120 25 fps and mp2; split.avi, split.avi.001, split.avi.002 are its three parts
//   delayed.ts     2 s: mpeg2video 176x144 with mp2 audio starting 0.4 s after the video
//   tone.mp2       1 s of mp2 audio alone
//   cover.mp3      1 s of mp3 audio with an attached cover picture
//   two_small_first.mkv / two_large_first.mkv: two video streams, 352x288 and 720x576, in both orders
//   rgb.mkv        0.2 s of 64x48 RGB pictures (png), which decode to another pixel format than YUV 4:2:0
const std::string& FixtureDir();
std::string Fixture(const std::string& Name);

// ffprobe's flat output for a file: keys like "streams.stream.0.codec_type",
// "format.duration", "packets.packet.3.pts", values without quotes.
using TProbeMap = std::map<std::string, std::string>;
TProbeMap FfProbe(const std::string& File, bool WithPackets);

// A file set of one file (plus its numbered parts when Collect).
void MakeCluster(TFileCluster& Cluster, const std::string& File, bool Collect = false);

// TLogCollector: tests/support/LogCollector.h

}  // namespace orv::test
