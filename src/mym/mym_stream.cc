#include "mym/mym_stream.h"

#include <cstring>

#include "mym/bit_reader.h"
#include "mym/block_decoder_internal.h"

namespace tonvert {

status open_mym_stream(mym_stream& stream, byte_source source) {
    return open_mym_stream(stream, source, stream.buffer, sizeof stream.buffer);
}

status open_mym_stream(mym_stream& stream, byte_source source, std::uint8_t* buffer,
                       std::size_t buffer_size) {
    stream.next_frame = 0;
    return open_block_decoder(stream.decoder, source, buffer, buffer_size, stream.frame_count);
}

status open_mym_stream(mym_stream& stream, const std::uint8_t* data, std::size_t size) {
    stream.next_frame = 0;
    return open_block_decoder(stream.decoder, data, size, stream.buffer, sizeof stream.buffer,
                              stream.frame_count);
}

std::size_t mym_frame_count(const mym_stream& stream) {
    return stream.frame_count;
}

bool mym_truncated(const mym_stream& stream) {
    return read_past_end(stream.decoder.reader);
}

status decode_mym_block(mym_stream& stream) {
    std::uint8_t* columns[register_count];
    for (unsigned r = 0; r < register_count; ++r) {
        columns[r] = stream.block + r;
    }
    return decode_block<register_count>(stream.decoder, columns);
}

bool next_mym_frame_of_new_block(mym_stream& stream, std::uint8_t* registers) {
    if (stream.next_frame == stream.frame_count || decode_mym_block(stream) != status::ok) {
        return false;
    }
    std::memcpy(registers, stream.block, register_count);  // the block's first frame
    ++stream.next_frame;
    return true;
}

}  // namespace tonvert
