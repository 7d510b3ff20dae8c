// The program's two filters: media files (tags 1 and 2) and subtitle files (tag 3), with their
// texts passed through Translate (the main window's string table).
#pragma once

#include <functional>
#include <string>

#include "components/U_ExtensionFilter.h"

namespace orv {

using TTranslate = std::function<std::string(const std::string& English)>;

void FillMediaFilter(TExtensionFilter& F, const TTranslate& Translate);
void FillSubtitleFilter(TExtensionFilter& F, const TTranslate& Translate);

// The filter texts the two open dialogs show.
std::string BuildMediaFilter(const TExtensionFilter& F);
std::string BuildSubtitleFilter(const TExtensionFilter& F);

}  // namespace orv
