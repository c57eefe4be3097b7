/*
 * Opens a file by name, judges it from its own descriptor and reads it whole into memory under a
 * byte bound. ReadRegularFile calls OpenRegularFile, pulls chunks until the end, and turns a
 * refusal into text through RefusalText. The bound is checked twice, first on the size fstat
 * reports and again on the bytes that really arrive, because the two may differ. A failed read
 * leaves the caller no partial data.
 */
#include "platform/RegularFile.h"

#include "platform/ErrnoText.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace kx9 {

SOpenedFile OpenRegularFile(const std::string& name, std::size_t maxBytes) {
    SOpenedFile opened;
    const auto refuse = [&opened](EOpenRefusal why, int error = 0) {
        opened.refusal = why;
        opened.error = error;
        return std::move(opened);
    };
    // Without O_NONBLOCK the open of a FIFO waits for a writer, maybe for ever.
    int fd = -1;
    // A signal that interrupts the open sets EINTR, which says nothing about the file, so the open
    // is tried again.
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return refuse(EOpenRefusal::CannotOpen, errno);
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    // Saved before close, which may overwrite errno; it has a meaning only when fstat failed.
    const int error = errno;
    if (!stated || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (!stated) return refuse(EOpenRefusal::CannotOpen, error);
        return refuse(S_ISDIR(info.st_mode) ? EOpenRefusal::Folder : EOpenRefusal::NotRegular);
    }
    // A file of exactly maxBytes passes. The sign is tested first because the cast would turn a
    // negative size into a huge one.
    if (info.st_size < 0 || std::size_t(info.st_size) > maxBytes) {
        ::close(fd);
        return refuse(EOpenRefusal::TooBig);
    }
    // A regular file never blocks, but the reads need not see the flag.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // From here the FILE owns the descriptor and closes it; only when fdopen fails must it still
    // be closed by hand.
    opened.file.reset(::fdopen(fd, "rb"));
    if (!opened.file) {
        const int code = errno;
        ::close(fd);
        return refuse(EOpenRefusal::CannotOpen, code);
    }
    opened.bytes = std::size_t(info.st_size);
    return opened;
}

std::string TooBigText(const std::string& name, std::size_t maxBytes) {
    std::string bound;
    // A unit is used only when it divides the bound exactly, so the text never rounds: 1572864 is
    // no whole number of MB and reads as 1536 kB.
    if (maxBytes >= (std::size_t(1) << 20) && maxBytes % (std::size_t(1) << 20) == 0)
        bound = std::to_string(maxBytes >> 20) + " MB";
    else if (maxBytes >= 1024 && maxBytes % 1024 == 0)
        bound = std::to_string(maxBytes >> 10) + " kB";
    else
        bound = std::to_string(maxBytes) + (maxBytes == 1 ? " byte" : " bytes");
    return name + " is too big (more than " + bound + ")";
}

std::string RefusalText(const std::string& name, const SOpenedFile& opened, std::size_t maxBytes) {
    switch (opened.refusal) {
    case EOpenRefusal::None:
        break;
    case EOpenRefusal::CannotOpen:
        return name + " : " + ErrnoText(opened.error);
    case EOpenRefusal::Folder:
        return name + " is a folder";
    case EOpenRefusal::NotRegular:
        return name + " is not a regular file";
    case EOpenRefusal::TooBig:
        return TooBigText(name, maxBytes);
    }
    return std::string();
}

std::string NoMemoryText(const std::string& name) {
    return "No enough memory to read " + name;
}

bool ReadRegularFile(const std::string& name, std::size_t maxBytes, std::string& bytes,
                     std::string* why) {
    bytes.clear();
    SOpenedFile opened = OpenRegularFile(name, maxBytes);
    const auto fail = [&](std::string text) {
        bytes.clear();
        bytes.shrink_to_fit();
        if (why) *why = std::move(text);
        return false;
    };
    if (!opened.file) return fail(RefusalText(name, opened, maxBytes));
    try {
        // Only a hint that saves regrowth: the loop reads on whatever size was reported, so a file
        // that reports 0 still gives its contents.
        bytes.reserve(opened.bytes);
        char chunk[65536];
        for (;;) {
            const std::size_t got = std::fread(chunk, 1, sizeof chunk, opened.file.get());
            // Zero means the end or an error; ferror tells them apart after the loop.
            if (got == 0) break;
            // A file that grows while it is read ends at the bound all the same.
            if (got > maxBytes - bytes.size()) return fail(TooBigText(name, maxBytes));
            // bytes.size() never exceeds maxBytes, so the subtraction above cannot wrap. With a
            // bound of 100000, a first chunk of 65536 leaves 34464, and a larger second chunk is
            // refused before it is appended.
            bytes.append(chunk, got);
        }
    } catch (const std::bad_alloc&) {
        return fail(NoMemoryText(name));
    }
    if (std::ferror(opened.file.get()))
        return fail(name + " : " + ErrnoText(errno));
    return true;
}

} // namespace kx9
