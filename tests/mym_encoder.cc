/*
 * Builds a MYM bit stream code by code, highest bit first, and joins it to the frame count as a
 * whole file. The encoder carries the state between calls: put_changed opens a section and moves
 * on to its register, whose width put_new_value then uses, so a section must be opened before its
 * codes. encode_mym drives these writers block by block and, within a block, register by register.
 */
#include "mym_encoder.h"

#include "core/register_streams.h"

namespace tonvert {

void put_bits(mym_encoder& encoder, unsigned value, unsigned count) {
    while (count > 0) {
        --count;
        // A fresh encoder starts at 8, as if its last byte were full, so the first bit already
        // appends a byte.
        if (encoder.bits_in_last_byte == 8) {
            encoder.bytes.push_back(0);
            encoder.bits_in_last_byte = 0;
        }
        if ((value >> count) & 1) {
            encoder.bytes.back() |= static_cast<std::uint8_t>(0x80 >> encoder.bits_in_last_byte);
        }
        ++encoder.bits_in_last_byte;
    }
}

void put_unchanged(mym_encoder& encoder) {
    // A fresh encoder stands at the last register, so its first section wraps round to R0.
    encoder.section_register = (encoder.section_register + 1) % register_count;
    put_bits(encoder, 0, 1);
}

void put_changed(mym_encoder& encoder) {
    encoder.section_register = (encoder.section_register + 1) % register_count;
    put_bits(encoder, 1, 1);
}

void put_repeat(mym_encoder& encoder) {
    put_bits(encoder, 0, 1);
}

void put_new_value(mym_encoder& encoder, unsigned value) {
    put_bits(encoder, 0b11, 2);
    put_bits(encoder, value, register_widths[encoder.section_register]);
}

void put_copy(mym_encoder& encoder, unsigned offset, unsigned more) {
    put_bits(encoder, 0b10, 2);
    put_bits(encoder, offset, 7);
    put_bits(encoder, more, 7);
}

std::vector<std::uint8_t> mym_file(std::size_t frame_count, const mym_encoder& encoder) {
    std::vector<std::uint8_t> file(2 + encoder.bytes.size());
    file[0] = static_cast<std::uint8_t>(frame_count & 0xFF);
    file[1] = static_cast<std::uint8_t>(frame_count >> 8);
    std::copy(encoder.bytes.begin(), encoder.bytes.end(), file.begin() + 2);
    return file;
}

std::vector<std::uint8_t> encode_mym(const tune_values& tune) {
    std::size_t frame_count = tune.empty() ? 0 : tune[0].size();
    mym_encoder encoder;
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        std::size_t block_end = std::min(block_start + block_length, frame_count);
        for (unsigned r = 0; r < register_count; ++r) {
            const std::vector<std::uint8_t>& values = tune[r];
            std::uint8_t last = block_start == 0 ? 0 : values[block_start - 1];
            bool same_as_before = true;
            for (std::size_t f = block_start; f < block_end; ++f) {
                same_as_before = same_as_before && values[f] == last;
            }
            if (same_as_before) {
                put_unchanged(encoder);
                continue;
            }
            put_changed(encoder);
            std::size_t f = block_start;
            // Runs over the whole block even when the tune ends inside it: with 130 frames, the
            // second block has 2 real frames, and positions 130 to 255 go out as repeats.
            while (f < block_start + block_length) {
                // The longest run, up to 128 frames, that equals the previous block's frames.
                std::size_t run = 0;
                while (block_start > 0 && run < block_length && f + run < block_end &&
                       values[f + run] == values[f + run - block_length]) {
                    ++run;
                }
                // A copy takes 16 bits and a new 8-bit value 10, so a run of one is not copied.
                // Offset 0 means 128 frames back; the length is sent less one, so that 128 fits 7
                // bits as 127.
                if (run >= 2) {
                    put_copy(encoder, 0, static_cast<unsigned>(run - 1));
                    // A repeat that follows the copy refers to the copy's last frame.
                    last = values[f + run - 1];
                    f += run;
                } else if (f >= block_end || values[f] == last) {
                    put_repeat(encoder);
                    ++f;
                } else {
                    last = values[f];
                    put_new_value(encoder, last);
                    ++f;
                }
            }
        }
    }
    return mym_file(frame_count, encoder);
}

}  // namespace tonvert

namespace tonvert {

// Writes nothing once a block is complete, nor on a fresh encoder: both stand at the last
// register.
void put_unchanged_to_block_end(mym_encoder& encoder) {
    while (encoder.section_register != register_count - 1) {
        put_unchanged(encoder);
    }
}

}  // namespace tonvert
