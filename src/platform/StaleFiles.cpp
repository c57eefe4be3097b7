/*
 * Gives this process a private temporary folder and clears away those whose processes have ended.
 * FolderOwnerPid reads back the process id that MakePrivateFolder wrote into the name, so the two
 * must agree on its form, as must PrivateLibraryName and IsLibraryName. VisitOwnEntries does both
 * directory walks, over the temporary folder and inside a stale one. What it finds is reached
 * relative to the open folder, not by a rebuilt path.
 */
#include "platform/StaleFiles.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kx9 {

namespace {

constexpr std::string_view kFolderPrefix = "kx9-";
constexpr std::string_view kLibraryPrefix = "temp";
constexpr std::string_view kLibrarySuffix = ".so";

struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
};

bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The process id of a private folder's name, or 0 when the name is not of that form.
long FolderOwnerPid(std::string_view name) {
    if (!name.starts_with(kFolderPrefix)) return 0;
    name.remove_prefix(kFolderPrefix.size());
    long pid = 0;
    // The rest must be a dash and the six characters mkdtemp filled in: kx9-123-aB3dE9 gives 123,
    // while kx9-123 and kx9-123-old give 0.
    if (!TakeDigits(name, pid) || name.size() != 7 || name[0] != '-') return 0;
    for (const char c : name.substr(1))
        if (!IsAlnum(c)) return 0;
    return pid;
}

bool IsLibraryName(std::string_view name) {
    if (!name.starts_with(kLibraryPrefix)) return false;
    name.remove_prefix(kLibraryPrefix.size());
    long n = 0;
    return TakeDigits(name, n) && name == kLibrarySuffix;
}

// Empties and removes one stale folder; it is opened without following a link, and only the
// library files in it go.
void RemoveFolder(int parent, const char* name) {
    VisitOwnEntries(parent, name, true, [](int folder, const char* entry, const struct stat& st) {
        // The type is that of the entry itself, so a link with a library's name stays, and the
        // folder with it.
        if (IsLibraryName(entry) && S_ISREG(st.st_mode)) ::unlinkat(folder, entry, 0);
    });
    ::unlinkat(parent, name, AT_REMOVEDIR); // fails, and leaves it, when anything else is in it
}

} // namespace

bool ProcessGone(long pid) {
    if (pid <= 0 || pid == long(::getpid())) return false;
    // Signal 0 sends nothing and only checks the id. Other errors, such as EPERM, do not prove
    // that the process has ended.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool TakeDigits(std::string_view& text, long& value) {
    std::size_t n = 0;
    long v = 0;
    while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9')
        v = v * 10 + (text[n++] - '0');
    // A tenth digit makes the run too long, and it is refused rather than cut: 1234567890 fails.
    // The limit also keeps v within a 32-bit long.
    if (n == 0 || (n < text.size() && text[n] >= '0' && text[n] <= '9')) return false;
    value = v;
    text.remove_prefix(n);
    return true;
}

std::string MakePrivateFolder(const std::string& tempFolder) {
    RemoveStalePrivateFolders(tempFolder);
    std::string pattern = tempFolder;
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    pattern += std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    // mkdtemp overwrites the six X in place, so pattern holds the real name afterwards.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string PrivateLibraryName(int n) {
    return std::string(kLibraryPrefix) + std::to_string(n) + std::string(kLibrarySuffix);
}

void VisitOwnEntries(int parent, const char* path, bool nofollow, const OwnEntryVisit& visit) {
    const int fd =
        ::openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (nofollow ? O_NOFOLLOW : 0));
    if (fd < 0) return;
    // On success the stream owns fd and closes it when this method returns, so a visitor must not
    // keep the descriptor it is given.
    std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return;
    }
    // The entries . and .. can reach the visitor too, so it has to choose by name, as both
    // visitors here do.
    while (const dirent* e = ::readdir(dir.get())) {
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == ::geteuid())
            visit(fd, e->d_name, st);
    }
}

void RemoveStalePrivateFolders(const std::string& tempFolder) {
    VisitOwnEntries(AT_FDCWD, tempFolder.c_str(), false,
                    [](int folder, const char* name, const struct stat& st) {
                        const long pid = FolderOwnerPid(name);
                        // An id that another process has since taken keeps its folder until a
                        // later call finds the id free.
                        if (pid != 0 && S_ISDIR(st.st_mode) && ProcessGone(pid))
                            RemoveFolder(folder, name);
                    });
}

} // namespace kx9
