// The tests' own MYM decoder, written for plainness rather than speed, to check decode_mym by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
// end, or by the corrupt copy. Every register's last value starts as `starting_value`, the value
// that the format leaves to the decoder. Linear in the frames; `values` and `bits_read` are the
// only allocations.
status reference_decode(std::size_t frame_count, const std::uint8_t* stream, std::size_t size,
                        std::size_t good, std::vector<std::uint8_t>& values,
                        std::size_t* failing_block = nullptr,
                        std::vector<std::uint64_t>* bits_read = nullptr,
                        std::uint8_t starting_value = 0);

// The same for a whole file held in memory, header and all, with no read error: `frames` gets
// frame_count values per register when the result is status::ok.
status reference_decode(const std::vector<std::uint8_t>& file, tune_values& frames,
                        std::uint8_t starting_value = 0);

// What keeps a MYM file's frames the same under every decoder, whatever value it starts the
// registers' last values from: every section of block 0 is changed and opens with a new value, no
// copy reaches before frame 0, and no copy in the last block runs past its end. Returns the first
// of these rules that `file` breaks, with where, or an empty string when it keeps them all (a file
// shorter than its codes breaks the first of them). Puts the number of bits of the stream's codes
// in `bits` unless it is null.
std::string broken_portable_rule(const std::vector<std::uint8_t>& file,
                                 std::uint64_t* bits = nullptr);

}  // namespace tonvert
