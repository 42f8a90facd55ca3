// The PSG writer: a tune's frames as a PSG file, whole or a frame at a time, through a byte sink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../core/byte_streams.h"
#include "../core/frame_adjustment.h"
#include "../core/register_streams.h"
#include "../core/registers.h"
#include "../core/status.h"

namespace tonvert {

// A PSG file is the 16-byte header ("PSG", 0x1A, twelve zero bytes), then for each frame a record:
// the marker 0xFF and the pairs (register number, value) of R0 to R13, leaving out R13's pair in
// frames in which its value is 0xFF; after the last record comes one more marker, for the players
// that take a marker for a frame's end and would otherwise never play the last frame. A tune of no
// frames is the header alone.
inline constexpr std::size_t psg_header_length = 16;
inline constexpr std::uint8_t psg_frame_marker = 0xFF;
inline constexpr std::size_t psg_longest_record = 1 + 2 * register_count;

// Puts the header's 16 bytes at `out`.
void put_psg_header(std::uint8_t* out);

// A whole record with every value 0, which a frame's record copies before its values go in.
inline constexpr std::array<std::uint8_t, psg_longest_record> psg_record_template = [] {
    std::array<std::uint8_t, psg_longest_record> record{psg_frame_marker};
    for (unsigned r = 0; r < register_count; ++r) {
        record[1 + 2 * r] = static_cast<std::uint8_t>(r);
    }
    return record;
}();

// Puts the record of the frame whose 14 values, R0's first, are at `registers` at `out`, which
// has room for psg_longest_record bytes, and returns its length: 29, or 27 without R13's pair.
inline std::size_t put_psg_record(const std::uint8_t* registers, std::uint8_t* out) {
    std::memcpy(out, psg_record_template.data(), psg_record_template.size());
    for (unsigned r = 0; r < register_count; ++r) {
        out[2 + 2 * r] = registers[r];
    }
    bool shape_written = registers[envelope_shape] != shape_not_written;
    return shape_written ? psg_longest_record : psg_longest_record - 2;
}

// A PSG file written through the caller's buffer: start_psg puts the header, put_psg_frame and
// put_psg_frames put records, finish_psg the closing marker. The sink gets the file in pieces of
// exactly piece_length bytes, each as it fills, and the rest when the file is finished. The
// buffer holds piece_length + psg_gather_overflow bytes, or piece_length + psg_longest_record
// where put_psg_frames is never called. No heap, and under 256 bytes of stack besides the sink's.
// Once the sink has refused bytes, the writer must not be used again.
struct psg_writer {
    byte_sink sink;
    std::uint8_t* buffer;
    std::uint8_t* out;  // where the next byte goes
    std::size_t piece_length;
    std::size_t frames_put;
};

// The room beyond a piece that put_psg_frames needs: it puts records 16 at a time while a piece
// is not full, and a group writes up to 15 records and 33 bytes beyond its start.
inline constexpr std::size_t psg_gather_overflow =
    15 * psg_longest_record + 1 + std::size_t{16} * 2;

// Starts a file in `buffer`, with pieces of `piece_length` bytes, at least the header's 16: puts
// the header.
psg_writer start_psg(byte_sink sink, std::uint8_t* buffer, std::size_t piece_length);

// Hands the sink each whole piece gathered and keeps the bytes beyond. Returns
// status::destination_write_failed when the sink refuses a piece, status::ok otherwise.
status hand_psg_pieces(psg_writer& writer);

// Puts the record of the frame whose 14 values, R0's first, are at `registers`. Returns as
// hand_psg_pieces does. Inline, so that a frame costs no call until a piece is full.
inline status put_psg_frame(psg_writer& writer, const std::uint8_t* registers) {
    writer.out += put_psg_record(registers, writer.out);
    ++writer.frames_put;
    bool full = static_cast<std::size_t>(writer.out - writer.buffer) >= writer.piece_length;
    return full ? hand_psg_pieces(writer) : status::ok;
}

// Puts the records of frames `first` to `last` - 1, where values[r][f] is register r in frame f,
// in much less time than a frame at a time. Returns as hand_psg_pieces does.
status put_psg_frames(psg_writer& writer, const std::uint8_t* const* values, std::size_t first,
                      std::size_t last);

// Puts the closing marker, if any frame was put, and hands the sink the rest of the file.
status finish_psg(psg_writer& writer);

// Hands the sink what is gathered, without the closing marker: the end of a file cut short.
status flush_psg(psg_writer& writer);

// write_psg's pieces are a multiple of this: a sink that buffers any multiple of 2 KiB, such as
// 64 KiB, then grows its file by whole, aligned pieces, which the kernel writes much faster.
inline constexpr std::size_t psg_piece_length = 2048;
inline constexpr std::size_t psg_gather_minimum = psg_piece_length + psg_gather_overflow;

// Writes the tune as a PSG file, in pieces of psg_piece_length bytes. Frames from frame_count on
// are never written, and the tune is only read: several writers may write one tune at once.
// Returns status::destination_write_failed as soon as the sink refuses bytes, status::ok
// otherwise. Costs no heap and under 3 KiB of stack, most of it the gathered piece, and 2 KiB more
// while an adjustment of runs has its copy of a run of frames; the sink's and the adjustment's own
// stack come on top.
status write_psg(byte_sink sink, const register_streams& streams,
                 const frame_adjustment& adjustment = {});

// write_psg gathering the output in the caller's `buffer_size` bytes at `buffer`, at least
// psg_gather_minimum, rather than on the stack, in pieces of the largest multiple of
// psg_piece_length that leaves psg_gather_overflow bytes beside it. With 64 KiB and the overflow, a
// sink that writes whole 64 KiB straight to its file, as the program's does, copies nothing. The
// stack takes 2 KiB less than write_psg's.
status write_psg(byte_sink sink, const register_streams& streams,
                 const frame_adjustment& adjustment, std::uint8_t* buffer, std::size_t buffer_size);

}  // namespace tonvert
