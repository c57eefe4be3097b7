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

// The same, and when backupName is not empty and fileName exists, a copy of the old file
// replaces backupName once the new content is on disk and before it takes the old file's
// place; so a failed save changes neither the file nor its backup, and the old content is
// never held by one name alone. backupMade (may be null) tells whether that copy was made; a
// failed copy does not stop the save.
bool WriteFileReplacing(const std::string& fileName, std::string_view bytes,
                        const std::string& backupName, bool* backupMade);

} // namespace kx9
