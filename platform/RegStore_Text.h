// The REGEDIT4 text of a registry store file, read and written.
#pragma once

#include <string>
#include <string_view>

#include "platform/RegStore_Hive.h"

namespace orv {

// Reads the text leniently: every line that is not understood is kept (written back as
// it stands) and reported in Problems with File and its line number.
TRegHive ParseRegText(std::string_view Text, const std::string& File);

// "REGEDIT4", a blank line, then each key: its "[path]" line, its values and kept lines,
// a blank line. Lines end with LF.
std::string FormatRegText(const TRegHive& Hive);

// The text form of one value line ("Name"=...); also used by the tests.
std::string FormatRegValueLine(std::string_view Name, const TRegValue& Value);

}  // namespace orv
