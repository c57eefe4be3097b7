#pragma once
// The reason a file call failed, in words for a message: the same in every locale, so that
// the text stays 8-bit whatever language the C library speaks.

#include <string>

namespace kx9 {

// The text of an errno value ("No space left on device", "Read-only file system"); an
// unknown one gives "error " and its number.
std::string ErrnoText(int code);

// Why the file at name cannot be opened for reading, as far as its entry says (no such entry, a
// folder, no permission); empty when the entry shows nothing against it.
std::string UnreadableReason(const std::string& name);

} // namespace kx9
