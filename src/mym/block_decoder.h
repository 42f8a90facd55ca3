// The state of the block decoder that decode_mym and mym_stream share, each of which keeps the
// frames of the block before in a layout of its own.
#pragma once

#include <cstdint>

#include "../core/registers.h"
#include "../core/status.h"
#include "bit_reader_state.h"

namespace tonvert {

// What the block decoder keeps from one block to the next, but for the frames: where it is in the
// tune's bits and what the codes of the blocks so far leave for the next ones.
struct block_decoder {
    bit_reader reader;
    // Each register's value most recently placed by a new value or a copy; 0 at the start.
    std::uint8_t last_value[register_count];
    std::uint16_t blocks_decoded;
    status result;  // status::ok, or the failure that ended decoding, opening included
    // Where the block under way stands, for a decoder that decodes a block a share at a time: the
    // register whose section is next or under way, and that section's next frame, 0 until its
    // first bit is read.
    std::uint8_t section;
    std::uint8_t frame;
};

}  // namespace tonvert
