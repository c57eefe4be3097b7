#pragma once
// A test name from a case's description: every character that may not stand in a name
// becomes '_'.

#include <cctype>
#include <string>

namespace kx9test {

inline std::string CaseName(std::string what) {
    for (char& ch : what)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return what;
}

} // namespace kx9test
