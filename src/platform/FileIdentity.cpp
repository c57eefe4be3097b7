/*
 * Reads a file's stat record as its identity and compares two names by it. IsSameFile takes only
 * device and inode from it, since size and time may change between its two lookups, and turns to
 * paths when these do not match.
 */
#include "platform/FileIdentity.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace kx9 {

std::optional<SFileIdentity> FileIdentityOf(const std::string& name) {
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0) return std::nullopt;
    return SFileIdentity{
        .device = std::uint64_t(st.st_dev),
        .inode = std::uint64_t(st.st_ino),
        .size = std::int64_t(st.st_size),
        .mtimeSeconds = std::int64_t(st.st_mtim.tv_sec),
        .mtimeNanoseconds = std::int64_t(st.st_mtim.tv_nsec),
    };
}

bool IsSameFile(const std::string& a, const std::string& b) {
    const std::optional<SFileIdentity> first = FileIdentityOf(a);
    const std::optional<SFileIdentity> second = FileIdentityOf(b);
    if (first && second && first->device == second->device && first->inode == second->inode)
        return true;
    std::error_code errorA, errorB;
    const std::filesystem::path pathA = std::filesystem::weakly_canonical(a, errorA);
    const std::filesystem::path pathB = std::filesystem::weakly_canonical(b, errorB);
    // Two empty names give equal empty paths, which must not count as one file.
    return !errorA && !errorB && !pathA.empty() && pathA == pathB;
}

} // namespace kx9
