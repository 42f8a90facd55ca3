#include "core/byte_streams.h"

#include <cstring>

namespace tonvert {

namespace {

std::ptrdiff_t read_file(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto* file = static_cast<std::FILE*>(context);
    std::size_t got = std::fread(buffer, 1, capacity, file);
    if (got > 0) {
        return static_cast<std::ptrdiff_t>(got);
    }
    return std::ferror(file) ? -1 : 0;
}

bool write_file(void* context, const std::uint8_t* bytes, std::size_t count) {
    return std::fwrite(bytes, 1, count, static_cast<std::FILE*>(context)) == count;
}

std::ptrdiff_t read_memory(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& bytes = *static_cast<memory_bytes*>(context);
    std::size_t count = capacity < bytes.size ? capacity : bytes.size;
    if (count > 0) {
        std::memcpy(buffer, bytes.data, count);
    }
    bytes.data += count;
    bytes.size -= count;
    return static_cast<std::ptrdiff_t>(count);
}

}  // namespace

byte_source file_source(std::FILE* file) {
    return {file, read_file};
}

byte_sink file_sink(std::FILE* file) {
    return {file, write_file};
}

byte_source memory_source(memory_bytes& bytes) {
    return {&bytes, read_memory};
}

std::ptrdiff_t read_fully(byte_source source, std::uint8_t* buffer, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        std::ptrdiff_t got = source.read(source.context, buffer + filled, count - filled);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(filled);
}

}  // namespace tonvert
