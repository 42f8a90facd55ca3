// The sound chip: its tone, noise and envelope generators counted in ticks from event to event,
// and each change of its output drawn into the samples as a band-limited step.
#include "chip/chip.h"

#include <cstring>

namespace tonvert {
namespace {

// The AY-3-8910's 16 levels as Introspec measured them (2015), and the YM2149's 32, from the same
// source, both normalised to the loudest; a fixed YM level L sounds as envelope level 2L + 1.
constexpr float ay_levels[16] = {
    0.0f,     0.00999f, 0.01445f, 0.02106f, 0.03070f, 0.04555f, 0.06450f, 0.10736f,
    0.12659f, 0.20499f, 0.29221f, 0.37284f, 0.49253f, 0.63532f, 0.80558f, 1.0f,
};
constexpr float ym_levels[32] = {
    0.0f,      0.0f,      0.004654f, 0.007721f, 0.010956f, 0.013962f, 0.016999f, 0.020020f,
    0.024369f, 0.029694f, 0.035065f, 0.040391f, 0.048539f, 0.058335f, 0.068055f, 0.077775f,
    0.092515f, 0.111086f, 0.129747f, 0.148486f, 0.176669f, 0.211551f, 0.246387f, 0.281102f,
    0.333730f, 0.400427f, 0.467384f, 0.534432f, 0.635172f, 0.758007f, 0.879927f, 1.0f,
};

// The envelope's shape is a first ramp, then a second part, which repeats with the first where
// both are ramps, or holds.
enum segment : std::uint8_t { falling, rising, holding_low, holding_high };
constexpr segment shape_segments[16][2] = {
    {falling, holding_low}, {falling, holding_low}, {falling, holding_low}, {falling, holding_low},
    {rising, holding_low},  {rising, holding_low},  {rising, holding_low},  {rising, holding_low},
    {falling, falling},     {falling, holding_low}, {falling, rising},      {falling, holding_high},
    {rising, rising},       {rising, holding_high}, {rising, falling},      {rising, holding_low},
};

// Equal-power panning: a channel in the centre has sqrt(1/2) of its level on each side, one at a
// side all of it on that side. Left and right gains of channels A, B and C for each layout.
constexpr float centre = 0.70710678f;
constexpr float pan_gains[3][3][2] = {
    {{1.0f, 0.0f}, {centre, centre}, {0.0f, 1.0f}},          // ABC
    {{1.0f, 0.0f}, {0.0f, 1.0f}, {centre, centre}},          // ACB
    {{centre, centre}, {centre, centre}, {centre, centre}},  // mono
};

// The high-pass that keeps the output free of DC cuts off here.
constexpr double high_pass_hz = 4.0;
constexpr double pi = 3.14159265358979323846;

constexpr int phase_bits = 5;
static_assert(chip_step_phases == 1 << phase_bits);
constexpr int fraction_bits = 20;  // of the position between two phases

segment envelope_segment(const chip_state& chip) {
    return shape_segments[chip.shape][chip.envelope_segment];
}

unsigned envelope_level(const chip_state& chip) {
    unsigned top = chip.envelope_steps - 1u;
    switch (envelope_segment(chip)) {
    case falling: return top - chip.envelope_step;
    case rising: return chip.envelope_step;
    case holding_low: return 0;
    case holding_high: return top;
    }
    return 0;
}

// Adds a step of dl on the left and dr on the right at `time` (samples with 32 fractional bits
// from the start of the block).
void add_step(chip_state& chip, std::uint64_t time, float dl, float dr) {
    auto first = static_cast<std::size_t>(time >> 32);
    auto fraction = static_cast<std::uint32_t>(time);
    unsigned phase = fraction >> (32 - phase_bits);
    float weight = static_cast<float>(fraction >> (32 - phase_bits - fraction_bits) &
                                      ((1u << fraction_bits) - 1)) *
                   (1.0f / (1u << fraction_bits));
    // Lagrange's cubic through the rows of the four phases around the step's.
    float w = weight;
    float mirrored = 1.0f - weight;
    unsigned row = phase;
    if (phase >= chip_step_phases / 2) {
        // The mirror image of the phase as far before the end of the sample.
        w = mirrored;
        row = chip_step_phases - 1 - phase;
    }
    float before = w + 1.0f;
    float after = w - 1.0f;
    float later = w - 2.0f;
    float c0 = -(w * after * later) * (1.0f / 6);
    float c1 = before * after * later * 0.5f;
    float c2 = -(before * w * later) * 0.5f;
    float c3 = before * w * after * (1.0f / 6);
    const float* r0 = chip_step_table[row];
    const float* r1 = chip_step_table[row + 1];
    const float* r2 = chip_step_table[row + 2];
    const float* r3 = chip_step_table[row + 3];
    float kernel[chip_step_taps];
    if (row == phase) {
        for (int k = 0; k < chip_step_taps; ++k) {
            kernel[k] = c0 * r0[k] + c1 * r1[k] + c2 * r2[k] + c3 * r3[k];
        }
    } else {
        for (int k = 0; k < chip_step_taps; ++k) {
            int j = chip_step_taps - 1 - k;
            kernel[k] = c0 * r0[j] + c1 * r1[j] + c2 * r2[j] + c3 * r3[j];
        }
    }
    float* left = chip.left_difference + first;
    float* right = chip.right_difference + first;
    for (int k = 0; k < chip_step_taps; ++k) {
        left[k] += dl * kernel[k];
        right[k] += dr * kernel[k];
    }
}

// Recomputes the output from the channels' states, and draws the change as a step at `time`.
void update_output(chip_state& chip, std::uint64_t time) {
    unsigned noise = chip.noise_shift & 1u;
    float left = 0.0f;
    float right = 0.0f;
    for (unsigned channel = 0; channel < 3; ++channel) {
        unsigned tone_off = chip.mixer >> channel & 1u;
        unsigned noise_off = chip.mixer >> (3 + channel) & 1u;
        unsigned on = (chip.tone_output[channel] | tone_off) & (noise | noise_off);
        unsigned amplitude = chip.amplitude[channel];
        unsigned level = (amplitude & 0x10u) != 0     ? envelope_level(chip)
                         : chip.kind == chip_kind::ym ? 2 * (amplitude & 0x0Fu) + 1
                                                      : amplitude & 0x0Fu;
        unsigned heard = on != 0 ? level : 0;
        left += chip.left_level[channel][heard];
        right += chip.right_level[channel][heard];
    }
    float dl = left - chip.left_output;
    float dr = right - chip.right_output;
    if (dl != 0.0f || dr != 0.0f) {
        add_step(chip, time, dl, dr);
        chip.left_output = left;
        chip.right_output = right;
    }
}

void restart_envelope(chip_state& chip) {
    chip.envelope_count = 0;
    chip.envelope_step = 0;
    chip.envelope_segment = 0;
}

// Ticks until a counter fires: at once on the next tick when its period has fallen to its count
// or below.
std::uint32_t ticks_left(std::uint32_t count, std::uint32_t period) {
    return period > count ? period - count : 1;
}

void advance(chip_state& chip, std::uint32_t ticks) {
    for (std::uint32_t& count : chip.tone_count) {
        count += ticks;
    }
    chip.noise_count += ticks;
    if (envelope_segment(chip) <= rising) {
        chip.envelope_count += ticks;
    }
}

// Fires the counters that have reached their periods.
void fire(chip_state& chip) {
    for (unsigned channel = 0; channel < 3; ++channel) {
        if (chip.tone_count[channel] >= chip.tone_period[channel]) {
            chip.tone_count[channel] = 0;
            chip.tone_output[channel] ^= 1u;
        }
    }
    if (chip.noise_count >= chip.noise_period) {
        chip.noise_count = 0;
        std::uint32_t shift = chip.noise_shift;
        chip.noise_shift = shift >> 1 | ((shift ^ shift >> 3) & 1u) << 16;
    }
    if (envelope_segment(chip) <= rising && chip.envelope_count >= chip.envelope_period) {
        chip.envelope_count = 0;
        if (++chip.envelope_step == chip.envelope_steps) {
            chip.envelope_step = 0;
            chip.envelope_segment ^= 1u;
        }
    }
}

// Runs the chip through the next `length` samples, adding its steps to the differences.
void run_block(chip_state& chip, std::size_t length) {
    const std::uint64_t end = static_cast<std::uint64_t>(length) << 32;
    for (;;) {
        std::uint32_t ticks = ticks_left(chip.noise_count, chip.noise_period);
        for (unsigned channel = 0; channel < 3; ++channel) {
            std::uint32_t left = ticks_left(chip.tone_count[channel], chip.tone_period[channel]);
            ticks = left < ticks ? left : ticks;
        }
        if (envelope_segment(chip) <= rising) {
            std::uint32_t left = ticks_left(chip.envelope_count, chip.envelope_period);
            ticks = left < ticks ? left : ticks;
        }
        std::uint64_t time = chip.next_tick + (ticks - 1) * chip.tick_length;
        if (time >= end) {
            // The ticks of the block that remain fire nothing.
            std::uint64_t remaining =
                chip.next_tick >= end
                    ? 0
                    : (end - chip.next_tick + chip.tick_length - 1) / chip.tick_length;
            advance(chip, static_cast<std::uint32_t>(remaining));
            chip.next_tick += remaining * chip.tick_length - end;
            return;
        }
        advance(chip, ticks);
        chip.next_tick = time + chip.tick_length;
        fire(chip);
        update_output(chip, time);
    }
}

}  // namespace

void open_chip(chip_state& chip, chip_kind kind, double clock, std::uint32_t sample_rate,
               chip_stereo stereo) {
    chip = chip_state{};
    chip.kind = kind;
    chip.envelope_steps = kind == chip_kind::ym ? 32 : 16;
    const float* levels = kind == chip_kind::ym ? ym_levels : ay_levels;
    // The loudest a side can be is every channel at its loudest, so many times over as the filter
    // can overshoot.
    const float(*gains)[2] = pan_gains[static_cast<unsigned>(stereo)];
    float loudest = gains[0][0] + gains[1][0] + gains[2][0];
    float scale = 1.0f / (loudest * chip_step_overshoot);
    for (unsigned channel = 0; channel < 3; ++channel) {
        for (unsigned level = 0; level < chip.envelope_steps; ++level) {
            chip.left_level[channel][level] = levels[level] * (gains[channel][0] * scale);
            chip.right_level[channel][level] = levels[level] * (gains[channel][1] * scale);
        }
    }
    double tick_length = static_cast<double>(sample_rate) * 8.0 / clock;
    // Rounded to the nearest, the length being positive.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    chip.tick_length = static_cast<std::uint64_t>(tick_length * 4294967296.0 + 0.5);
    chip.leak = 1.0 - 2.0 * pi * high_pass_hz / static_cast<double>(sample_rate);
    chip.noise_shift = 1;
    std::uint8_t zeros[register_count] = {};
    write_chip(chip, zeros);
}

void write_chip(chip_state& chip, const std::uint8_t registers[register_count]) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
        unsigned period = registers[2 * channel] | (registers[2 * channel + 1] & 0x0Fu) << 8;
        chip.tone_period[channel] = static_cast<std::uint16_t>(period == 0 ? 1 : period);
        chip.amplitude[channel] = registers[amplitude_a + channel] & 0x1Fu;
    }
    unsigned noise = registers[noise_period] & 0x1Fu;
    chip.noise_period = 2 * (noise == 0 ? 1 : noise);
    chip.mixer = registers[mixer] & 0x3Fu;
    unsigned envelope = registers[envelope_fine] | static_cast<unsigned>(registers[envelope_coarse])
                                                       << 8;
    chip.envelope_period = (chip.kind == chip_kind::ym ? 1 : 2) * (envelope == 0 ? 1 : envelope);
    if (registers[envelope_shape] != shape_not_written) {
        chip.shape = registers[envelope_shape] & 0x0Fu;
        restart_envelope(chip);
    }
    update_output(chip, 0);
}

void render_chip(chip_state& chip, float* samples, std::size_t count) {
    while (count > 0) {
        std::size_t length = count < chip_block_length ? count : chip_block_length;
        std::memset(chip.left_difference + chip_step_taps, 0, length * sizeof(float));
        std::memset(chip.right_difference + chip_step_taps, 0, length * sizeof(float));
        run_block(chip, length);
        double left = chip.left;
        double right = chip.right;
        // cppcheck takes the block for empty, which it never is.
        // cppcheck-suppress knownConditionTrueFalse
        for (std::size_t i = 0; i < length; ++i) {
            left = left * chip.leak + chip.left_difference[i];
            right = right * chip.leak + chip.right_difference[i];
            samples[2 * i] = static_cast<float>(left);
            samples[2 * i + 1] = static_cast<float>(right);
        }
        chip.left = left;
        chip.right = right;
        // What the block's steps add to the samples after it, moved to the front through a copy,
        // since the two may overlap.
        float carried[chip_step_taps];
        std::memcpy(carried, chip.left_difference + length, sizeof carried);
        std::memcpy(chip.left_difference, carried, sizeof carried);
        std::memcpy(carried, chip.right_difference + length, sizeof carried);
        std::memcpy(chip.right_difference, carried, sizeof carried);
        samples += 2 * length;
        count -= length;
    }
}

}  // namespace tonvert
