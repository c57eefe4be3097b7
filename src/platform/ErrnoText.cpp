/*
 * Puts errno values into fixed words and finds out, without opening a file, why it could not be
 * read. ErrnoText searches a constant table and falls back to the bare number, so no text comes
 * from the C library. UnreadableReason asks the file system and passes each failure through
 * ErrnoText, so both word a reason alike.
 */
#include "platform/ErrnoText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx9 {

namespace {

struct SErrnoText {
    int code;
    const char* text;
};

// The failures a file can meet; a folder is called so, as everywhere in the program.
constexpr SErrnoText kTexts[] = {
    {.code = EACCES, .text = "Permission denied"},
    {.code = EPERM, .text = "Operation not permitted"},
    {.code = EROFS, .text = "Read-only file system"},
    {.code = ENOSPC, .text = "No space left on device"},
    {.code = EDQUOT, .text = "Disk quota exceeded"},
    {.code = EFBIG, .text = "File too large"},
    {.code = EIO, .text = "Input/output error"},
    {.code = EISDIR, .text = "Is a folder"},
    {.code = ENOTDIR, .text = "Not a folder"},
    {.code = ENOENT, .text = "No such file or folder"},
    {.code = EEXIST, .text = "File exists"},
    {.code = ENAMETOOLONG, .text = "File name too long"},
    {.code = ELOOP, .text = "Too many levels of symbolic links"},
    {.code = EMLINK, .text = "Too many links"},
    {.code = EXDEV, .text = "Invalid cross-device link"},
    {.code = EBUSY, .text = "Device or resource busy"},
    {.code = ETXTBSY, .text = "Text file busy"},
    {.code = ENOMEM, .text = "Out of memory"},
    {.code = EMFILE, .text = "Too many open files"},
    {.code = ENFILE, .text = "Too many open files in system"},
    {.code = ENXIO, .text = "No such device or address"},
    {.code = ENODEV, .text = "No such device"},
    {.code = EAGAIN, .text = "Resource temporarily unavailable"},
    {.code = EINVAL, .text = "Invalid argument"},
    {.code = ESTALE, .text = "Stale file handle"},
    {.code = EOPNOTSUPP, .text = "Operation not supported"},
};

} // namespace

std::string ErrnoText(int code) {
    for (const SErrnoText& t : kTexts)
        if (t.code == code) return t.text;
    return "error " + std::to_string(code);
}

std::string UnreadableReason(const std::string& name) {
    struct stat info {};
    // stat follows links, so a link whose target is gone gives the ENOENT text.
    if (::stat(name.c_str(), &info) != 0) return ErrnoText(errno);
    // A folder needs a test of its own: it can pass the permission check below, and even open for
    // reading succeeds on it.
    if (S_ISDIR(info.st_mode)) return ErrnoText(EISDIR);
    // AT_EACCESS checks with the effective user and group ids, as open does; without it the real
    // ids would count.
    if (::faccessat(AT_FDCWD, name.c_str(), R_OK, AT_EACCESS) != 0) return ErrnoText(errno);
    return {};
}

} // namespace kx9
