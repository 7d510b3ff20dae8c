// The English texts of the main window's text table "Ts": what the window shows, asks and
// logs, and the conversion's status texts. A language replaces its lines.
#pragma once

#include <string>
#include <vector>

namespace orv {

std::vector<std::string> MainWindowTexts();

}  // namespace orv
