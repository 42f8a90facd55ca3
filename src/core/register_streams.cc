#include "core/register_streams.h"

#include <cstdlib>

namespace tonvert {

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
