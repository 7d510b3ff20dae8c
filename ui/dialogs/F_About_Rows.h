// The rows of the about box's version list: the program, the burning-engine library in the
// program's folder, and the decoding libraries (codec, format, utility) as loaded.
#pragma once

#include <string>
#include <vector>

#include "components/C_VersionInfo_Av.h"

namespace orv {

struct TAboutVersionRow {
    std::string File;     // name without folder
    std::string Version;  // empty when the file or its version is missing
};

inline constexpr const char* AboutEngineLibraryName = "libkvu_hwe.so";

// ProgramPath: the running program's full path. The program's and the engine library's
// versions are shown as read; a decoding library's version has every "," (and a blank
// after it) turned into ".", and is empty when the library is not loaded.
std::vector<TAboutVersionRow> AboutVersionRows(const std::string& ProgramPath,
                                               const std::vector<TAvLibraryVersion>& AvLibraries);

// "52, 20, 0, 0" -> "52.20.0.0".
std::string DotsForCommas(const std::string& Version);

}  // namespace orv
