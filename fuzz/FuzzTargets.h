// The fuzz targets: each takes one input of outside bytes through one of our readers.
// fuzz/CMakeLists.txt builds one libFuzzer program per target; the test suite runs the
// regression inputs of tests/fuzz through the same functions. A target returns 0 for
// every input; a crash, a sanitizer report, an escaping exception or a hang is a fault.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orv::fuzz {

using TFuzzBody = int (*)(const std::uint8_t* Data, std::size_t Size);

// An IFO file: read from memory, every table walked, then read by name from a VIDEO_TS
// folder through the folder scanner.
int Ifo(const std::uint8_t* Data, std::size_t Size);
// The bytes after the 00 00 01 BF of a navigation pack's PCI packet.
int NavPack(const std::uint8_t* Data, std::size_t Size);
// A sub-picture unit: parsed, decoded and re-coded for the other standard's height.
int Spu(const std::uint8_t* Data, std::size_t Size);
// Subtitle files, loaded and their first frames built into sub-picture units.
int Srt(const std::uint8_t* Data, std::size_t Size);
int Ssa(const std::uint8_t* Data, std::size_t Size);
// A VobSub pair: the first two bytes give the IDX length (big-endian), the IDX text
// follows, the rest is the SUB file.
int SubIdx(const std::uint8_t* Data, std::size_t Size);
// A small media file converted into a DVD-Video folder by the conversion driver, with a
// small size target and a time limit (the run is aborted after it).
int Convert(const std::uint8_t* Data, std::size_t Size);

// The conversion Convert runs, of the file Input into OutFolder + "VIDEO_TS/" (an existing
// folder; OutFolder ends in '/'), aborted after Limit; true when the folder was written.
bool ConvertFile(const std::string& Input, const std::string& OutFolder, std::chrono::seconds Limit);

struct TTarget {
    const char* Name;  // the program is fuzz_<Name>; its corpus folder is <Name>
    TFuzzBody Body;
    std::size_t MaxLen;  // the -max_len fuzz/run gives it
};
std::span<const TTarget> Targets();
const TTarget* FindTarget(const std::string& Name);

// Splits a VobSub input into its IDX text and SUB bytes, and joins them back.
void SplitSubIdx(const std::uint8_t* Data, std::size_t Size, std::string& Idx, std::string& Sub);
std::string JoinSubIdx(const std::string& Idx, const std::string& Sub);

}  // namespace orv::fuzz
