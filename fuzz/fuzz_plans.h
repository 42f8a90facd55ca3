// Each fuzz target's plan: what the end of its input asks for, besides the data at its front.
#pragma once

#include <array>
#include <cstdint>

#include "fuzz_input.h"

namespace tonvert {

// One number per item, taken in the order of the items, each from 0 to its maximum.

// The conversion target (decode_write_fuzzer.cc).
enum conversion_item : unsigned {
    frame_count_cut,     // 0: the header's count as it is; else the count is cut to 9 bits
    read_length,         // 0: reads are as long as asked; else at most this many bytes
    read_fails,          // 0: the source fails at byte failing_read_at; else it just ends
    failing_read_at,     // modulo the file's size + 1
    memory_fill,         // what the arrays hold before the decoder writes them
    failing_allocation,  // the allocation call that fails; the decoder makes one, call 0
    write_fails,         // 0: the sink refuses bytes from failing_write_at on
    failing_write_at,    // modulo the output's size + 1
    writer_path,         // 0: no clocks; 1: the rescaler by runs; 2: rescale_frame frame by frame
    ratio_kind,          // see clock_ratio in decode_write_fuzzer.cc
    ratio_choice,        // a period, or a frame whose period is chosen, or a clock
    ratio_nudge,         // how far from the kind's point, from -32768 to 32767 steps
    clock_scale,         // the clocks are both multiplied by 2 to the power of this - 32
    conversion_item_count,
};
inline constexpr std::array<std::uint64_t, conversion_item_count> conversion_maxima = {
    63, 7, 3, 0xFFFFFF, 255, 3, 3, 0xFFFFFF, 2, 7, 0xFFFFFF, 0xFFFF, 63,
};
using conversion_plan = fuzz_plan<conversion_item_count>;

// The streaming decoder's target (mym_stream_fuzzer.cc). The first four items are those of the
// conversion target, so that both read the file alike.
enum stream_item : unsigned {
    stream_frame_count_cut,
    stream_read_length,
    stream_read_fails,
    stream_failing_read_at,
    stream_reading,       // 0: a source through the stream's buffer; 1: through the caller's;
                          // 2: the bytes in place
    stream_buffer_extra,  // the caller's buffer is this much longer than the shortest allowed
    stream_by_blocks,     // 0: frame by frame; 1: a block at a time
    stream_item_count,
};
inline constexpr std::array<std::uint64_t, stream_item_count> stream_maxima = {
    63, 7, 3, 0xFFFFFF, 2, 255, 1,
};
using stream_plan = fuzz_plan<stream_item_count>;
static_assert(unsigned{stream_failing_read_at} == unsigned{failing_read_at});

// The C interface's target (c_interface_fuzzer.cc); the file's items as for the conversion.
enum c_interface_item : unsigned {
    c_frame_count_cut,
    c_read_length,
    c_read_fails,
    c_failing_read_at,
    c_script,       // the calls to make, three bits each, the lowest first, after a first opening
    c_convert,      // 1: tonvert_convert the file too
    c_write_fails,  // 0: the writer refuses bytes from c_failing_write_at on
    c_failing_write_at,  // modulo the output's size + 1
    c_ratio_kind,        // see convert_ratio in c_interface_fuzzer.cc
    c_ratio_nudge,
    c_bulk_capacity,  // 0: the rest of the tune frame by frame; else up to this many frames a
                      // call of tonvert_mym_read_frames, with a frame by frame between calls
    c_interface_item_count,
};
inline constexpr std::array<std::uint64_t, c_interface_item_count> c_interface_maxima = {
    63, 7, 3, 0xFFFFFF, 0xFFFFFFFFFFFF, 1, 3, 0xFFFFFF, 3, 0xFFFF, 300,
};
using c_interface_plan = fuzz_plan<c_interface_item_count>;
static_assert(unsigned{c_failing_read_at} == unsigned{failing_read_at});

// The front end's target (front_end_fuzzer.cc).
enum front_end_item : unsigned {
    argument_count,
    front_end_frame_count_cut,  // as frame_count_cut
    front_end_paths,            // 0: the source is missing; 1: the destination is a folder
    front_end_item_count,
};
inline constexpr std::array<std::uint64_t, front_end_item_count> front_end_maxima = {6, 63, 7};
using front_end_plan = fuzz_plan<front_end_item_count>;

// The PSG reader's target (psg_reader_fuzzer.cc).
enum psg_reader_item : unsigned {
    psg_framing,          // 0: the data is the file; 1: a 16-byte header goes before it; 2: the
                          // signature alone
    psg_read_length,      // 0: reads are as long as asked; else at most this many bytes
    psg_read_fails,       // 0: the source fails at byte psg_failing_read_at; else it just ends
    psg_failing_read_at,  // modulo the file's size + 1
    psg_reader_item_count,
};
inline constexpr std::array<std::uint64_t, psg_reader_item_count> psg_reader_maxima = {
    3,
    7,
    3,
    0xFFFFFF,
};
using psg_reader_plan = fuzz_plan<psg_reader_item_count>;

// The packer's target (pack_fuzzer.cc). The data are the frames' values, 14 a frame, taken over
// and over for as many frames as the plan says.
enum pack_item : unsigned {
    pack_frame_count_cut,  // 0: the frame count as it is; else it is cut to 9 bits
    pack_frame_count,
    pack_write_fails,       // 0: the write function refuses bytes from pack_failing_write_at on
    pack_failing_write_at,  // modulo the packed file's size + 1
    pack_item_count,
};
inline constexpr std::array<std::uint64_t, pack_item_count> pack_maxima = {63, 0xFFFF, 3, 0xFFFFFF};
using pack_plan = fuzz_plan<pack_item_count>;

}  // namespace tonvert
