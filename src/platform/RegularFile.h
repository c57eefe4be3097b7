#pragma once
// Opening a named file for reading without ever waiting on it: what a document, the
// preferences or a component name may be a FIFO (whose open waits for a writer), a device
// that never ends (/dev/zero) or a file larger than the memory. Every reader of such a file
// opens it here.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace kx9 {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

enum class EOpenRefusal {
    None,
    CannotOpen, // the open failed (no such file, no permission, ...): errno in error
    Folder,
    NotRegular, // a FIFO, a device or a socket
    TooBig,     // more than the reader's bound
};

struct SOpenedFile {
    FileHandle file; // null when refused
    std::size_t bytes = 0;
    EOpenRefusal refusal = EOpenRefusal::None;
    int error = 0;
};

// Opens name for reading when it is a regular file of at most maxBytes. It is opened without
// waiting and then checked on the opened descriptor, so that the file checked is the file
// read; a FIFO or device is refused before a byte of it is read.
SOpenedFile OpenRegularFile(const std::string& name, std::size_t maxBytes);

// Why the open was refused, naming the file: "<name> is a folder", "<name> is not a regular
// file", "<name> is too big (more than <bound>)" or "<name> : " and the system's reason.
std::string RefusalText(const std::string& name, const SOpenedFile& opened, std::size_t maxBytes);
// "<name> is too big (more than <bound>)", the bound as "256 MB", "64 kB" or "100 bytes": also
// for a file that grows beyond the bound while it is read.
std::string TooBigText(const std::string& name, std::size_t maxBytes);
// "No enough memory to read <name>", for a reader whose allocation failed.
std::string NoMemoryText(const std::string& name);

// The whole file in bytes: false with the reason (as above; also a failed read or a failed
// allocation) in why, when not null.
bool ReadRegularFile(const std::string& name, std::size_t maxBytes, std::string& bytes,
                     std::string* why);

} // namespace kx9
