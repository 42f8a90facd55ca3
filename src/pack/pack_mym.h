// The MYM packer: frames in, one at a time, and the smallest portable MYM stream out, found by a
// search over each block's codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../core/byte_streams.h"
#include "../core/register_streams.h"
#include "../core/registers.h"
#include "../core/status.h"

namespace tonvert {

// What the packer writes, and what it is optimal over.
//
// Portable: the stream decodes to the frames given under any decoder that follows the format,
// whatever value it starts each register's last value from. So every section of block 0 is
// changed and opens with a new value, no copy reaches before frame 0, and no copy in the last
// block runs past its end. The frames of the last block from the frame count on are free: they
// take whatever costs least.
//
// Optimal over each section: among all portable codes for one register's block that leave the
// last value as the block's last frame (no copy run on past the block), the packer finds one with
// the fewest bits. The proof rests on three facts:
//   - Inside a section, after the codes for frames 0 to j - 1, the last value is frame j - 1's
//     value, whatever codes put it there: a new value and a copy set it to the frame they write
//     last, and a repeat writes the value it holds. So a frame's position is the whole state, and
//     the fewest bits for frames j to 127, best[j], obey one recurrence over j.
//   - A copy costs 16 bits whatever its distance and length, and a copy of n frames from distance
//     d that gives the right frames gives them for every shorter length too. So the frames a copy
//     can reach from j are exactly j + 1 to j + longest[j], longest[j] being the longest match at
//     any distance from 1 to 128 (at most j in block 0).
//   - best[j + 1] <= best[j]: the codes for frames j to 127 cover j + 1 to 127 once their first
//     code is shortened by a frame (a copy) or dropped (a code of one frame), at no more bits. So
//     the best copy from j is the longest one, and
//       best[j] = min(repeat or new value + best[j + 1], 16 + best[j + longest[j]]).
// Beyond that, a copy may run past its block's end and leave the last value at any of the values
// it would copy next; when that value is the next block's first frame, the next section may open
// with a repeat, or be unchanged, for 1 bit. Each block is written once the next one is known,
// choosing between its best codes and its best codes that end so, by their bits and those of the
// next block's section from either start. The choice never costs more than the codes above: were
// every choice the first one, the stream would be the section-optimal one, and a block takes the
// other only where it and the next section together come out smaller (a search over both choices
// of every block of the tune at once could do better still, but needs the whole tune).
//
// The values of a frame are masked to register_widths as they are taken, so that every face of
// the packer writes the same stream for the same frames.

// The most frames a MYM file holds: its header counts them in 16 bits.
inline constexpr std::size_t max_mym_frames = 0xFFFF;

// The state of one packing, of fixed size, which the caller places where it likes. It keeps three
// blocks of every register (the block being written, the one before it, from which its copies
// read, and the one after it, which decides how the block ends) and what the search learned of the
// last two, and nothing that grows with the tune. It must not be copied once open.
struct mym_packer {
    // For each register, the block before the one to write next, that block, and the block after
    // it, 128 frames each.
    std::uint8_t values[register_count][3 * block_length];
    // For the block to write next and the one after it, for each register: longest[r][j], the
    // longest copy that gives the block's frames from frame j on (the free frames of the last
    // block count as given); and reach[r][d - 1], the first frame from which a copy from d frames
    // back gives the frames to the block's end, or 128 when none does.
    struct block_search {
        std::uint8_t longest[register_count][block_length];
        std::uint8_t reach[register_count][block_length];
    } searches[2];
    // Each register's last value as a decoder holds it at the start of the block to write next.
    std::uint8_t last_value[register_count];
    std::uint32_t frame_count;
    std::uint32_t frames_taken;
    std::uint32_t blocks_written;
    status result;  // status::ok, or the write failure that ended the packing
    bool finished;  // finish_mym_packer was called
    byte_sink sink;
    // The bits not yet written: `pending` holds `pending_bits` of them at its bottom, and `out`
    // the whole bytes before them.
    std::uint64_t pending;
    unsigned pending_bits;
    std::size_t out_length;
    std::uint8_t out[256];
};

// Starts packing a tune of `frame_count` frames, at most max_mym_frames, into `sink`: writes the
// 2-byte header. Returns status::ok or status::destination_write_failed. Any packer, fresh or
// used, may be opened. No heap; a few bytes of stack and the sink's write.
status open_mym_packer(mym_packer& packer, std::size_t frame_count, byte_sink sink);

// Takes the next frame's 14 values, R0's first, masked to their widths. Must be called only while
// fewer than frame_count frames were taken. Each 128th frame completes a block, which is searched,
// and writes the block before it. Returns status::ok, or status::destination_write_failed once a
// write failed, on this call and every later one, with nothing more written. No heap; under 3 KiB
// of stack. A frame that completes a block costs the search of the block's 14 sections, each
// 128 x 128 byte compares (each frame against the 128 before it, side by side) and a few steps a
// frame, and the writing of the block before it: a few steps a frame again, and for each copy
// written, the compares of its frames at each distance tried until one fits, at most 128 x its
// length.
status pack_mym_frame(mym_packer& packer, const std::uint8_t* registers);

// Writes the rest once all frame_count frames are taken: the last blocks, and the last byte padded
// with 0 bits. Returns as pack_mym_frame does. Costs as completing a block does, twice.
status finish_mym_packer(mym_packer& packer);

// Whether the MYM file in the `size` bytes at `file` is portable, as the packer's files are: it
// holds its 2-byte header and every bit its codes read, every section of block 0 is changed and
// opens with a new value, no copy reaches before frame 0, and no copy in the last block runs past
// its end. Reads only inside the bytes; no heap; a few dozen bytes of stack; linear in the bits.
bool is_portable_mym(const std::uint8_t* file, std::size_t size);

}  // namespace tonvert
