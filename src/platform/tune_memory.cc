// Memory for the register streams with its pages mapped up front, and huge pages where they pay.
#include "platform/tune_memory.h"

#include <cstdint>
#include <cstdlib>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tonvert {

namespace {

#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
// Arrays of at least this share of a huge page are given huge pages: by then one huge page is
// quicker to map than their small pages are.
constexpr std::size_t huge_page_share = 4;
// No system has huge pages of fewer small pages than this (s390x's hold 256, x86-64's 512), so
// smaller arrays need not ask how large they are.
constexpr std::size_t fewest_pages_in_huge_page = 256;

// The size of the transparent huge pages that Linux maps anonymous memory with, or 0 where it says
// none.
std::size_t huge_page_size() {
    int file = open("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    char text[24];
    ssize_t length = read(file, text, sizeof text);
    (void)close(file);
    std::size_t size = 0;
    for (ssize_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (size > SIZE_MAX / 10 - 9) return 0;
        size = size * 10 + static_cast<std::size_t>(text[i] - '0');
    }
    return size;
}
#endif

}  // namespace

void* allocate_mapped(std::size_t size) {
    void* arrays = nullptr;
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t huge =
        size >= fewest_pages_in_huge_page / huge_page_share * page ? huge_page_size() : 0;
    if (huge != 0 && size >= huge / huge_page_share && size <= SIZE_MAX - huge) {
        std::size_t whole_huge_pages = (size + huge - 1) / huge * huge;
        arrays = std::aligned_alloc(huge, whole_huge_pages);
        if (arrays != nullptr) {
            (void)madvise(arrays, whole_huge_pages, MADV_HUGEPAGE);
        }
    }
    if (arrays == nullptr) {
        arrays = std::malloc(size);
    }
    // madvise takes whole pages: those from the first that starts inside the arrays on.
    std::size_t before_first_page = (page - reinterpret_cast<std::uintptr_t>(arrays) % page) % page;
    std::size_t whole_pages = size > before_first_page ? (size - before_first_page) / page : 0;
    if (arrays != nullptr && whole_pages > 0) {
        (void)madvise(static_cast<char*>(arrays) + before_first_page, whole_pages * page,
                      MADV_POPULATE_WRITE);
    }
#else
    arrays = std::malloc(size);
#endif
    return arrays;
}

}  // namespace tonvert
