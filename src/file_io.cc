#include "file_io.h"

#include <cstring>

#include "file_io_system.h"

namespace tonvert {

namespace {

std::ptrdiff_t read_source(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& file = *static_cast<source_file*>(context);
    if (file.next == file.end) {
        // A read as large as the buffer goes straight to the reader's memory.
        if (capacity >= sizeof file.buffer) return read_some(file.handle, buffer, capacity);
        std::ptrdiff_t got = read_some(file.handle, file.buffer, sizeof file.buffer);
        if (got <= 0) return got;
        file.next = 0;
        file.end = static_cast<std::size_t>(got);
    }
    std::size_t count = file.end - file.next < capacity ? file.end - file.next : capacity;
    std::memcpy(buffer, file.buffer + file.next, count);
    file.next += count;
    return static_cast<std::ptrdiff_t>(count);
}

bool write_destination(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto& file = *static_cast<destination_file*>(context);
    if (file.failed) return false;
    std::size_t room = sizeof file.buffer - file.used;
    // Into an empty buffer, what would fill it whole goes out directly, not through a copy.
    bool direct_only = file.used == 0 && count >= sizeof file.buffer;
    if (count <= room && !direct_only) {
        std::memcpy(file.buffer + file.used, bytes, count);
        file.used += count;
        return true;
    }
    if (!direct_only) {
        std::memcpy(file.buffer + file.used, bytes, room);
        file.used += room;
        if (!flush_destination(file)) return false;
        bytes += room;
        count -= room;
    }
    // What fills whole buffers goes out directly; the rest waits in the buffer.
    std::size_t direct = count - count % sizeof file.buffer;
    file.failed = !write_all(file.handle, bytes, direct);
    std::memcpy(file.buffer, bytes + direct, count - direct);
    file.used = count - direct;
    return !file.failed;
}

}  // namespace

byte_source read_from(source_file& file) {
    return {&file, read_source};
}

byte_sink write_to(destination_file& file) {
    return {&file, write_destination};
}

bool flush_destination(destination_file& file) {
    file.failed = file.failed || !write_all(file.handle, file.buffer, file.used);
    file.used = 0;
    return !file.failed;
}

}  // namespace tonvert
