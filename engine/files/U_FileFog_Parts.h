// The names of numbered split parts: name.001.avi, name.002.avi, ... (the number before
// the extension) and name.avi.001, name.avi.002, ... (the number as the extension, the
// first part possibly being name.avi itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

struct TNumberedPartName {
    std::string Prefix;  // folder and name up to and including the dot before the number
    std::string Suffix;  // what follows the number (the extension with its dot, or nothing)
    std::int64_t Number = 0;
    int Digits = 0;  // the number is written with at least this many digits
    // The name with the number as its extension (name.avi.001).
    bool NumberIsExtension() const { return Suffix.empty(); }
};

// The numbered form of a file name; nothing when the name holds no part number. The
// number before the extension wins (name.001.002 is part 1 of "name.%.3d.002").
std::optional<TNumberedPartName> ParseNumberedPart(const std::string& FileName);
// The name of part Number of the same set.
std::string NumberedPartName(const TNumberedPartName& Part, std::int64_t Number);
// The file that a set of numbered parts starts with when FileName is one of its parts:
// going back from FileName over the parts that exist must reach part 0 or 1 (and, for
// name.avi.001, name.avi itself when it exists). Any other file name comes back as it is.
std::string FirstNumberedPart(const std::string& FileName);

}  // namespace orv
