// The whole-tune MYM decoder, block by block into register_streams.
#include "mym/decode_mym.h"

#include "mym/block_decoder.h"
#include "mym/block_decoder_internal.h"

namespace tonvert {

status decode_mym(byte_source source, register_streams& streams, allocate_function allocate) {
    // Through a buffer eight times the stream's own, the source is called an eighth as often,
    // which matters for the largest tunes.
    std::uint8_t buffer[1024];
    return decode_mym(source, streams, allocate, buffer, sizeof buffer);
}

status decode_mym(byte_source source, register_streams& streams, allocate_function allocate,
                  std::uint8_t* buffer, std::size_t buffer_size) {
    block_decoder decoder;
    std::uint16_t frame_count = 0;
    if (status opened = open_block_decoder(decoder, source, buffer, buffer_size, frame_count);
        opened != status::ok) {
        return opened;
    }
    if (status result = allocate_register_streams(streams, frame_count, allocate);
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
        if (status result = decode_block(decoder, register_arrays{columns}, whole_block);
            result != status::ok) {
            return result;
        }
    }
    return status::ok;
}

}  // namespace tonvert
