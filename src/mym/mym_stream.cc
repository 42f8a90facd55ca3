#include "mym/mym_stream.h"

#include <cstring>

#include "mym/bit_reader.h"
#include "mym/block_decoder_internal.h"

namespace tonvert {

namespace {

// Sets the stream at the start of the tune whose 2 header bytes are at `header`, or, with `header`
// null, makes it a stream whose opening failed. Returns whether the tune's bits are to be read.
bool start_stream(mym_stream& stream, const std::uint8_t* header) {
    stream.result = header != nullptr ? status::ok : status::source_read_failed;
    stream.frame_count =
        header != nullptr ? static_cast<std::uint16_t>(header[0] | header[1] << 8) : 0;
    stream.blocks_decoded = 0;
    stream.next_frame = 0;
    std::memset(stream.last_value, 0, sizeof stream.last_value);
    return header != nullptr;
}

}  // namespace

status open_mym_stream(mym_stream& stream, byte_source source) {
    return open_mym_stream(stream, source, stream.buffer, sizeof stream.buffer);
}

status open_mym_stream(mym_stream& stream, byte_source source, std::uint8_t* buffer,
                       std::size_t buffer_size) {
    std::uint8_t header[2];
    bool whole = read_fully(source, header, sizeof header) == std::ptrdiff_t{sizeof header};
    if (start_stream(stream, whole ? header : nullptr)) {
        start_bit_reader(stream.reader, source, buffer, buffer_size);
    }
    return stream.result;
}

status open_mym_stream(mym_stream& stream, const std::uint8_t* data, std::size_t size) {
    if (start_stream(stream, size >= 2 ? data : nullptr)) {
        start_bit_reader(stream.reader, data + 2, size - 2, stream.buffer, sizeof stream.buffer);
    }
    return stream.result;
}

std::size_t mym_frame_count(const mym_stream& stream) {
    return stream.frame_count;
}

status decode_mym_block(mym_stream& stream) {
    std::uint8_t* columns[register_count];
    for (unsigned r = 0; r < register_count; ++r) {
        columns[r] = stream.block + r;
    }
    return decode_block<register_count>(stream, columns);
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
