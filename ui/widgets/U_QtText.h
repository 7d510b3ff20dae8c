// The program keeps its texts as UTF-8 std::string; Qt's widgets take QString.
#pragma once

#include <QLocale>
#include <QString>

#include <string>

namespace orv {

inline QString Q(const std::string& S) { return QString::fromStdString(S); }

// The decimal separator of Qt's default locale, which follows the interface's language.
inline std::string DecimalPoint() { return QLocale().decimalPoint().toStdString(); }

}  // namespace orv
