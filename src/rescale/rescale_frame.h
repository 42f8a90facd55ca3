#pragma once

#include <cstddef>

#include "../core/register_streams.h"
#include "../psg/write_psg.h"

namespace tonvert {

// Moves one frame of a tune from a chip clocked at freq_from to one clocked at freq_to, where
// rescale_ratio = freq_to / freq_from. The chip divides its clock by the tone, noise and envelope
// periods, so each period is multiplied by the ratio, truncated toward zero and limited to what its
// registers hold: 12 bits for a tone, 16 for the envelope, 5 for the noise. A product that is not a
// number, infinite, or outside the range of a signed 32-bit integer gives 0. The mixer, the
// amplitudes and the envelope shape are left alone.
void rescale_frame(register_streams& streams, std::size_t frame, double rescale_ratio);

// rescale_frame for frames `first` to `last` - 1, in much less time than one call a frame.
void rescale_frames(register_streams& streams, std::size_t first, std::size_t last,
                    double rescale_ratio);

// rescale_frames as the writer's frame adjustment; `rescale_ratio` must outlive the writing.
frame_adjustment rescale_adjustment(double& rescale_ratio);

}  // namespace tonvert
