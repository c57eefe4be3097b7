#include "platform/Memory.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace kx9 {

std::uint64_t AvailableMemoryBytes() {
    // Free memory alone leaves out the page cache, which the system hands back on demand.
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kb = 0;
        if (fields >> key >> kb && key == "MemAvailable:") return kb * 1024;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 0;
    return std::uint64_t(pages) * std::uint64_t(page);
}

} // namespace kx9
