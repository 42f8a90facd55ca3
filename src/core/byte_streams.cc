// Byte sources over memory, and reading a source until a count of bytes is in.
#include "core/byte_streams.h"

#include <cstring>

namespace tonvert {

namespace {

std::ptrdiff_t read_memory(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& bytes = *static_cast<memory_bytes*>(context);
    std::size_t count = capacity < bytes.size ? capacity : bytes.size;
    // Empty memory may have a null pointer, which memcpy must not be given even for zero bytes.
    if (count > 0) {
        std::memcpy(buffer, bytes.data, count);
    }
    bytes.data += count;
    bytes.size -= count;
    return static_cast<std::ptrdiff_t>(count);
}

}  // namespace

// The source keeps a pointer to `bytes`, which must outlive it.
byte_source memory_source(memory_bytes& bytes) {
    return {&bytes, read_memory};
}

std::ptrdiff_t read_fully(byte_source source, std::uint8_t* buffer, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        // A read may give less than asked: with a count of 10, after 6 bytes the next asks for 4
        // at buffer + 6.
        std::ptrdiff_t got = source.read(source.context, buffer + filled, count - filled);
        if (got < 0) {
            return -1;
        }
        // An early end is no error: the result just falls short of `count`.
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(filled);
}

}  // namespace tonvert
