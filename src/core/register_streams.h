// The decoded tune, one array of values per register, and the one allocation that holds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "registers.h"
#include "status.h"

namespace tonvert {

// Tunes are decoded in whole blocks of this many frames.
inline constexpr std::size_t block_length = 128;

// The whole tune, one array per register: values[r][f] is register r in frame f. Each array has
// frame_count + block_length entries so that the last block, which is always decoded in full, fits
// even when frame_count is not a multiple of the block length. Entries from frame_count on are
// never written out.
struct register_streams {
    std::size_t frame_count = 0;
    std::uint8_t* values[register_count] = {};

    register_streams() = default;
    register_streams(const register_streams&) = delete;
    register_streams& operator=(const register_streams&) = delete;
    // Moving hands the arrays over and leaves the source with none and no frames.
    register_streams(register_streams&& other) noexcept;
    register_streams& operator=(register_streams&& other) noexcept;
    ~register_streams();
};

// The allocation used for the arrays; tests pass one that fails on purpose. Whatever it returns
// must be releasable with std::free.
using allocate_function = void* (*)(std::size_t size);

// Allocates the 14 arrays for a tune of frame_count frames, releasing whatever the streams held
// before. They lie back to back, R0's first, in one allocation of 14 * (frame_count + block_length)
// bytes: one call that can fail, and one block of memory for a caller's allocator to place. When
// that call fails, the streams are left empty and the result is status::out_of_memory.
status allocate_register_streams(register_streams& streams, std::size_t frame_count,
                                 allocate_function allocate);

void release_register_streams(register_streams& streams);

inline std::size_t stream_length(const register_streams& streams) {
    return streams.frame_count + block_length;
}

}  // namespace tonvert
