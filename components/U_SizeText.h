// A byte size as the interface writes it in a sentence: the number and unit of FormatByteSize
// (or FormatMegaBytes), with the unit word in the current language ("b.", "Kb.", "Mb.", "Gb.",
// "Tb." are lines of the text table), the language's decimal separator, and none of the blanks
// that align FormatByteSize's small numbers in columns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/U_ExtensionFilter_Known.h"

namespace orv {

// The unit words, English, as the text tables hold them.
const std::vector<std::string>& ByteSizeUnits();

std::string ByteSizeText(std::int64_t Size, const TTranslate& Translate, std::string_view DecimalPoint = ".");
std::string MegaBytesText(std::int64_t Size, const TTranslate& Translate, std::string_view DecimalPoint = ".");

}  // namespace orv
