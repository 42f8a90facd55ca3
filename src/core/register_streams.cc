#include "core/register_streams.h"

#include <cstdlib>
#include <utility>

namespace tonvert {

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
    streams.frame_count = frame_count;
    for (std::uint8_t*& array : streams.values) {
        array = static_cast<std::uint8_t*>(allocate(stream_length(streams)));
        if (array == nullptr) {
            release_register_streams(streams);
            return status::out_of_memory;
        }
    }
    return status::ok;
}

void release_register_streams(register_streams& streams) {
    for (std::uint8_t*& array : streams.values) {
        std::free(array);
        array = nullptr;
    }
    streams.frame_count = 0;
}

}  // namespace tonvert
