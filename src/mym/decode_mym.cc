#include "mym/decode_mym.h"

#include <array>
#include <cstring>

#include "mym/bit_reader.h"

namespace tonvert {

namespace {

constexpr unsigned copy_field_width = 7;

// Decodes one register's section of the block that starts at `block_start` into `array`, whose
// length is `length`. Returns false when a copy reaches back before frame 0.
bool decode_section(bit_reader& reader, std::uint8_t* array, std::size_t length,
                    std::size_t block_start, unsigned width, std::uint8_t& last_value) {
    if (read_bit(reader) == 0) {
        std::memset(array + block_start, last_value, block_length);
        return true;
    }
    std::size_t j = 0;
    while (j < block_length) {
        std::size_t to = block_start + j;
        if (read_bit(reader) == 0) {
            array[to] = last_value;
            ++j;
        } else if (read_bit(reader) == 1) {
            last_value = static_cast<std::uint8_t>(read_bits(reader, width));
            array[to] = last_value;
            ++j;
        } else {
            std::size_t offset = read_bits(reader, copy_field_width);
            std::size_t run = read_bits(reader, copy_field_width) + std::size_t{1};
            if (to + offset < block_length) {
                return false;
            }
            std::size_t from = to + offset - block_length;
            // Only the last block can run past the array; what it cuts lies beyond the tune's end.
            std::size_t kept = run < length - to ? run : length - to;
            // Byte by byte from the front: a copy from fewer frames back than its run repeats them.
            for (std::size_t k = 0; k < kept; ++k) {
                array[to + k] = array[from + k];
            }
            last_value = array[to + kept - 1];
            j += run;
        }
    }
    return true;
}

}  // namespace

status decode_mym(byte_source source, register_streams& streams, allocate_function allocate) {
    std::uint8_t header[2];
    if (read_fully(source, header, sizeof header) != static_cast<std::ptrdiff_t>(sizeof header)) {
        return status::source_read_failed;
    }
    std::size_t frame_count = header[0] + std::size_t{256} * header[1];
    if (status result = allocate_register_streams(streams, frame_count, allocate);
        result != status::ok) {
        return result;
    }

    bit_reader reader;
    start_bit_reader(reader, source);
    std::array<std::uint8_t, register_count> last_value{};
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        for (unsigned r = 0; r < register_count; ++r) {
            if (!decode_section(reader, streams.values[r], stream_length(streams), block_start,
                                register_widths[r], last_value[r])) {
                return status::source_corrupt;
            }
        }
    }
    return reader.failed ? status::source_read_failed : status::ok;
}

}  // namespace tonvert
