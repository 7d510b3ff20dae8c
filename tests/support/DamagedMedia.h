// Media files damaged on purpose, as users meet them in broken downloads and recordings:
// made by the ffmpeg tool into a folder, then changed byte by byte. Each function returns
// the file's full name and throws std::runtime_error when the file cannot be made.
#pragma once

#include <string>

namespace orv::test {

// MPEG-2 video (1 s, 176x144, 25 fps) in a transport stream whose picture start codes
// are all gone: the sequence headers tell its size, but not one picture decodes.
std::string NoPicturesTs(const std::string& Dir);
// A transport stream of null packets only: it looks like one, but holds no stream.
std::string NoStreamsTs(const std::string& Dir);
// AAC sound (1 s, mono, 44.1 kHz) in Matroska whose decoder configuration names audio
// object type 0, which no decoder takes; with a video stream (mpeg4) before it when
// WithVideo.
std::string BrokenAacMkv(const std::string& Dir, bool WithVideo);

}  // namespace orv::test
