// DVD-Video folders made by outside tools at test time, to be read as sources: MPEG-2
// program streams encoded by the ffmpeg command-line tool, sub-pictures added by spumux
// from an SRT file, the folder authored by dvdauthor. Each VOB shows a white picture for
// one frame 1 s after its start and every audio stream beeps (40 ms) at that instant.
//
//   pal      PAL 4:3, two VOB ids of 2 s each (MPEG-2 with B pictures); audio: AC-3 stereo
//            (German, 1 kHz beep), MP2 stereo (French, 500 Hz), LPCM 16-bit stereo (Italian,
//            1.5 kHz); sub-pictures (English) in the first VOB from 0.5 s to 1.5 s; a palette
//            of 16 distinct colours (DvdSourcePalette).
//   ntsc     NTSC 16:9, one VOB of 3 s; audio: DTS stereo (English, 1 kHz), LPCM 24-bit stereo
//            (Spanish, 1.5 kHz); sub-pictures (German) from 0.5 s to 1.5 s; the same palette.
//   pal352   PAL 352x288 4:3, 2 s, AC-3 stereo.
//   pal704   PAL 704x576 16:9, 2 s, AC-3 stereo.
//   twosets  two title sets of one 2 s VOB each: PAL 4:3 with AC-3 (German), PAL 16:9 with
//            MP2 (French).
//
// The folders are made once and shared by the test programs (under a file lock).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::test {

// The tools a source disc needs; the names of those missing from PATH.
std::vector<std::string> MissingDvdSourceTools();

// The folder holding VIDEO_TS of the disc Name; throws std::runtime_error with the
// failing tool's output.
std::string DvdSourceDisc(const std::string& Name);

// The palette the discs are authored with, as dvdauthor takes it: Y, Cr, Cb.
const std::array<std::uint32_t, 16>& DvdSourcePalette();

// True when the tests run in CI (CI=true): a missing outside tool is then a failure.
bool RunningInCi();

}  // namespace orv::test
