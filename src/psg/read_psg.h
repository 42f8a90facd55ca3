// Reading PSG files as recorders and players write them, a frame at a time, in a state of fixed
// size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../core/byte_streams.h"
#include "../core/registers.h"
#include "../core/status.h"

namespace tonvert {

// A PSG file opens with the signature "PSG", 0x1A. Most files then fill a 16-byte header; some
// have the signature alone, which is told by byte 4 being 0xFF, a frame marker. The data that
// follows is a log of what a program wrote to the chip, a byte telling what each record is:
// - 0xFF starts a frame: the writes after it are that frame's. Writes before the first marker
//   make a frame of their own, as though the data opened with one. A 0xFF that is the file's last
//   byte starts nothing: recorders, and tonvert, close the last frame with it.
// - 0xFE n starts n x 4 frames, as that many markers would: the first n x 4 - 1 have no writes,
//   the last those that follow. 0xFE 0 starts none.
// - 0xFD ends the tune, whatever follows.
// - A register number, 0 to 15, is followed by the value written to it. In a frame the last write
//   to a register wins; any write to R13 restarts the envelope, once however often it is written.
//   R14 and R15 are the I/O ports, which carry no sound, and their writes are skipped.
// - Any other byte, 0x10 to 0xFC, is a write to another device on the bus, skipped with its value.
// A record cut short by the file's end ends the tune before it. Values are given as written; the
// chip takes the bits its registers hold.
inline constexpr std::size_t psg_signature_length = 4;
inline constexpr std::uint8_t psg_skip_marker = 0xFE;
inline constexpr std::uint8_t psg_end_marker = 0xFD;

// A PSG file read frame by frame. The registers keep their values from frame to frame, 0 at the
// start, since a file writes only what changes; R13 is given as 0xFF in frames that do not write
// it, a written 0xFF as 0x0F, the same shape. The tune may have any number of frames.
struct psg_reader {
    byte_source source;         // the file, or no read function when it is all in memory
    const std::uint8_t* next;   // the next byte of the data not yet read
    const std::uint8_t* end;    // the end of the bytes at hand
    std::uint32_t markers_due;  // frame markers of a 0xFE record still to take
    std::uint8_t registers[register_count];  // R13 the frame's shape, or shape_not_written
    bool frame_open;   // a marker, or a write before the first, has started a frame
    bool marker_read;  // 0xFF was read last: it starts a frame unless it is the file's last byte
    bool ended;        // nothing more comes: the end, 0xFD, a cut record or a failure
    status result;     // status::ok, or the failure that ended the tune, opening included
    // Where the bytes of a source are read to; the reader points into it, so a reader must not be
    // copied once it is open.
    std::uint8_t buffer[448];
};

// Opens the file read from `source` from its next byte: reads its header, 16 bytes, or the 4 of
// the signature when byte 4 is 0xFF, and the data after it up to the reader's buffer. Returns
// status::source_read_failed when the source fails, or ends before 4 bytes, or before 16 when
// byte 4 is not 0xFF; status::source_corrupt when the file does not open with the signature;
// status::ok otherwise. A failure is given by every later call too. The source must stay usable
// while the reader is read, and stays the caller's to close. Costs no heap and under 128 bytes of
// stack, and the source's read what it takes.
status open_psg(psg_reader& reader, byte_source source);

// Opens the file held in the `size` bytes at `data`, which are read in place, never copied, and
// must stay there while the reader is read. Returns as the other open_psg does; data may be null
// when size is 0. Costs no heap and under 128 bytes of stack.
status open_psg(psg_reader& reader, const std::uint8_t* data, std::size_t size);

// Puts the next frame's 14 register values, R0's first, at `registers` and returns true. Returns
// false, changing nothing, once there is no next frame: after the last, reader.result being
// status::ok, or when the source failed or the opening did, reader.result being the failure. A
// failing read loses the frame it was in. Reads and writes only inside the reader, `registers`
// and the bytes of the file, whatever they hold. Takes time in proportion to the bytes it reads;
// costs no heap and under 128 bytes of stack, and the source's read what it takes.
bool next_psg_frame(psg_reader& reader, std::uint8_t* registers);

}  // namespace tonvert
