#pragma once
// What a killed process of this program leaves behind carries its process id in the name:
// once no process of that id runs, nobody will finish or remove it, so the next one may.

#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace kx9 {

// True when no process of this id runs (a process of another user counts as running). Never
// true for this process.
bool ProcessGone(long pid);

// Takes a run of decimal digits (at most nine) from the front of text into value; false, text
// unchanged, when there is none.
bool TakeDigits(std::string_view& text, long& value);

// Calls visit(folder, name, info) for each entry of the folder at path (relative to the open
// folder parent, or AT_FDCWD) that belongs to this user, with its lstat information; folder is
// the open folder, for the *at calls. With nofollow a link at path is not opened.
using OwnEntryVisit = std::function<void(int folder, const char* name, const struct stat& info)>;
void VisitOwnEntries(int parent, const char* path, bool nofollow, const OwnEntryVisit& visit);

// The folder of this process for the native libraries it writes out: "kx9-<pid>-XXXXXX" in
// tempFolder, mode 0700, made after the stale folders there are removed. Empty on failure.
std::string MakePrivateFolder(const std::string& tempFolder);

// The name of the n-th library file in the private folder.
std::string PrivateLibraryName(int n);

// Removes the private folders in tempFolder of this user's processes that are gone, with the
// library files in them; a folder that holds anything else is left as it is.
void RemoveStalePrivateFolders(const std::string& tempFolder);

} // namespace kx9
