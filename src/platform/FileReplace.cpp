#include "platform/FileReplace.h"

#include "platform/CLocale.h"
#include "platform/ErrnoText.h"
#include "platform/StaleFiles.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kx9 {

namespace {

// The hook of one write, asked before each call that changes the disk.
class CCalls {
public:
    explicit CCalls(const FileCallHook& hook) : hook_(hook) {}
    // False with errno set when the hook fails the call.
    bool Allowed(EFileCall call, const std::string& name) const {
        const int code = hook_ ? hook_(call, name) : 0;
        if (code != 0) errno = code;
        return code == 0;
    }
    bool Rename(const std::string& from, const std::string& to) const {
        return Allowed(EFileCall::Rename, to) && ::rename(from.c_str(), to.c_str()) == 0;
    }
    void Unlink(const std::string& name) const {
        const int code = errno; // the reason of the failure that this clears up after
        if (Allowed(EFileCall::Unlink, name)) ::unlink(name.c_str());
        errno = code;
    }

private:
    const FileCallHook& hook_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the renamed entry itself durable; a failure here loses nothing.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

constexpr std::string_view kTempPrefix = ".kx9~";
constexpr std::string_view kTempSuffix = ".tmp";

// A new, unique name in the folder, made by make (which answers false with errno set on
// failure, EEXIST when the name is taken). Its name does not grow with the target's, so that
// the longest file names can be saved: ".kx9~PID_SEED_ATTEMPT.tmp".
template <class Make>
bool MakeUnique(const std::string& folder, std::string& name, Make&& make) {
    const auto seed = std::hash<std::thread::id>{}(std::this_thread::get_id()) ^
                      std::size_t(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = folder + FormatC("/%s%ld_%zx_%u%s", kTempPrefix.data(), long(::getpid()), seed,
                                attempt, kTempSuffix.data());
        if (make(name)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Opens a new temporary file in the folder; what killed saves left there goes first.
int CreateTemporary(const std::string& folder, std::string& tempName, const CCalls& calls) {
    RemoveStaleTemporaries(folder);
    int fd = -1;
    MakeUnique(folder, tempName, [&fd, &calls](const std::string& name) {
        if (!calls.Allowed(EFileCall::Create, name)) return false;
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0;
    });
    return fd;
}

// Writes bytes from the start of the open file fd of that name, cuts it to their length and
// flushes them to the disk, then closes it. False with errno set on failure.
bool WriteFlushClose(int fd, const std::string& name, std::string_view bytes, const CCalls& calls) {
    bool ok = calls.Allowed(EFileCall::Write, name) && WriteAll(fd, bytes) &&
              ::ftruncate(fd, off_t(bytes.size())) == 0 && calls.Allowed(EFileCall::Sync, name) &&
              ::fsync(fd) == 0;
    int code = errno;
    // The file is closed in any case; a failed close (where a write error shows only then)
    // fails the write.
    const bool mayClose = calls.Allowed(EFileCall::Close, name);
    if (!mayClose) {
        const int refused = errno;
        ::close(fd);
        errno = refused;
    }
    if ((!mayClose || ::close(fd) != 0) && ok) {
        ok = false;
        code = errno;
    }
    errno = code;
    return ok;
}

// The process id of a temporary file's name, or 0 when the name is not of that form.
long TemporaryOwnerPid(std::string_view name) {
    if (!name.starts_with(kTempPrefix)) return 0;
    name.remove_prefix(kTempPrefix.size());
    long pid = 0, attempt = 0;
    if (!TakeDigits(name, pid) || !name.starts_with('_')) return 0;
    name.remove_prefix(1);
    const std::size_t hex = name.find_first_not_of("0123456789abcdef");
    if (hex == 0 || hex == std::string_view::npos || name[hex] != '_') return 0;
    name.remove_prefix(hex + 1);
    return TakeDigits(name, attempt) && name == kTempSuffix ? pid : 0;
}

bool ReadAll(const std::string& fileName, std::string& bytes) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return ok;
}

// Writes bytes, flushed, with the mode as the new file at name, which replaces whatever entry
// stands there (a link is replaced, not followed). False with errno set on failure.
bool WriteAsEntry(const std::string& name, std::string_view bytes, mode_t mode,
                  const CCalls& calls) {
    std::string tempName;
    const int fd = CreateTemporary(FolderOf(name), tempName, calls);
    if (fd < 0) return false;
    ::fchmod(fd, mode);
    if (WriteFlushClose(fd, tempName, bytes, calls) && calls.Rename(tempName, name)) return true;
    calls.Unlink(tempName);
    return false;
}

// Keeps the old file target (of the mode given) under backupName before the new content takes
// its place: as a second name of the old file, or as a copy of it. The document's name keeps
// the old file throughout, so that a save killed at any point leaves a version there. False
// with the reason in why when the old file cannot be kept.
bool KeepAsBackup(const std::string& target, const struct stat& old, const std::string& backupName,
                  std::string* why, const CCalls& calls) {
    const auto fail = [&](const std::string& reason) {
        if (why) *why = backupName + reason;
        return false;
    };
    struct stat there {};
    if (::lstat(backupName.c_str(), &there) == 0) {
        if (S_ISDIR(there.st_mode)) return fail(" is a folder");
        if (there.st_dev == old.st_dev && there.st_ino == old.st_ino) {
            // The same file under both names: the backup would be the new content.
            char* resolved = ::realpath(backupName.c_str(), nullptr);
            const bool same = resolved && target == resolved;
            std::free(resolved);
            if (same) return fail(" is the document itself");
            return true;
        }
    }
    // A second name needs no room.
    std::string linkName;
    if (MakeUnique(FolderOf(backupName), linkName, [&target, &calls](const std::string& name) {
            return calls.Allowed(EFileCall::Link, name) &&
                   ::link(target.c_str(), name.c_str()) == 0;
        })) {
        if (calls.Rename(linkName, backupName)) return true;
        calls.Unlink(linkName);
        return fail(": " + ErrnoText(errno));
    }
    // A file system without second names (FAT), or a backup on another file system than the
    // document that a link names, takes a copy; the old file is never moved away.
    std::string oldBytes;
    if (!ReadAll(target, oldBytes)) return fail(": " + ErrnoText(errno));
    if (!WriteAsEntry(backupName, oldBytes, old.st_mode & 07777, calls))
        return fail(": " + ErrnoText(errno));
    return true;
}

// Failed, with the reason in why.
EReplaced Fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return EReplaced::Failed;
}

} // namespace

bool WriteFileReplacing(const std::string& fileName, std::string_view bytes) {
    return WriteFileReplacing(fileName, bytes, {}, nullptr) == EReplaced::Written;
}

EReplaced WriteFileReplacing(const std::string& fileName, std::string_view bytes,
                             const std::string& backupName, std::string* why,
                             const FileCallHook& hook) {
    if (fileName.empty()) return Fail(why, "No file name");
    const CCalls calls(hook);
    std::string target = fileName;
    struct stat linkInfo {};
    if (::lstat(target.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved) {
            target = resolved;
            std::free(resolved);
        }
    }
    struct stat old {};
    const bool haveOld = ::stat(target.c_str(), &old) == 0;
    if (haveOld && S_ISDIR(old.st_mode)) return Fail(why, ErrnoText(EISDIR));
    if (haveOld && !S_ISREG(old.st_mode)) return Fail(why, "Not a regular file");
    // A file the user made read-only is not replaced behind their back.
    if (haveOld && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return Fail(why, ErrnoText(errno));

    const std::string folder = FolderOf(target);
    std::string tempName;
    const int fd = CreateTemporary(folder, tempName, calls);
    if (fd < 0) {
        const int code = errno;
        const std::string reason = folder + ": " + ErrnoText(code);
        // The file itself may still be written where its folder takes no new name.
        if (!haveOld || (code != EACCES && code != EPERM)) return Fail(why, reason);
        if (why) *why = reason;
        return EReplaced::InPlaceOnly;
    }
    if (haveOld) ::fchmod(fd, old.st_mode & 07777);
    if (!WriteFlushClose(fd, tempName, bytes, calls)) {
        const std::string reason = ErrnoText(errno);
        calls.Unlink(tempName);
        return Fail(why, reason);
    }
    const bool backUp = haveOld && !backupName.empty();
    if (backUp && !KeepAsBackup(target, old, backupName, why, calls)) {
        calls.Unlink(tempName);
        return EReplaced::NoBackup;
    }
    if (!calls.Rename(tempName, target)) {
        const std::string reason = ErrnoText(errno);
        calls.Unlink(tempName);
        return Fail(why, reason);
    }
    SyncFolder(folder);
    if (!backUp) return EReplaced::Written;
    if (FolderOf(backupName) != folder) SyncFolder(FolderOf(backupName));
    return EReplaced::BackedUp;
}

EReplaced WriteFileInPlace(const std::string& fileName, std::string_view bytes, std::string* why,
                           const FileCallHook& hook) {
    if (fileName.empty()) return Fail(why, "No file name");
    const CCalls calls(hook);
    // Not blocked by a pipe without a reader.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(why, ErrnoText(errno));
    struct stat old {};
    if (::fstat(fd, &old) != 0 || !S_ISREG(old.st_mode)) {
        ::close(fd);
        return Fail(why, S_ISDIR(old.st_mode) ? ErrnoText(EISDIR) : "Not a regular file");
    }
#ifdef FALLOC_FL_KEEP_SIZE
    // The room is taken before the old content is written over, so that a full disk leaves it
    // whole; a file system that cannot reserve room is written all the same.
    if (bytes.size() > std::size_t(old.st_size) &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        const std::string reason = ErrnoText(errno);
        ::close(fd);
        return Fail(why, reason);
    }
#endif
    if (!WriteFlushClose(fd, fileName, bytes, calls))
        return Fail(why, ErrnoText(errno) + "; the file may be incomplete");
    return EReplaced::Written;
}

void RemoveStaleTemporaries(const std::string& folder) {
    VisitOwnEntries(AT_FDCWD, folder.c_str(), false,
                    [](int open, const char* name, const struct stat& st) {
                        const long pid = TemporaryOwnerPid(name);
                        if (pid != 0 && S_ISREG(st.st_mode) && ProcessGone(pid))
                            ::unlinkat(open, name, 0);
                    });
}

} // namespace kx9
