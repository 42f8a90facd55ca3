// The sound chip's 14 registers: their numbers, how many bits each holds, and the unwritten shape.
#pragma once

#include <array>
#include <cstdint>

namespace tonvert {

// The sound registers of the AY-3-8910 family, numbered as the chip numbers them.
enum register_number : unsigned {
    tone_a_fine,
    tone_a_coarse,
    tone_b_fine,
    tone_b_coarse,
    tone_c_fine,
    tone_c_coarse,
    noise_period,
    mixer,
    amplitude_a,
    amplitude_b,
    amplitude_c,
    envelope_fine,
    envelope_coarse,
    envelope_shape,
};

inline constexpr unsigned register_count = 14;

// How many bits of each register carry a value. A tune log stores values at exactly this width, and
// a rescaled period is limited to the range these bits can hold. The envelope shape has 8 rather
// than the chip's 4 bits because 0xFF in it marks a frame in which the shape is not written.
inline constexpr std::array<unsigned, register_count> register_widths = {
    8, 4, 8, 4, 8, 4, 5, 8, 5, 5, 5, 8, 8, 8,
};

// The envelope shape value of a frame in which the shape register is left alone.
inline constexpr std::uint8_t shape_not_written = 0xFF;

}  // namespace tonvert
