#pragma once
// Our 8-bit texts are UTF-8; Qt's are UTF-16. The one conversion both ways.

#include <QString>
#include <string>
#include <string_view>

namespace kx9 {

inline QString QText(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline std::string StdText(const QString& text) {
    return text.toStdString();
}

} // namespace kx9
