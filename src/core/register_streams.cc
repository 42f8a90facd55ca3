// Allocating, moving and releasing a tune's register streams.
#include "core/register_streams.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace tonvert {

// The member initializers have already made this object empty, so the assignment's release frees
// only a null pointer.
register_streams::register_streams(register_streams&& other) noexcept {
    *this = std::move(other);
}

register_streams& register_streams::operator=(register_streams&& other) noexcept {
    if (this != &other) {
        release_register_streams(*this);
        frame_count = std::exchange(other.frame_count, 0);
        for (unsigned r = 0; r < register_count; ++r) {
            values[r] = std::exchange(other.values[r], nullptr);
        }
    }
    return *this;
}

register_streams::~register_streams() {
    release_register_streams(*this);
}

status allocate_register_streams(register_streams& streams, std::size_t frame_count,
                                 allocate_function allocate) {
    release_register_streams(streams);
    // Dividing SIZE_MAX keeps the check itself from overflowing, as multiplying first could.
    if (frame_count > SIZE_MAX / register_count - block_length) {
        return status::out_of_memory;  // the arrays' size would not fit in a size_t
    }
    const std::size_t length = frame_count + block_length;
    auto* arrays = static_cast<std::uint8_t*>(allocate(length * register_count));
    if (arrays == nullptr) {
        return status::out_of_memory;
    }
    streams.frame_count = frame_count;
    for (unsigned r = 0; r < register_count; ++r) {
        // For 300 frames length is 428, so R2's array starts at byte 856 of 5992.
        streams.values[r] = arrays + r * length;
    }
    return status::ok;
}

void release_register_streams(register_streams& streams) {
    // R0's array is the start of the one allocation that holds them all.
    std::free(streams.values[0]);
    // Cleared pointers make a second release harmless, such as the destructor's after an explicit
    // one.
    for (std::uint8_t*& array : streams.values) {
        array = nullptr;
    }
    streams.frame_count = 0;
}

}  // namespace tonvert
