// The streaming MYM decoder: a tune read frame by frame in a state of fixed size.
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
//
// Paced (pace_mym_stream), the stream has a second block, the caller's: each block, once decoded,
// is copied there, and its frames are given from there while the next block is decoded over it in
// the stream's own, a share with each frame, so that no call decodes a whole block.
struct mym_stream {
    // The block decoded last by decode_mym_block, or the one a paced stream decodes: its frame j's
    // 14 values, R0's first, are at block[14 * j] on.
    std::uint8_t block[block_length * register_count];
    // The reader, the registers' last values and the outcome: once next_mym_frame has returned
    // false, decoder.result is status::ok, or the failure that ended the stream, opening included.
    block_decoder decoder;
    std::uint16_t frame_count;
    std::uint16_t next_frame;  // how many frames next_mym_frame has given
    // For a paced stream, what mym_truncated says, as of the blocks of the frames given so far.
    bool cut_short;
    // Whether a paced stream has a share of the next block to decode with its next frame.
    bool decoding_ahead;
    // A paced stream's second block, the caller's, which holds the block whose frames are being
    // given in the layout of `block`; null for a stream that is not paced.
    std::uint8_t* paced_block;
    const std::uint8_t* frames;  // the block whose frames are being given: `block` or paced_block
    // Where the reader keeps what it reads from a source, unless it was given a buffer of the
    // caller's; it points here, so a stream must not be copied once it is open.
    std::uint8_t buffer[128];
};

// The size of the second block that pace_mym_stream takes: a block's frames.
inline constexpr std::size_t mym_paced_block_size = block_length * register_count;

// How much of the next block a paced stream decodes with each frame it gives, as decode_section
// counts the work (block_decoder_internal.h): frames, and more for a copy. Enough that the block is
// whole after 127 frames, when its first is asked for, and little enough that no call takes long.
inline constexpr std::size_t mym_paced_share = 80;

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

// Paces an opened stream that has given no frame yet, with the second block of
// mym_paced_block_size bytes at `paced_block`, which must stay while the stream is read, aligned
// to 4 bytes so that a block is copied into it a word at a time: from its second frame on, each
// next_mym_frame decodes a share of the next block as well, as decode_section counts it
// (block_decoder_internal.h), so that the block is whole by the time its first frame is asked
// for, and no call decodes more; that call copies the block. The frames and the outcome are the
// same as the stream's unpaced, and come at the same frames; only the source is read up to a block
// ahead of them. Returns false, changing nothing, for a stream that has given a frame; a stream
// whose opening failed stays so. Opening the stream again makes it unpaced. No heap; a few bytes of
// stack.
bool pace_mym_stream(mym_stream& stream, std::uint8_t* paced_block);

// Whether the stream has used a bit beyond the end of its source, which reads as a 1 bit: the tune
// is cut short. Only the bits that decoding used count, not bytes read ahead into the buffer, and
// the answer covers the blocks of the frames given so far; false once the source failed.
bool mym_truncated(const mym_stream& stream);

// next_mym_frame at a block's start or the tune's end, after a failure, which leaves the stream at
// a block's start for good, or for a paced stream decoding ahead: its part out of line, not to be
// called otherwise.
bool next_mym_frame_out_of_line(mym_stream& stream, std::uint8_t* registers);

// Puts the next frame's 14 register values, R0's first, at `registers` and returns true. Returns
// false, changing nothing, once there is no next frame: after the last frame, stream.decoder.result
// being status::ok, or when the stream failed, stream.decoder.result being the failure (as for
// decode_mym: status::source_read_failed or status::source_corrupt). Decodes a block every 128
// frames, or a paced stream a share of the next block every frame, and gives no frame of a block
// until it is decoded whole, so a failure comes before any frame of its block. Reads and writes
// only inside the stream, its paced block, `registers` and the bytes it reads, whatever they hold.
// Costs no heap and under 300 bytes of stack, and the source's read what it takes. Inline, so that
// the frames between a block's first and the tune's end take no more than a test and a copy, and
// no call.
inline bool next_mym_frame(mym_stream& stream, std::uint8_t* registers) {
    if (stream.next_frame % block_length == 0 || stream.next_frame == stream.frame_count ||
        stream.decoding_ahead) {
        return next_mym_frame_out_of_line(stream, registers);
    }
    std::memcpy(registers, stream.frames + stream.next_frame % block_length * register_count,
                register_count);
    ++stream.next_frame;
    return true;
}

// Puts up to `capacity` next frames, each as next_mym_frame puts one, at `frames` on, 14 bytes
// apart, and returns how many: fewer only where next_mym_frame returned false, 0 if it did at
// once. The frames of a block that need no decoding go in one copy. Costs as next_mym_frame does.
std::size_t read_mym_frames(mym_stream& stream, std::uint8_t* frames, std::size_t capacity);

// Decodes the tune's next block into stream.block: the first after opening, then each one after.
// Returns status::ok, or the failure, which it also keeps in stream.decoder.result and returns from
// then on. next_mym_frame calls it when it needs a block; whoever takes the tune a block at a time
// calls it instead of next_mym_frame, once for each of the ceil(frame_count / 128) blocks, and
// does not pace the stream. Costs as next_mym_frame does.
status decode_mym_block(mym_stream& stream);

}  // namespace tonvert
