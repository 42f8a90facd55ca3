// The sound chip's band-limited step: the shape of the table that tools/make_chip_tables.cc writes
// into chip_tables.cc, and the table itself.
#pragma once

namespace tonvert {

// How many output samples a step of the chip's output reaches, and into how many phases a sample
// is divided: a step at any other point is interpolated between the two phases around it.
inline constexpr int chip_step_taps = 48;
inline constexpr int chip_step_phases = 32;
// Row r holds phase r - 1, for the phases -1 to phases / 2 + 1: the four rows around any phase of a
// sample's first half, between which the renderer interpolates. The rows of the later phases are
// those of the earlier ones read backwards.
inline constexpr int chip_step_rows = chip_step_phases / 2 + 3;
// Where the filter cuts off, as a fraction of the sample rate.
inline constexpr double chip_step_cutoff = 0.475;

// Row p, tap k: how much of a step of 1 that falls (p - 1) / chip_step_phases of a sample after the
// start of sample n is added to the difference between samples n + k and n + k - 1 of the output,
// which is thus delayed by chip_step_taps / 2 - 1.5 samples. Each row sums to 1.
// (Constant data, which clang-tidy takes for a dynamic initialiser.)
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers)
extern const float chip_step_table[chip_step_rows][chip_step_taps];

// The integral of the filter's |impulse response|, over that of the response itself: how far a
// sum of steps of one sign can overshoot their total once filtered.
extern const float chip_step_overshoot;  // NOLINT(bugprone-dynamic-static-initializers)

}  // namespace tonvert
