// The C interface's sound chip: checks the caller's settings and pointers, and keeps the chip in
// the caller's tonvert_chip.
#include <cstdint>
#include <new>

#include "chip/chip.h"
#include "interface/tonvert.h"

namespace tonvert {
namespace {

// tonvert_chip_open builds the state inside the caller's union, so a chip_state that outgrows
// TONVERT_CHIP_SIZE or needs stricter alignment has to stop the build, not overrun the caller's
// memory.
static_assert(sizeof(chip_state) <= sizeof(tonvert_chip));
static_assert(alignof(chip_state) <= alignof(tonvert_chip));

// Both ends are accepted. The same limits stand in tonvert.h, and the sample rates again in
// c_wav.cc, so a change has to reach them all.
constexpr double lowest_clock = 100000;
constexpr double highest_clock = 8000000;
constexpr std::uint32_t lowest_sample_rate = 8000;
constexpr std::uint32_t highest_sample_rate = 192000;

bool valid(const tonvert_chip_settings& settings) {
    // Written so that a clock that is not a number fails too.
    return (settings.kind == TONVERT_CHIP_AY || settings.kind == TONVERT_CHIP_YM) &&
           settings.clock >= lowest_clock && settings.clock <= highest_clock &&
           settings.sample_rate >= lowest_sample_rate &&
           settings.sample_rate <= highest_sample_rate &&
           (settings.stereo == TONVERT_STEREO_ABC || settings.stereo == TONVERT_STEREO_ACB ||
            settings.stereo == TONVERT_STEREO_MONO);
}

// The chip_state lives in a byte array, so std::launder is needed to reach it through the array's
// address. Valid only once tonvert_chip_open has succeeded on this chip.
chip_state& state_of(tonvert_chip* chip) {
    return *std::launder(reinterpret_cast<chip_state*>(chip->state));
}

}  // namespace
}  // namespace tonvert

extern "C" {

tonvert_status tonvert_chip_open(tonvert_chip* chip, const tonvert_chip_settings* settings) {
    if (chip == nullptr || settings == nullptr || !tonvert::valid(*settings)) {
        return TONVERT_INVALID_ARGUMENT;
    }
    // Placed only after the checks, so a refused call leaves the chip untouched. The conditionals
    // below turn any kind but YM into ay and any stereo but ACB or MONO into abc, and rely on
    // valid having refused other values.
    auto* state = new (chip->state) tonvert::chip_state;
    tonvert::open_chip(
        *state, settings->kind == TONVERT_CHIP_YM ? tonvert::chip_kind::ym : tonvert::chip_kind::ay,
        settings->clock, settings->sample_rate,
        settings->stereo == TONVERT_STEREO_ACB    ? tonvert::chip_stereo::acb
        : settings->stereo == TONVERT_STEREO_MONO ? tonvert::chip_stereo::mono
                                                  : tonvert::chip_stereo::abc);
    return TONVERT_OK;
}

void tonvert_chip_write(tonvert_chip* chip, const uint8_t registers[14]) {
    if (chip != nullptr && registers != nullptr) {
        tonvert::write_chip(tonvert::state_of(chip), registers);
    }
}

void tonvert_chip_render(tonvert_chip* chip, float* samples, size_t count) {
    if (chip != nullptr && samples != nullptr) {
        tonvert::render_chip(tonvert::state_of(chip), samples, count);
    }
}

}  // extern "C"
