#include "platform/Prefault.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace prefault_test {

namespace {

TEST(Prefault, KeepsTheContentsAndRefusesNothingToDo) {
    // An unaligned span inside a larger block, with data on both sides of it and in it.
    const std::size_t size = 3 << 20;
    std::unique_ptr<std::byte[]> block(new std::byte[size]);
    for (std::size_t i = 0; i < size; i += 997)
        block[i] = std::byte(i * 7 % 251);
    const bool done = kx9::PrefaultPages(block.get() + 123, size - 4000);
    for (std::size_t i = 0; i < size; i += 997)
        ASSERT_EQ(block[i], std::byte(i * 7 % 251)) << i;
    EXPECT_FALSE(kx9::PrefaultPages(nullptr, 4096));
    EXPECT_FALSE(kx9::PrefaultPages(block.get(), 0));
#if defined(__linux__)
    // Linux has the request from 5.14 on; an older system says no and nothing changed.
    if (!done) GTEST_SKIP() << "the system does not prefault pages";
#else
    EXPECT_FALSE(done);
#endif
}

#if defined(__linux__)
TEST(Prefault, MakesFreshPagesResident) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t pages = 64;
    void* map = mmap(nullptr, pages * std::size_t(page), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(map, pages * std::size_t(page), resident.data()), 0);
    int before = 0;
    for (unsigned char r : resident)
        before += r & 1;
    EXPECT_EQ(before, 0); // fresh anonymous memory comes in on first use
    // From the middle of page 3 to the middle of page 40: pages 3 to 40 come in.
    auto* bytes = static_cast<std::byte*>(map);
    const bool done = kx9::PrefaultPages(bytes + 3 * page + page / 2, std::size_t(37 * page));
    ASSERT_EQ(mincore(map, pages * std::size_t(page), resident.data()), 0);
    if (done) {
        for (std::size_t k = 0; k < pages; k++)
            EXPECT_EQ(resident[k] & 1, k >= 3 && k <= 40 ? 1 : 0) << "page " << k;
        EXPECT_EQ(bytes[5 * page], std::byte(0)); // fresh pages read as zeros
    }
    munmap(map, pages * std::size_t(page));
    if (!done) GTEST_SKIP() << "the system does not prefault pages";
}

// The flags line of the process's mapping that holds p; empty when none does.
std::string MappingFlags(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0;
        unsigned long to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2)
            inside = at >= from && at < to;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

TEST(LargeHeapPages, ABlockFromTheHeapsReserveLiesInLargePages) {
    if (!kx9::UseLargeHeapPages()) GTEST_SKIP() << "the system gives no large heap pages";
    // Larger than any free block the heap had, so it comes from the reserve at its top: from
    // its first byte on, as the space below the first large page is never handed out.
    const std::size_t size = std::size_t(8) << 20;
    std::unique_ptr<std::byte[]> block(new std::byte[size]);
    block[0] = std::byte(5);
    block[size - 1] = std::byte(7);
    EXPECT_NE(MappingFlags(block.get()).find(" hg"), std::string::npos);
    EXPECT_NE(MappingFlags(block.get() + size - 1).find(" hg"), std::string::npos);
    EXPECT_EQ(block[0], std::byte(5));
    EXPECT_EQ(block[size - 1], std::byte(7));
    // The heap goes on serving blocks of every size.
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    for (std::size_t bytes = 16; bytes <= (std::size_t(1) << 22); bytes *= 4) {
        blocks.emplace_back(new std::byte[bytes]);
        blocks.back()[bytes - 1] = std::byte(bytes % 251);
    }
    for (std::size_t k = 0, bytes = 16; k < blocks.size(); ++k, bytes *= 4)
        EXPECT_EQ(blocks[k][bytes - 1], std::byte(bytes % 251)) << bytes;
}
#endif

} // namespace

} // namespace prefault_test
