#include "mym/decode_mym.h"

#include <cstring>

#include "mym/mym_stream.h"

namespace tonvert {

status decode_mym(byte_source source, register_streams& streams, allocate_function allocate) {
    // Through a buffer eight times the stream's own, the source is called an eighth as often,
    // which matters for the largest tunes; with the stream, the stack stays well under 4 KiB.
    mym_stream stream;
    std::uint8_t buffer[1024];
    if (status opened = open_mym_stream(stream, source, buffer, sizeof buffer);
        opened != status::ok) {
        return opened;
    }
    if (status result = allocate_register_streams(streams, mym_frame_count(stream), allocate);
        result != status::ok) {
        return result;
    }
    // Block by block, each copied into its place in the arrays, which have room for the whole
    // of the last block.
    for (std::size_t block_start = 0; block_start < streams.frame_count;
         block_start += block_length) {
        if (status result = decode_mym_block(stream); result != status::ok) {
            return result;
        }
        for (unsigned r = 0; r < register_count; ++r) {
            std::memcpy(streams.values[r] + block_start, stream.block[r], block_length);
        }
    }
    return status::ok;
}

}  // namespace tonvert
