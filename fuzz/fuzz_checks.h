#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonvert {

// Reports a broken promise on standard error and aborts, which libFuzzer takes for a finding.
void require(bool holds, const char* what);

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
