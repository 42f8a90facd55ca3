// The clock rescaler: moves a tune's periods from a chip at one clock to a chip at another.
#pragma once

#include <cstdint>

#include "../core/frame_adjustment.h"

namespace tonvert {

// Moves one frame of a tune from a chip clocked at freq_from to one clocked at freq_to, where
// rescale_ratio = freq_to / freq_from: changes the frame's 14 values at `registers`, R0's first.
// The chip divides its clock by the tone, noise and envelope periods, so each period is multiplied
// by the ratio, truncated toward zero and limited to what its registers hold: 12 bits for a tone,
// 16 for the envelope, 5 for the noise. A product that is not a number, infinite, or outside the
// range of a signed 32-bit integer gives 0. The mixer, the amplitudes and the envelope shape are
// left alone. Costs no heap and under 256 bytes of stack.
void rescale_frame(std::uint8_t* registers, double rescale_ratio);

// rescale_frame for every frame of the run, in much less time than one call a frame.
void rescale_frames(const frame_run& run, double rescale_ratio);

// rescale_frames as the writer's frame adjustment, holding the ratio itself.
frame_adjustment rescale_adjustment(double rescale_ratio);

}  // namespace tonvert
