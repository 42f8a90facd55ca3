#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../core/byte_streams.h"
#include "../core/register_streams.h"
#include "../core/registers.h"
#include "../core/status.h"
#include "bit_reader_state.h"
#include "block_decoder.h"

namespace tonvert {

// A MYM tune read frame by frame, in a state of fixed size, under 2 KiB, that the caller places
// where it likes: static, on the stack or inside a record of its own. Nothing is allocated and
// nothing global is kept, so streams on different threads never meet.
//
// The format needs no more room than one block: a copy reaches at most 128 frames back, so while
// a block is decoded the previous one is all that it can copy from. The stream keeps the 128
// frames of one block; frame j of a block is written over frame j of the block before, which no
// later copy of the block can reach. A copy that runs past its block's end is not stored beyond
// it, since the next block rewrites those frames, but it leaves the last value exactly as though
// it were.
struct mym_stream {
    // The block decoded last by decode_mym_block: its frame j's 14 values, R0's first, are at
    // block[14 * j] on.
    std::uint8_t block[block_length * register_count];
    // The reader, the registers' last values and the outcome: decoder.result is status::ok, or
    // the failure that ended the stream, opening included.
    block_decoder decoder;
    std::uint16_t frame_count;
    std::uint16_t next_frame;  // how many frames next_mym_frame has given
    // Where the reader keeps what it reads from a source, unless it was given a buffer of the
    // caller's; it points here, so a stream must not be copied once it is open.
    std::uint8_t buffer[128];
};

// Opens a tune read from `source` from its next byte: reads the 2-byte header and nothing more.
// Returns status::source_read_failed, which every later call gives too, when the source gives
// fewer than 2 bytes or fails first; status::ok otherwise. The source must stay usable while the
// stream is read, and stays the caller's to close. Costs no heap and under 200 bytes of stack, and
// the source's read what it takes.
status open_mym_stream(mym_stream& stream, byte_source source);

// open_mym_stream reading the source through the caller's buffer of `buffer_size` bytes, at least
// min_bit_reader_buffer, at `buffer`, rather than the stream's own 128 bytes: a larger buffer
// makes fewer reads of the source. The buffer must stay while the stream is read.
status open_mym_stream(mym_stream& stream, byte_source source, std::uint8_t* buffer,
                       std::size_t buffer_size);

// Opens the tune in the `size` bytes at `data`, which are read in place, never copied, and must
// stay there while the stream is read. Returns as open_mym_stream does; data may be null when size
// is 0.
status open_mym_stream(mym_stream& stream, const std::uint8_t* data, std::size_t size);

// The frame count from the header of an opened stream; 0 when opening failed.
std::size_t mym_frame_count(const mym_stream& stream);

// Whether the stream has used a bit beyond the end of its source, which reads as a 1 bit: the tune
// is cut short. Only the bits that decoding used count, not bytes read ahead into the buffer, and
// the answer covers the blocks decoded so far; false once the source failed.
bool mym_truncated(const mym_stream& stream);

// next_mym_frame at a block's start or the tune's end, or after a failure, which leaves the stream
// at a block's start for good: its part out of line, not to be called otherwise.
bool next_mym_frame_of_new_block(mym_stream& stream, std::uint8_t* registers);

// Puts the next frame's 14 register values, R0's first, at `registers` and returns true. Returns
// false, changing nothing, once there is no next frame: after the last frame, stream.decoder.result
// being status::ok, or when the stream failed, stream.decoder.result being the failure (as for
// decode_mym: status::source_read_failed or status::source_corrupt). Decodes a block every 128
// frames, and gives no frame of a block until it is decoded whole, so a failure comes before any
// frame of its block. Reads and writes only inside the stream, `registers` and the bytes it reads,
// whatever they hold. Costs no heap and under 300 bytes of stack, and the source's read what it
// takes. Inline, so that the frames between a block's first and the tune's end take no more than a
// test and a copy, and no call.
inline bool next_mym_frame(mym_stream& stream, std::uint8_t* registers) {
    if (stream.next_frame % block_length == 0 || stream.next_frame == stream.frame_count) {
        return next_mym_frame_of_new_block(stream, registers);
    }
    std::memcpy(registers, stream.block + stream.next_frame % block_length * register_count,
                register_count);
    ++stream.next_frame;
    return true;
}

// Decodes the tune's next block into stream.block: the first after opening, then each one after.
// Returns status::ok, or the failure, which it also keeps in stream.decoder.result and returns from
// then on. next_mym_frame calls it when it needs a block; whoever takes the tune a block at a time
// calls it instead of next_mym_frame, once for each of the ceil(frame_count / 128) blocks. Costs as
// next_mym_frame does.
status decode_mym_block(mym_stream& stream);

}  // namespace tonvert
