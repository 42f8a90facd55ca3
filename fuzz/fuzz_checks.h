// What the fuzz targets share: the planned file and its reads, and the expected results to check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/byte_streams.h"
#include "core/status.h"
#include "fuzz_input.h"
#include "fuzz_plans.h"

namespace tonvert {

// The MYM file of a fuzz input as a target hands it to the decoder: the input's 2-byte header,
// its frame count cut to 9 bits (4 blocks) if `cut`, so that most runs are short, then the rest of
// the input. Read through planned_source, reads give at most `read_length` bytes unless it is 0,
// and fail from byte `failing_at` on unless that is the file's size, where the file just ends.
struct planned_file {
    std::uint8_t header[2];
    const std::uint8_t* stream;  // the bytes after the header
    std::size_t size;            // of the whole file, header included
    std::size_t frame_count;     // as the header says, cut; 0 without a whole header
    std::size_t failing_at;
    std::size_t read_length;
    std::size_t at = 0;  // the next byte planned_source gives
};

// `failing_at` is taken modulo the file's size + 1.
planned_file plan_file(fuzz_input input, bool cut, std::uint64_t read_length, bool fails,
                       std::uint64_t failing_at);

// The file as a plan whose first four items are the conversion target's asks for it.
template <std::size_t item_count>
planned_file plan_file(fuzz_input input, const fuzz_plan<item_count>& plan) {
    static_assert(item_count > failing_read_at);
    return plan_file(input, plan[frame_count_cut] != 0, plan[read_length], plan[read_fails] == 0,
                     plan[failing_read_at]);
}

byte_source planned_source(planned_file& file);

// Whether the file's 2-byte header can be read through planned_source: the file holds it and the
// read error, if any, comes after it.
bool header_readable(const planned_file& file);

// Copies the whole file, all `file.size` bytes of it whatever its plan of reads, to `out`.
void copy_planned_file(const planned_file& file, std::uint8_t* out);

// What decoding `file` must end in, as the reference decoder gives it, header and read error
// included; `values`, `failing_block` and `bits_read` are set as reference_decode sets them (0 and
// no blocks for a header that cannot be read).
status reference_outcome(const planned_file& file, std::vector<std::uint8_t>& values,
                         std::size_t* failing_block = nullptr,
                         std::vector<std::uint64_t>* bits_read = nullptr);

// Reports a broken promise on standard error and aborts, which libFuzzer takes for a finding.
void require(bool holds, const char* what);

// Takes the bytes of `expected` in order, each checked as it comes, until `room` are taken; then
// refuses, keeping the part of a write that fitted, as a full disk does. write_checked is its
// write function, for a byte_sink and for the C interface's writer alike.
struct checking_sink {
    const std::vector<std::uint8_t>& expected;
    std::size_t room;
    std::size_t taken = 0;
    bool refused = false;
};

bool write_checked(void* context, const std::uint8_t* bytes, std::size_t count);

// A period moved to another clock, by the rule written out afresh rather than taken from the
// rescaler: the product of the period and the ratio; 0 if it is not finite; truncated toward zero;
// 0 if that lies outside -2^31 .. 2^31 - 1 or below 0; else the smaller of it and `top`.
unsigned model_rescaled_period(unsigned period, double rescale_ratio, unsigned top);

// The PSG file that a tune must be written as: the header, then for each frame the marker and the
// pairs of R0 to R13, R13's left out where it is 0xFF, and after the last frame one more marker.
// `values` holds the 14 arrays of `length`
// entries back to back, as reference_decode gives them; with `rescale_ratio` not null, each frame's
// periods are first moved by model_rescaled_period. `psg` is overwritten; no other allocation.
void model_psg(const std::uint8_t* values, std::size_t length, std::size_t frame_count,
               const double* rescale_ratio, std::vector<std::uint8_t>& psg);

}  // namespace tonvert
