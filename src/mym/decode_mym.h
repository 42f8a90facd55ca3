// The whole-tune MYM decoder: a tune read once into register_streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../core/byte_streams.h"
#include "../core/register_streams.h"
#include "../core/status.h"

namespace tonvert {

// Decodes a MYM tune from `source`, from its first byte, into `streams`.
//
// A MYM file is a 16-bit frame count, low byte first, then one continuous bit stream. The stream
// holds the tune in blocks of 128 frames; a block holds one section per register, R0 first. A
// section is a 0 bit (the register keeps its last value throughout the block) or a 1 bit followed
// by codes until the block is covered:
//   0                      repeat: the frame takes the register's last value
//   1 1 value              new value, as many bits as the register is wide
//   1 0 offset(7) more(7)  copy more + 1 frames from 128 - offset frames back
// A copy reads what it has just written where the distance is shorter than the run, and may run on
// past its block into the next block's room; the next section rewrites those frames. The block
// decoder is the one mym_stream uses too, each block decoded straight into the arrays.
//
// Whatever the input, the decoder reads and writes only inside `streams` and ends with one of:
//   status::ok                  the tune is in `streams` (a source ending early reads as 1 bits)
//   status::source_read_failed  the source is shorter than its header, or reported a read error
//   status::source_corrupt      a copy reaches back before the tune's first frame
//   status::out_of_memory       an array could not be allocated; nothing was decoded
// The source is left open. The heap holds only the streams' 14 arrays of frame_count + 128 bytes;
// the stack takes under 2 KiB, and the source's read what it takes.
status decode_mym(byte_source source, register_streams& streams,
                  allocate_function allocate = std::malloc);

// decode_mym reading the source through the caller's buffer of `buffer_size` bytes, at least
// min_bit_reader_buffer, at `buffer`, rather than through 1 KiB of its own on the stack: a larger
// buffer makes fewer reads of the source, each of which asks for all of the buffer but the up to 7
// bytes kept from the last load. The buffer is only used while the call runs. The stack takes
// under 1 KiB.
status decode_mym(byte_source source, register_streams& streams, allocate_function allocate,
                  std::uint8_t* buffer, std::size_t buffer_size);

}  // namespace tonvert
