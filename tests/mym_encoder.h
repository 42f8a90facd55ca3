#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/registers.h"

namespace tonvert {

// Writes MYM bit streams code by code, so that test fixtures are spelled as what they mean:
// put_changed(e); put_new_value(e, 0x5A); put_repeat(e); put_copy(e, 127, 125);
// Sections come in register order, R0 first, 14 to a block; a value is written as wide as the
// register of the section it is in.
struct mym_encoder {
    std::vector<std::uint8_t> bytes;
    unsigned bits_in_last_byte = 8;
    unsigned section_register = register_count - 1;
};

void put_bits(mym_encoder& encoder, unsigned value, unsigned count);
void put_unchanged(mym_encoder& encoder);
void put_changed(mym_encoder& encoder);
void put_repeat(mym_encoder& encoder);
void put_new_value(mym_encoder& encoder, unsigned value);
void put_copy(mym_encoder& encoder, unsigned offset, unsigned more);

// The whole file: the frame count, low byte first, then the bit stream, its last byte padded with
// 0 bits.
std::vector<std::uint8_t> mym_file(std::size_t frame_count, const mym_encoder& encoder);

// A tune as plain values: tune[r][f] is register r in frame f; all 14 have the same length.
using tune_values = std::vector<std::vector<std::uint8_t>>;

// Encodes a tune compactly: unchanged sections, copies of the previous block, repeats and new
// values. The last block is filled up with repeats.
std::vector<std::uint8_t> encode_mym(const tune_values& tune);

}  // namespace tonvert

namespace tonvert {

// Puts unchanged sections for the registers left in the current block.
void put_unchanged_to_block_end(mym_encoder& encoder);

}  // namespace tonvert
