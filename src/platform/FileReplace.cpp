#include "platform/FileReplace.h"

#include "platform/CLocale.h"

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

// Opens a new, unique temporary file in the target's folder. Its name does
// not grow with the target's, so that the longest file names can be saved.
int CreateTemporary(const std::string& target, std::string& tempName) {
    const std::string folder = FolderOf(target);
    const auto seed = std::hash<std::thread::id>{}(std::this_thread::get_id()) ^
                      std::size_t(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tempName = folder + FormatC("/.kx9~%ld_%zx_%u.tmp", long(::getpid()), seed, attempt);
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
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

} // namespace

bool WriteFileReplacing(const std::string& fileName, std::string_view bytes) {
    return WriteFileReplacing(fileName, bytes, {}, nullptr);
}

bool WriteFileReplacing(const std::string& fileName, std::string_view bytes,
                        const std::string& backupName, bool* backupMade) {
    if (backupMade) *backupMade = false;
    if (fileName.empty()) return false;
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
    if (haveOld && !S_ISREG(old.st_mode)) return false;
    // A file the user made read-only is not replaced behind their back.
    if (haveOld && ::access(target.c_str(), W_OK) != 0) return false;

    std::string tempName;
    const int fd = CreateTemporary(target, tempName);
    if (fd < 0) return false;
    if (haveOld) ::fchmod(fd, old.st_mode & 07777);

    bool ok = WriteAll(fd, bytes);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && haveOld && !backupName.empty()) {
        std::string oldBytes;
        const bool made =
            ReadAll(target, oldBytes) && WriteFileReplacing(backupName, oldBytes, {}, nullptr);
        // The copy is as private as the file it keeps.
        if (made) ::chmod(backupName.c_str(), old.st_mode & 07777);
        if (backupMade) *backupMade = made;
    }
    ok = ok && ::rename(tempName.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempName.c_str());
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

} // namespace kx9
