#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"

namespace tonvert {

// What the end of a conversion target's input asks for, besides the MYM file at its front: one
// number per item, taken in this order.
enum plan_item : unsigned {
    frame_count_cap,     // 0: the header's count as it is; else the count is cut to 10 bits
    memory_fill,         // what the arrays hold before the decoder writes them
    failing_allocation,  // the allocation call that fails, if the decoder makes that many
    read_length,         // 0: reads are as long as asked; else at most this many bytes
    read_fails,          // 0: the source fails at byte failing_read_at; else it just ends
    failing_read_at,     // modulo the file's size + 1
    write_fails,         // 0: the sink refuses bytes from failing_write_at on
    failing_write_at,    // modulo the output's size + 1
    writer_path,         // 0: no clocks; 1: the rescaler by runs; 2: rescale_frame frame by frame
    ratio_kind,          // see clock_ratio in convert_fuzzer.cc
    ratio_choice,        // a period, or a frame whose period is chosen, or a clock
    ratio_nudge,         // how far from the kind's point, from -32768 to 32767 steps
    clock_scale,         // the clocks are both multiplied by 2 to the power of this - 32
    plan_item_count,
};

inline constexpr std::array<std::uint64_t, plan_item_count> plan_maxima = {
    15, 255, 255, 7, 3, 0xFFFFFF, 3, 0xFFFFFF, 2, 7, 0xFFFFFF, 0xFFFF, 63,
};

using conversion_plan = std::array<std::uint64_t, plan_item_count>;

inline conversion_plan take_plan(fuzz_input& input) {
    conversion_plan plan{};
    for (unsigned item = 0; item < plan_item_count; ++item) {
        plan[item] = take_number(input, plan_maxima[item]);
    }
    return plan;
}

// Appends `plan` to a MYM file so that take_plan reads it back and leaves the file.
inline void put_conversion_plan(std::vector<std::uint8_t>& file, const conversion_plan& plan) {
    std::vector<std::uint8_t> numbers;
    for (unsigned item = 0; item < plan_item_count; ++item) {
        put_number(numbers, plan[item], plan_maxima[item]);
    }
    put_plan(file, numbers);
}

}  // namespace tonvert
