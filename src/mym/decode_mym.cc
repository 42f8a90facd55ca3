#include "mym/decode_mym.h"

#include "mym/block_decoder_internal.h"
#include "mym/mym_stream.h"

namespace tonvert {

status decode_mym(byte_source source, register_streams& streams, allocate_function allocate) {
    // Through a buffer eight times the stream's own, the source is called an eighth as often,
    // which matters for the largest tunes; with the stream, the stack stays well under 4 KiB.
    std::uint8_t buffer[1024];
    return decode_mym(source, streams, allocate, buffer, sizeof buffer);
}

status decode_mym(byte_source source, register_streams& streams, allocate_function allocate,
                  std::uint8_t* buffer, std::size_t buffer_size) {
    mym_stream stream;
    if (status opened = open_mym_stream(stream, source, buffer, buffer_size);
        opened != status::ok) {
        return opened;
    }
    if (status result = allocate_register_streams(streams, mym_frame_count(stream), allocate);
        result != status::ok) {
        return result;
    }
    // Block by block, each register's section straight into its array, which has room for the
    // whole of the last block.
    for (std::size_t block_start = 0; block_start < streams.frame_count;
         block_start += block_length) {
        std::uint8_t* columns[register_count];
        for (unsigned r = 0; r < register_count; ++r) {
            columns[r] = streams.values[r] + block_start;
        }
        if (status result = decode_block<1>(stream, columns); result != status::ok) {
            return result;
        }
    }
    return status::ok;
}

}  // namespace tonvert
