#pragma once
// Replacing a file without ever losing it: the new content goes to a temporary
// file beside the target, is flushed to the disk, and only then renamed over
// the target, so a full disk, a crash or a failed write leaves the old file
// whole.

#include <functional>
#include <string>
#include <string_view>

namespace kx9 {

// The calls of a replacing write that change what is on the disk.
enum class EFileCall { Create, Write, Sync, Close, Link, Rename, Unlink };

// Sees each such call before it is made, with the name it is made on; an answer other than 0
// fails the call with that errno instead. Tests use it to see what a failure there, or a kill
// just before it, leaves under each name.
using FileCallHook = std::function<int(EFileCall call, const std::string& name)>;

// Writes bytes as the new content of fileName (created when absent). A
// symbolic link is followed and the file it names replaced; an existing
// file's permissions are kept. False on any failure (no folder, no space, a
// failed write, flush, close or rename, a target that is no regular file or
// that the caller may not write); the old file is then unchanged and the
// temporary file removed.
bool WriteFileReplacing(const std::string& fileName, std::string_view bytes);

enum class EReplaced {
    Failed,   // nothing changed; why says why
    Written,  // the new content is in place; there was no old file to keep
    BackedUp, // the new content is in place and the old file has the backup name
    NoBackup, // nothing changed: the old file could not be kept under the backup name
    // Nothing changed: the folder takes no new name (why names it), though the old file may be
    // written; only WriteFileInPlace can write it, with no backup.
    InPlaceOnly,
};

// The same, keeping an existing old file under backupName once the new content is on disk: it
// takes a second name there, which needs no room on the disk; where the file system has no
// second names (FAT), or across file systems, it is copied. The document's name holds the old
// or the new file at every moment. A link at backupName is replaced, never written through; a
// folder there, or any other failure to keep the old file, gives NoBackup with the reason in why
// (may be null), and the save is then not made. A failed save gives its reason there too: the
// errno's text, after the folder's name when it is the folder that takes no new file. An old
// file in a folder that the user may not write gives InPlaceOnly.
EReplaced WriteFileReplacing(const std::string& fileName, std::string_view bytes,
                             const std::string& backupName, std::string* why,
                             const FileCallHook& hook = {});

// Writes bytes over the content of the existing file fileName itself, for a folder that takes
// no new name: Written, or Failed with the reason in why. A full disk found before the write
// leaves the old content whole; a failure during it may leave the file incomplete.
EReplaced WriteFileInPlace(const std::string& fileName, std::string_view bytes, std::string* why,
                           const FileCallHook& hook = {});

// Removes the temporary files that saves of processes no longer running left in folder when
// they were killed: only regular files of this user that carry the exact temporary naming.
void RemoveStaleTemporaries(const std::string& folder);

} // namespace kx9
