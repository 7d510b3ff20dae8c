// Helpers of the IFO tests: a small but complete DVD-Video folder written with
// our own tables (the shape the structure builder gives a title set), and a
// runner for the outside tools that judge it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dvd/U_IFO_File.h"

namespace orv::test {

struct TSampleDiscOptions {
    bool Pal = true;
    bool Wide = true;
    int PictureSize = 0;   // 0 = 720, 1 = 704, 2 = 352, 3 = 352 half height
    bool WithMenu = false; // a one-page VMGM menu with its own VOB
};

// What the sample disc holds, for the checks.
struct TSampleCell {
    std::uint32_t First, LastVobuStart, Last;
    std::int64_t Frames;
};

struct TSampleDisc {
    static constexpr int VobuCount = 9;
    static constexpr std::uint32_t VobuSectors = 10;  // every VOBU is 10 sectors long
    static constexpr int CellCount = 3;
    static constexpr int MenuVobuCount = 2;
    static constexpr std::uint32_t MenuSectors = 10;

    int Rate = 25;
    std::vector<TSampleCell> Cells;
    std::vector<std::uint32_t> Vobus;
    std::uint32_t Palette[16]{};
    std::uint32_t VtsIfoSectors = 0;
    std::uint32_t VmgIfoSectors = 0;
    std::uint32_t TitleStartSector = 0;
};

// The sample layout for the options (no files written).
TSampleDisc SampleDiscLayout(const TSampleDiscOptions& Options);
// The title set's VTSI and the VMGI, built with our tables.
std::unique_ptr<TIfo> BuildSampleVtsi(const TSampleDiscOptions& Options, const TSampleDisc& Disc);
std::unique_ptr<TIfo> BuildSampleVmgi(const TSampleDiscOptions& Options, const TSampleDisc& Disc, TIfo& Vtsi);
// Writes VIDEO_TS.IFO/BUP, VTS_01_0.IFO/BUP and zero-filled VOB files of the
// right sizes (VTS_01_1.VOB, and VIDEO_TS.VOB with a menu) into Dir.
TSampleDisc WriteSampleDisc(const std::string& Dir, const TSampleDiscOptions& Options);

struct TToolResult {
    int ExitCode = -1;
    std::string Out, Err;
};
// Runs a program with an argument vector (no shell); Env entries "NAME=value"
// are added to the environment. ExitCode -1 when it could not be started.
TToolResult RunTool(const std::vector<std::string>& Argv, const std::vector<std::string>& Env = {});
bool ToolAvailable(const std::string& Name);

}  // namespace orv::test
