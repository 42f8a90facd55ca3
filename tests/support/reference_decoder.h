// The tests' own MYM decoder, written for plainness rather than speed, to check decode_mym by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/status.h"
#include "mym_encoder.h"

namespace tonvert {

// The MYM rules applied one code at a time, as plainly as they can be written: the oracle that
// decode_mym is compared with on inputs of every kind. Bits are taken from a word that is topped
// up a byte at a time, which keeps it cheap enough to run beside the decoder in the fuzzer.
//
// `stream` is the bit stream after the header, `size` bytes of it. A source that reports a read
// error once `good` of them are given is modelled by `good` < `size`: the bytes from there on read
// as 1 bits, as they do after a plain end, and if any bit the rules read came from one of them the
// outcome is status::source_read_failed. `values` gets register_count arrays of frame_count +
// block_length entries, back to back, R0's first; its entries from frame_count on are unspecified.
// Returns status::ok, status::source_corrupt or status::source_read_failed, and on a failure puts
// the number of the block that failed, counted from 0, in `failing_block` unless it is null: the
// block with the corrupt copy, or the first whose bits reach past the read error. Unless it is
// null, `bits_read` gets, for each block the rules went into, how many bits they had read by its
// end, or by the corrupt copy. Linear in the frames; `values` and `bits_read` are the only
// allocations.
status reference_decode(std::size_t frame_count, const std::uint8_t* stream, std::size_t size,
                        std::size_t good, std::vector<std::uint8_t>& values,
                        std::size_t* failing_block = nullptr,
                        std::vector<std::uint64_t>* bits_read = nullptr);

// The same for a whole file held in memory, header and all, with no read error: `frames` gets
// frame_count values per register when the result is status::ok.
status reference_decode(const std::vector<std::uint8_t>& file, tune_values& frames);

}  // namespace tonvert
