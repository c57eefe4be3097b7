#pragma once
// Replacing a file without ever losing it: the new content goes to a temporary
// file beside the target, is flushed to the disk, and only then renamed over
// the target, so a full disk, a crash or a failed write leaves the old file
// whole.

#include <string>
#include <string_view>

namespace kx9 {

// Writes bytes as the new content of fileName (created when absent). A
// symbolic link is followed and the file it names replaced; an existing
// file's permissions are kept. False on any failure (no folder, no space, a
// failed write, flush, close or rename, a target that is no regular file or
// that the caller may not write); the old file is then unchanged and the
// temporary file removed.
bool WriteFileReplacing(const std::string& fileName, std::string_view bytes);

} // namespace kx9
