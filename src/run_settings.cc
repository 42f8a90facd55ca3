#include "run_settings.h"

#include <cstdint>
#include <cstdlib>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <tonvert/tonvert.hpp>

namespace tonvert {

namespace {

// The number at the start of `text`, read as atof reads it. That is strtod's reading, which,
// unlike the Windows C runtime's atof, takes hexadecimal numbers there too.
double read_number(const char* text) {
    return std::strtod(text, nullptr);
}

#if defined(_WIN32)
// A number is ASCII: the text up to its first other character is read as the same text in bytes.
double read_number(const wchar_t* text) {
    static char bytes[max_path_length];
    std::size_t length = 0;
    while (length < sizeof bytes - 1 && text[length] > 0 && text[length] < 0x80) {
        bytes[length] = static_cast<char>(text[length]);
        ++length;
    }
    bytes[length] = '\0';
    return read_number(bytes);
}
#endif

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

status parse_run_settings(int argument_count, const path_char* const* arguments,
                          run_settings& settings) {
    if (argument_count != 2 && argument_count != 4) {
        return status::usage;
    }
    settings.source_path = arguments[0];
    settings.destination_path = arguments[1];
    settings.rescaling = argument_count == 4;
    if (settings.rescaling) {
        settings.freq_from = read_number(arguments[2]);
        settings.freq_to = read_number(arguments[3]);
    }
    return status::ok;
}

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

status convert(const run_settings& settings) {
    source_file source;
    static destination_file destination;
    // The decoder reads through this buffer, a whole file buffer's worth beside the up to 7 bytes
    // it keeps from its last load; then the writer gathers whole file buffers in it, which the
    // destination writes without a copy. The source is closed before the destination is opened, so
    // one buffer serves both, and its pages are mapped only once.
    static std::uint8_t buffer[file_buffer_size + psg_gather_overflow];
    static_assert(psg_gather_overflow >= 8);
    register_streams streams;
    if (open_source(settings.source_path, source) != status::ok) {
        return status::source_open_failed;
    }
    status decoded =
        decode_mym(read_from(source), streams, allocate_mapped, buffer, file_buffer_size + 8);
    close_source(source);
    if (decoded != status::ok) {
        return decoded;
    }

    if (open_destination(settings.destination_path, destination) != status::ok) {
        return status::destination_open_failed;
    }
    frame_adjustment adjustment;
    if (settings.rescaling) {
        adjustment = rescale_adjustment(settings.freq_to / settings.freq_from);
    }
    status written = write_psg(write_to(destination), streams, adjustment, buffer, sizeof buffer);
    status closed = close_destination(destination, written == status::ok);
    return written == status::ok ? closed : written;
}

const char* status_message(status result) {
    switch (result) {
    case status::ok: return nullptr;
    case status::usage: return "Usage: tonvert source.mym destination.psg [freq_from freq_to]";
    case status::source_open_failed: return "File open error.";
    case status::source_read_failed: return "File read error.";
    case status::source_corrupt: return "Corrupt source file.";
    case status::out_of_memory: return "Out of memory.";
    case status::destination_open_failed: return "Cannot open destination file.";
    case status::destination_write_failed: return "Cannot write destination file.";
    }
    return nullptr;
}

}  // namespace tonvert
