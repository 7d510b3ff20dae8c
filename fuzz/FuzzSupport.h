// What the fuzz targets share: a folder of the process for the files they write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv::fuzz {

// A folder of this process (under $TMPDIR or /tmp), made on first use and removed with
// everything in it when the process ends normally.
const std::string& FuzzDir();
// Writes the bytes to FuzzDir()/Name, replacing the file; its path.
std::string WriteFuzzFile(const std::string& Name, const void* Data, std::size_t Size);
// Empties FuzzDir()/Name (a folder below the process folder), creating it; its path
// with a trailing '/'.
std::string FreshFuzzFolder(const std::string& Name);

}  // namespace orv::fuzz
