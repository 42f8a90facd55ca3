// The file layer that every system shares: the buffering, and opening and closing the destination.
#include "platform/file_io.h"

#include <cstring>

#include "platform/file_io_system.h"

namespace tonvert {

namespace {

// Writes what is buffered; false, as every later write, once the system refuses a write.
bool flush_destination(destination_file& file) {
    file.failed = file.failed || !write_all(file.handle, file.buffer, file.used);
    file.used = 0;
    return !file.failed;
}

std::ptrdiff_t read_source(void* context, std::uint8_t* buffer, std::size_t capacity) {
    return read_some(static_cast<source_file*>(context)->handle, buffer, capacity);
}

bool write_destination(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto& file = *static_cast<destination_file*>(context);
    if (file.failed) return false;
    // Into an empty buffer, a piece of half its size or more goes out directly, whole, not through
    // a copy: it makes a large write as it is, and the writer's last piece often is one.
    if (file.used == 0 && count >= sizeof file.buffer / 2) {
        file.failed = !write_all(file.handle, bytes, count);
        return !file.failed;
    }
    std::size_t room = sizeof file.buffer - file.used;
    if (count <= room) {
        std::memcpy(file.buffer + file.used, bytes, count);
        file.used += count;
        return true;
    }
    std::memcpy(file.buffer + file.used, bytes, room);
    file.used += room;
    if (!flush_destination(file)) return false;
    bytes += room;
    count -= room;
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

void close_source(source_file& file) {
    (void)close_handle(file.handle);
    file.handle = -1;
}

bool open_destination(const path_char* path, destination_file& file) {
    file.replacing = false;
    file.failed = false;
    file.used = 0;
    file.handle = open_for_writing(path, file);
    return file.handle != -1;
}

bool close_destination(destination_file& file, bool complete) {
    bool written = complete && flush_destination(file);
    written = close_handle(file.handle) && written;
    file.handle = -1;
    if (file.replacing) {
        written = put_in_place(file, written);
        file.replacing = false;
    }
    return written;
}

}  // namespace tonvert
