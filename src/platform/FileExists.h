#pragma once
// Whether a file is there: the one test every lookup of a named file goes through.

#include <string>

namespace kx9 {

// True when name (relative names from the process's current folder) is an existing file that
// is not a folder. Never throws; an empty name or any error gives false.
bool FileExists(const std::string& name);

} // namespace kx9
