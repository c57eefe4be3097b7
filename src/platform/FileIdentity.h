#pragma once
// What tells one file from another, and one version of a file from the next: a file replaced by
// a rename has another inode, one rewritten in place another size or modification time.

#include <cstdint>
#include <optional>
#include <string>

namespace kx9 {

struct SFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;
    bool operator==(const SFileIdentity&) const = default;
};

// The identity of the file that name names, a link followed; none when there is no such file or
// it cannot be looked at.
std::optional<SFileIdentity> FileIdentityOf(const std::string& name);

// Whether two names name one file: the same device and inode, or the same canonical path (for
// a name whose file has gone).
bool IsSameFile(const std::string& a, const std::string& b);

} // namespace kx9
