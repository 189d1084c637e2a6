#pragma once
// UTF-8 text across the widget boundary.
#include <QString>
#include <string>

namespace nfe {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline QString Q(const char* s) { return QString::fromUtf8(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace nfe
