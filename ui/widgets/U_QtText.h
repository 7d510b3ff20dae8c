// The program keeps its texts as UTF-8 std::string; Qt's widgets take QString.
#pragma once

#include <QString>

#include <string>

namespace orv {

inline QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace orv
