// The AY-3-8910 and YM2149 sound chips, emulated from their registers to band-limited stereo
// samples, the same bit for bit on every target.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../core/registers.h"
#include "chip_tables.h"

namespace tonvert {

enum class chip_kind : std::uint8_t { ay, ym };
enum class chip_stereo : std::uint8_t { abc, acb, mono };

// How many output samples the chip renders at a time, between its runs of the generators.
inline constexpr std::size_t chip_block_length = 256;

// The chip's whole state, under 3.5 KiB: plain values, no pointers, so it may be copied.
//
// The chip runs on a tick of clock / 8; tone, noise and envelope counters count ticks up from 0
// and fire when they reach their period. Its output is a sum of steps: whenever a channel's level
// changes, the step's first difference, band-limited, is added to `difference` at the step's
// time, and the output is the running sum of those differences, leaky so that it has no DC.
struct chip_state {
    chip_kind kind;
    std::uint8_t mixer;         // R7's tone and noise bits, active low
    std::uint8_t amplitude[3];  // R8..R10: the fixed level, or bit 4 for the envelope
    std::uint8_t shape;         // R13's four bits
    std::uint8_t tone_output[3];
    std::uint8_t envelope_step;     // 0 .. envelope_steps - 1 within the segment
    std::uint8_t envelope_segment;  // 0 for the first ramp, then 1 and 0 in turn
    std::uint8_t envelope_steps;    // 16 on the AY, 32 on the YM
    std::uint16_t tone_period[3];   // in ticks, at least 1
    std::uint32_t noise_period;     // in ticks: 2 x NP, NP at least 1
    std::uint32_t envelope_period;  // in ticks: 2 x EP on the AY, EP on the YM; EP at least 1
    std::uint32_t tone_count[3];
    std::uint32_t noise_count;
    std::uint32_t envelope_count;
    std::uint32_t noise_shift;  // the 17-bit generator; its bit 0 is the noise
    // When the next tick falls, and how far apart ticks are, in samples with 32 fractional bits,
    // from the start of the next sample to render.
    std::uint64_t next_tick;
    std::uint64_t tick_length;
    // Each channel's contribution to each side for each of its 32 level indices (16 on the AY),
    // scale and panning included.
    float left_level[3][32];
    float right_level[3][32];
    float left_output;  // the sum of the channels' contributions now
    float right_output;
    double leak;  // how much of the output is kept from one sample to the next
    double left;  // the last sample given
    double right;
    // Differences of the output from the next sample to render on; the first chip_step_taps hold
    // what earlier steps add to samples not yet given.
    float left_difference[chip_block_length + chip_step_taps];
    float right_difference[chip_block_length + chip_step_taps];
};

// Puts a chip of `kind` in `chip`, every register 0 and the envelope started with shape 0, which
// renders at `sample_rate` Hz (8,000 to 192,000) for a chip clocked at `clock` Hz (100,000 to
// 8,000,000), panned as `stereo` says. The caller checks the ranges. No heap, under 256 bytes of
// stack.
void open_chip(chip_state& chip, chip_kind kind, double clock, std::uint32_t sample_rate,
               chip_stereo stereo);

// Writes one frame's values R0..R13 at the point the rendering has reached; an R13 of
// shape_not_written leaves the envelope running, any other restarts it. No heap, under 256 bytes
// of stack.
void write_chip(chip_state& chip, const std::uint8_t registers[register_count]);

// Renders the next `count` stereo samples into `samples`, left first, 2 x `count` floats in
// [-1, 1]. No heap, under 1 KiB of stack.
void render_chip(chip_state& chip, float* samples, std::size_t count);

}  // namespace tonvert
