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

enum class EReplaced {
    Failed,   // nothing changed
    Written,  // the new content is in place; there was no old file to keep
    BackedUp, // the new content is in place and the old file has the backup name
    NoBackup, // nothing changed: the old file could not be kept under the backup name
};

// The same, keeping an existing old file under backupName once the new content is on disk: it
// takes a second name there (or moves there), which needs no room on the disk; only across
// file systems is it copied. A link at backupName is replaced, never written through; a folder
// there, or any other failure to keep the old file, gives NoBackup with the reason in why (may
// be null), and the save is then not made.
EReplaced WriteFileReplacing(const std::string& fileName, std::string_view bytes,
                             const std::string& backupName, std::string* why);

// Removes the temporary files that saves of processes no longer running left in folder when
// they were killed: only regular files of this user that carry the exact temporary naming.
void RemoveStaleTemporaries(const std::string& folder);

} // namespace kx9
