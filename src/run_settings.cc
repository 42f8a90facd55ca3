#include "run_settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <tonvert/tonvert.hpp>

namespace tonvert {

status parse_run_settings(int argument_count, const char* const* arguments,
                          run_settings& settings) {
    if (argument_count != 2 && argument_count != 4) {
        return status::usage;
    }
    settings.source_path = arguments[0];
    settings.destination_path = arguments[1];
    settings.rescaling = argument_count == 4;
    if (settings.rescaling) {
        // strtod is what atof is defined by; unlike the Windows C runtime's atof, it reads
        // hexadecimal numbers there too.
        settings.freq_from = std::strtod(arguments[2], nullptr);
        settings.freq_to = std::strtod(arguments[3], nullptr);
    }
    return status::ok;
}

void* allocate_mapped(std::size_t size) {
    void* array = std::malloc(size);
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // madvise takes whole pages: those from the first that starts inside the array on.
    std::size_t before_first_page = (page - reinterpret_cast<std::uintptr_t>(array) % page) % page;
    std::size_t whole_pages = size > before_first_page ? (size - before_first_page) / page : 0;
    if (array != nullptr && whole_pages > 0) {
        (void)madvise(static_cast<char*>(array) + before_first_page, whole_pages * page,
                      MADV_POPULATE_WRITE);
    }
#endif
    return array;
}

status convert(const run_settings& settings) {
    register_streams streams;
    std::FILE* source = std::fopen(settings.source_path, "rb");
    if (source == nullptr) {
        return status::source_open_failed;
    }
    // The decoder reads a little at a time, so stdio reads the source in 64 KiB pieces for it. The
    // destination is written in 64 KiB pieces through the writer's own buffer; stdio's buffer would
    // only split each piece into two system calls.
    (void)std::setvbuf(source, nullptr, _IOFBF, std::size_t{64} * 1024);
    status decoded = decode_mym(file_source(source), streams, allocate_mapped);
    (void)std::fclose(source);  // it was only read, so a failed close loses nothing
    if (decoded != status::ok) {
        return decoded;
    }

    std::FILE* destination = std::fopen(settings.destination_path, "wb");
    if (destination == nullptr) {
        return status::destination_open_failed;
    }
    (void)std::setvbuf(destination, nullptr, _IONBF, 0);
    frame_adjustment adjustment;
    double rescale_ratio = 0;
    if (settings.rescaling) {
        rescale_ratio = settings.freq_to / settings.freq_from;
        adjustment = rescale_adjustment(rescale_ratio);
    }
    status written = write_psg(file_sink(destination), streams, adjustment);
    bool closed = std::fclose(destination) == 0;
    if (written != status::ok || !closed) {
        return status::destination_write_failed;
    }
    return status::ok;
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
