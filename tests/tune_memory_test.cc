// The register streams' memory: mapped at once, and asking for huge pages when large enough.
#include "platform/tune_memory.h"

#include <gtest/gtest.h>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tonvert {
namespace {

TEST(tune_memory, stream_arrays_come_with_their_pages_mapped) {
#ifndef MADV_POPULATE_WRITE
    GTEST_SKIP() << "this system cannot map pages ahead";
#else
    // A fresh page, asked to be mapped ahead and then asked whether it is: an older kernel refuses
    // the advice, and qemu-user takes it without passing it on.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    unsigned char probe_state = 0;
    bool can_map_ahead = madvise(probe, page, MADV_POPULATE_WRITE) == 0 &&
                         mincore(probe, page, &probe_state) == 0 && (probe_state & 1) != 0;
    munmap(probe, page);
    if (!can_map_ahead) GTEST_SKIP() << "this system cannot map pages ahead";

    // Large enough to be a fresh mapping of its own, whose pages no earlier use has touched.
    const std::size_t size = std::size_t{4} << 20;
    void* array = allocate_mapped(size);
    ASSERT_NE(array, nullptr);
    std::size_t before_first_page = (page - reinterpret_cast<std::uintptr_t>(array) % page) % page;
    std::size_t pages = (size - before_first_page) / page;
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(static_cast<char*>(array) + before_first_page, pages * page, resident.data()),
              0);
    std::size_t mapped = 0;
    for (unsigned char page_state : resident) mapped += page_state & 1;
    EXPECT_EQ(mapped, pages);
    std::free(array);
#endif
}

// Whether /proc/self/smaps lists a mapping that holds `address`, and that mapping's VmFlags.
struct mapping_flags {
    bool found = false;
    std::string flags;
};

mapping_flags flags_of_mapping(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    auto at = reinterpret_cast<std::uintptr_t>(address);
    mapping_flags mapping;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find(':') == std::string::npos || line.find(' ') < line.find(':')) {
            // A mapping's first line: its range in hexadecimal, "start-end", then more.
            std::uintptr_t start = 0;
            std::uintptr_t end = 0;
            char dash = 0;
            std::istringstream fields(line);
            inside = fields >> std::hex >> start >> dash >> end && dash == '-' && start <= at &&
                     at < end;
            mapping.found = mapping.found || inside;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            mapping.flags = line.substr(8);
        }
    }
    return mapping;
}

TEST(tune_memory, arrays_of_a_quarter_huge_page_or_more_ask_for_huge_pages) {
#if !defined(MADV_HUGEPAGE) || !defined(MADV_POPULATE_WRITE)
    GTEST_SKIP() << "this system has no transparent huge pages to ask for";
#elif defined(TONVERT_EMULATED)
    GTEST_SKIP() << "qemu-user shows its own mappings, not the emulated program's";
#endif
    std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
    std::ifstream sizes("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    std::string mode_line;
    std::size_t huge = 0;
    if (!std::getline(modes, mode_line) || mode_line.find("[never]") != std::string::npos ||
        !(sizes >> huge) || huge == 0) {
        GTEST_SKIP() << "this system gives no transparent huge pages";
    }
    // Whether the kernel has a huge page free at the time is its own affair: what is tested is that
    // the arrays start at one and ask for them.
    for (std::size_t size : {huge / 4, huge + 1}) {
        SCOPED_TRACE(size);
        void* arrays = allocate_mapped(size);
        ASSERT_NE(arrays, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(arrays) % huge, 0u);
        mapping_flags mapping = flags_of_mapping(arrays);
        ASSERT_TRUE(mapping.found);
        EXPECT_NE(mapping.flags.find(" hg"), std::string::npos) << mapping.flags;
        std::free(arrays);
    }
    // A smaller size is left to small pages.
    void* small = allocate_mapped(huge / 4 - 4096);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(flags_of_mapping(small).flags.find(" hg"), std::string::npos);
    std::free(small);
}
}  // namespace
}  // namespace tonvert
