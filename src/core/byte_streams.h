// The byte sources and sinks that the decoder reads from and the writer writes to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tonvert {

// Where the decoder's bytes come from. read fills up to `capacity` bytes of `buffer` and returns
// how many it filled: 0 at the end of the input, -1 on a read error.
struct byte_source {
    void* context;
    std::ptrdiff_t (*read)(void* context, std::uint8_t* buffer, std::size_t capacity);
};

// Where the writer's bytes go. write returns false when not all `count` bytes could be written.
struct byte_sink {
    void* context;
    bool (*write)(void* context, const std::uint8_t* bytes, std::size_t count);
};

// Bytes held in memory, read from the front; a memory source consumes them.
struct memory_bytes {
    const std::uint8_t* data;
    std::size_t size;
};

byte_source memory_source(memory_bytes& bytes);

// Reads until `count` bytes are in `buffer` or the source ends. Returns how many were read, or -1
// on a read error.
std::ptrdiff_t read_fully(byte_source source, std::uint8_t* buffer, std::size_t count);

}  // namespace tonvert
