/*
 * Decodes a whole MYM file held in memory into plain register values, bit by bit. Two small
 * readers share one position in the file, so codes must be read strictly in stream order: blocks,
 * then registers, then the codes of a section. last_value carries each register's latest value
 * across blocks, for repeats and unchanged sections.
 */
#include "reference_decoder.h"

#include "core/register_streams.h"

namespace tonvert {

status reference_decode(const std::vector<std::uint8_t>& file, tune_values& frames) {
    if (file.size() < 2) {
        return status::source_read_failed;
    }
    std::size_t frame_count = file[0] + 256u * file[1];
    // One block of slack lets the last block be decoded whole: 130 frames give 258 places, and the
    // second block ends at 256. The surplus is cut off at the end.
    std::size_t length = frame_count + block_length;
    tune_values values(register_count, std::vector<std::uint8_t>(length));

    std::size_t next_byte = 2;
    // Standing at the last bit makes the first read_bit load a byte.
    unsigned bit_position = 7;
    std::uint8_t current_byte = 0;
    auto read_bit = [&] {
        if (++bit_position == 8) {
            // Past the end of the file the stream goes on as 1 bits, so a file cut short is not
            // refused for its length.
            current_byte = next_byte < file.size() ? file[next_byte] : 0xFF;
            ++next_byte;
            bit_position = 0;
        }
        return (current_byte >> (7 - bit_position)) & 1u;
    };
    auto read_bits = [&](unsigned count) {
        unsigned value = 0;
        while (count-- > 0) value = 2 * value + read_bit();
        return value;
    };

    std::uint8_t last_value[register_count] = {};
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        for (unsigned r = 0; r < register_count; ++r) {
            std::vector<std::uint8_t>& array = values[r];
            if (read_bit() == 0) {
                for (std::size_t k = 0; k < block_length; ++k)
                    array[block_start + k] = last_value[r];
                continue;
            }
            std::size_t j = 0;
            while (j < block_length) {
                if (read_bit() == 0) {
                    array[block_start + j++] = last_value[r];
                } else if (read_bit() == 1) {
                    last_value[r] = static_cast<std::uint8_t>(read_bits(register_widths[r]));
                    array[block_start + j++] = last_value[r];
                } else {
                    std::size_t offset = read_bits(7);
                    std::size_t run = read_bits(7) + 1u;
                    // Tested before the subtraction below, which would wrap below zero. In the
                    // first block, offset 127 is refused at j = 0 but reaches frame 0 at j = 1.
                    if (block_start + j + offset < block_length) {
                        return status::source_corrupt;
                    }
                    std::size_t from = block_start + j + offset - block_length;
                    // Goes upwards one frame at a time because a copy may read what it has just
                    // written: offset 127 starts one frame back and so spreads that value. A run
                    // may also pass the block's end, where the next block overwrites it; the
                    // length test keeps it inside the array.
                    for (std::size_t k = 0; k < run && block_start + j + k < length; ++k) {
                        last_value[r] = array[from + k];
                        array[block_start + j + k] = last_value[r];
                    }
                    j += run;
                }
            }
        }
    }
    for (std::vector<std::uint8_t>& array : values) array.resize(frame_count);
    frames = std::move(values);
    return status::ok;
}

}  // namespace tonvert
