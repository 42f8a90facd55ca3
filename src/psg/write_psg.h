#pragma once

#include <cstddef>
#include <cstdint>

#include "../core/byte_streams.h"
#include "../core/frame_adjustment.h"
#include "../core/register_streams.h"
#include "../core/registers.h"
#include "../core/status.h"

namespace tonvert {

// A PSG file is the 16-byte header ("PSG", 0x1A, twelve zero bytes), then for each frame a record:
// the marker 0xFF and the pairs (register number, value) of R0 to R13, leaving out R13's pair in
// frames in which its value is 0xFF; after the last record comes one more marker. Players disagree
// on what the marker means: some take it for a frame's start, others for its end, sending a frame
// to the chip when they meet the next marker, and these need the closing one to play the last
// frame. A tune of no frames is the header alone.
inline constexpr std::size_t psg_header_length = 16;
inline constexpr std::uint8_t psg_frame_marker = 0xFF;
inline constexpr std::size_t psg_longest_record = 1 + 2 * register_count;

// Puts the header's 16 bytes at `out`.
void put_psg_header(std::uint8_t* out);

// Puts the record of the frame whose 14 values, R0's first, are at `registers` at `out`, which
// has room for psg_longest_record bytes, and returns its length: 29, or 27 without R13's pair.
std::size_t put_psg_record(const std::uint8_t* registers, std::uint8_t* out);

// The writer hands the sink pieces of exactly this many bytes, the last one excepted, so that a
// sink that buffers whole 64 KiB (or any multiple of 2 KiB) grows its file by whole, aligned
// pieces, which the kernel takes in much less time than pieces of other lengths.
inline constexpr std::size_t psg_piece_length = 2048;

// Writes the tune as a PSG file. Frames from frame_count on are never written, and the tune is
// only read: several writers may write one tune at once. Returns status::destination_write_failed
// as soon as the sink refuses bytes, status::ok otherwise. Costs no heap and under 3 KiB of stack,
// most of it the gathered piece, and 2 KiB more while an adjustment of runs has its copy of a run
// of frames; the sink's and the adjustment's own stack come on top.
status write_psg(byte_sink sink, const register_streams& streams, frame_adjustment adjustment = {});

// The room that the writer's buffer needs beyond a piece: records are put 16 at a time, the last
// group before a piece is full may start one byte short of it, and putting a record writes as many
// as 33 bytes, the marker and two vectors of pairs.
inline constexpr std::size_t psg_gather_overflow =
    15 * psg_longest_record + 1 + std::size_t{16} * 2;
inline constexpr std::size_t psg_gather_minimum = psg_piece_length + psg_gather_overflow;

// write_psg gathering the output in the caller's buffer of `buffer_size` bytes, at least
// psg_gather_minimum, at `buffer`, rather than in one of its own on the stack. The sink gets
// pieces of the largest multiple of psg_piece_length that leaves psg_gather_overflow bytes of the
// buffer beside it, the last piece excepted: with a buffer of 64 KiB and the overflow, a sink that
// writes whole 64 KiB straight to its file, as the program's does, copies nothing. The buffer is
// only used while the call runs. The stack takes 2 KiB less than write_psg's.
status write_psg(byte_sink sink, const register_streams& streams, frame_adjustment adjustment,
                 std::uint8_t* buffer, std::size_t buffer_size);

}  // namespace tonvert
