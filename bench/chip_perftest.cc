// Rendering speed of the sound chip through the C interface, in stereo samples a second at
// 44,100 Hz, on a typical tune and on the worst case, a new random value in every register every
// frame; and, built from its own folder when it is there, ayumi's on the same frames, as a
// yardstick.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_tunes.h"
#include "interface/tonvert.h"
#ifdef TONVERT_AYUMI
#include "ayumi_frames.h"
#endif

namespace tonvert {
namespace {

constexpr std::uint32_t sample_rate = 44100;
constexpr double clock = 1773400;
constexpr std::size_t frame_length = sample_rate / 50;
constexpr std::size_t frame_count = 3000;  // a minute

using frames = std::vector<std::array<std::uint8_t, register_count>>;

frames frames_of(const tune_values& tune) {
    frames result(tune[0].size());
    for (std::size_t f = 0; f < result.size(); ++f) {
        for (std::size_t r = 0; r < register_count; ++r) result[f][r] = tune[r][f];
    }
    return result;
}

frames random_frames() {
    std::mt19937 random(5);
    frames result(frame_count);
    for (auto& frame : result) {
        for (auto& value : frame) value = static_cast<std::uint8_t>(random());
    }
    return result;
}

void render_chip(benchmark::State& state, const frames& tune) {
    std::vector<float> samples(2 * frame_length);
    for (auto _ : state) {
        tonvert_chip chip;
        tonvert_chip_settings settings{TONVERT_CHIP_AY, clock, sample_rate, TONVERT_STEREO_ABC};
        (void)tonvert_chip_open(&chip, &settings);
        for (const auto& frame : tune) {
            tonvert_chip_write(&chip, frame.data());
            tonvert_chip_render(&chip, samples.data(), frame_length);
            benchmark::DoNotOptimize(samples.data());
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(tune.size() * frame_length));
}

void chip_typical(benchmark::State& state) {
    render_chip(state, frames_of(typical_tune(frame_count)));
}
BENCHMARK(chip_typical)->Unit(benchmark::kMillisecond);

void chip_worst_case(benchmark::State& state) {
    render_chip(state, random_frames());
}
BENCHMARK(chip_worst_case)->Unit(benchmark::kMillisecond);

#ifdef TONVERT_AYUMI
// ayumi given each frame as its own players give it, panned as ABC.
void render_ayumi(benchmark::State& state, const frames& tune) {
    static struct ayumi ay;  // 40 KB
    std::vector<float> samples(2 * frame_length);
    for (auto _ : state) {
        start_ayumi(ay, clock, static_cast<int>(sample_rate));
        for (const auto& frame : tune) {
            write_ayumi_frame(ay, frame.data());
            ayumi_samples(ay, samples.data(), frame_length);
            benchmark::DoNotOptimize(samples.data());
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(tune.size() * frame_length));
}

void ayumi_typical(benchmark::State& state) {
    render_ayumi(state, frames_of(typical_tune(frame_count)));
}
BENCHMARK(ayumi_typical)->Unit(benchmark::kMillisecond);

void ayumi_worst_case(benchmark::State& state) {
    render_ayumi(state, random_frames());
}
BENCHMARK(ayumi_worst_case)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace tonvert
