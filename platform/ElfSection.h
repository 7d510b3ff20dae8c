// Reads one named section of an ELF file (32 or 64 bits, either byte order), checking
// every offset and size against the file so a damaged file only yields "no section".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

struct TElfSection {
    std::string Bytes;
    bool BigEndian = false;  // the file's byte order
};

// The section's bytes; nullopt when the file cannot be read, is not ELF, has no such
// section (or only an empty-in-file one), or the section is larger than MaxSize.
std::optional<TElfSection> ReadElfSection(const std::string& Path, std::string_view Name, size_t MaxSize);

}  // namespace orv
