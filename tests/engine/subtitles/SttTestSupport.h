// Helpers of the subtitle tests: running the outside tools, a VobSub writer for units
// under test, ffmpeg's and ffprobe's view of a VobSub, units made by spumux, and the
// fixture folder shared by the tests of this program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/U_LogConsts.h"
#include "tests/support/LogCollector.h"

namespace orv::test {

// Runs a program with an argument vector (no shell); its standard output goes to Out
// when given, its error output is dropped. The exit code, -1 when it could not run.
int RunTool(const std::vector<std::string>& Args, std::string* Out = nullptr);
// Runs ffmpeg/other tools and throws when they fail.
void RunToolOrThrow(const std::vector<std::string>& Args);

// A folder for the fixtures of this test program, made on first use, removed at exit.
const std::string& SttFixtureDir();
std::string SttFixture(const std::string& Name);

// One unit at a time in milliseconds.
struct TTimedUnit {
    std::int64_t StartMs = 0;
    std::vector<std::uint8_t> Bytes;
};

// Appends Unit to Sub in 2048-byte packs of sub-stream 0x20 + Stream, its time stamp (90 kHz)
// in the first; the position of the first pack.
std::size_t AppendVobSubUnit(std::vector<std::uint8_t>& Sub, const std::vector<std::uint8_t>& Unit, std::int64_t Pts,
                             int Stream);

// The sixteen colours of the VobSub fixtures' palette.
inline const std::array<std::uint32_t, 16> IdxPalette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                                         0xFF00FF, 0x00FFFF, 0x808080, 0x800000, 0x008000, 0x000080,
                                                         0x808000, 0x800080, 0x008080, 0xC0C0C0};

// Writes Base.idx and Base.sub: one stream (index 0, sub-stream 0x20), the palette as
// RRGGBB words, each unit in 2048-byte packs with its time stamp in the first.
void WriteVobSub(const std::string& Base, int Width, int Height, const std::array<std::uint32_t, 16>& Palette,
                 const std::vector<TTimedUnit>& Units);

// ffprobe's subtitle frames of a file: presentation time (ms) and display end (ms after it).
struct TProbedSubFrame {
    std::int64_t PtsMs = 0;
    std::int64_t EndDisplayMs = 0;
    int Rects = 0;
};
std::vector<TProbedSubFrame> ProbeSubtitleFrames(const std::string& File);
// ffprobe's packets of the first stream: pts (stream time base), size and position.
struct TProbedPacket {
    std::int64_t Pts = 0;
    int Size = 0;
    std::int64_t Pos = 0;
};
std::vector<TProbedPacket> ProbePackets(const std::string& File);
// ffprobe's stream value (e.g. "width") of the first stream.
std::string ProbeStreamValue(const std::string& File, const std::string& Key);

// The VobSub's subtitles as ffmpeg draws them over a plain background of colour Bg
// (0xRRGGBB): the RGB picture (Width * Height * 3) at each of the given times.
std::vector<std::vector<std::uint8_t>> RenderVobSub(const std::string& Idx, int Width, int Height, std::uint32_t Bg,
                                                    const std::vector<double>& Seconds);

// An RGBA picture.
struct TRgbaPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;  // RGBA, rows top to bottom
    std::uint32_t Rgba(int X, int Y) const {
        const std::uint8_t* P = &Pixels[(static_cast<std::size_t>(Y) * Width + X) * 4];
        return (std::uint32_t(P[0]) << 24) | (std::uint32_t(P[1]) << 16) | (std::uint32_t(P[2]) << 8) | P[3];
    }
};
// Makes Png (by ffmpeg) from an expression per channel and reads it back as RGBA.
TRgbaPicture MakePng(const std::string& Png, int Width, int Height, const std::string& R, const std::string& G,
                     const std::string& B, const std::string& A);

// Sub-picture units that spumux makes from pictures: one per entry (image, x, y, start
// and end as "h:mm:ss.cc"), extracted from its program stream, time stamps in 90 kHz.
struct TSpumuxEntry {
    std::string Image;
    int X = 0, Y = 0;
    std::string Start, End;
};
struct TSpuPacketBytes {
    std::int64_t Pts = 0;
    std::vector<std::uint8_t> Bytes;
};
std::vector<TSpuPacketBytes> SpumuxUnits(const std::string& Dir, const std::vector<TSpumuxEntry>& Entries);

// Sub-picture units of sub-stream 0x20 + Stream in a program stream.
std::vector<TSpuPacketBytes> ExtractSpuUnits(const std::string& ProgramStream, int Stream);

// TLogCollector: tests/support/LogCollector.h

}  // namespace orv::test
