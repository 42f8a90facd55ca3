// Decoding speed, from memory so that only the decoder is measured: the whole tune at once; frame
// by frame through the C interface's streaming decoder, as a player takes it; and through the same
// decoder 128 frames a call, as a program that reads whole tunes takes them. All count frames, so
// that their frames per second compare directly.
#include <benchmark/benchmark.h>

#include "bench_tunes.h"
#include "interface/tonvert.h"
#include "mym/decode_mym.h"

namespace tonvert {
namespace {

void decode_whole(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::size_t frames = 0;
    for (auto _ : state) {
        memory_bytes bytes{file.data(), file.size()};
        register_streams streams;
        status result = decode_mym(memory_source(bytes), streams);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(streams.values[0]);
        frames += streams.frame_count;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}

void decode_streaming(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::size_t frames = 0;
    for (auto _ : state) {
        tonvert_mym_decoder decoder;
        (void)tonvert_mym_open_memory(&decoder, file.data(), file.size());
        std::uint8_t registers[register_count];
        while (tonvert_mym_next_frame(&decoder, registers) == TONVERT_OK) {
            benchmark::DoNotOptimize(registers);
            ++frames;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}

// 128 frames a call, a block's worth, as the npm package's readFrames asks the module for them.
void decode_in_bulk(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::size_t frames = 0;
    for (auto _ : state) {
        tonvert_mym_decoder decoder;
        (void)tonvert_mym_open_memory(&decoder, file.data(), file.size());
        std::uint8_t registers[128][register_count];
        std::size_t count = 0;
        while (tonvert_mym_read_frames(&decoder, registers, 128, &count) == TONVERT_OK) {
            benchmark::DoNotOptimize(registers);
            frames += count;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}

void decode_worst_case(benchmark::State& state) {
    decode_whole(state, worst_case_mym(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(decode_worst_case)->Arg(1024)->Arg(8192)->Arg(65535)->Unit(benchmark::kMicrosecond);

void stream_worst_case(benchmark::State& state) {
    decode_streaming(state, worst_case_mym(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(stream_worst_case)->Arg(1024)->Arg(8192)->Arg(65535)->Unit(benchmark::kMicrosecond);

void bulk_worst_case(benchmark::State& state) {
    decode_in_bulk(state, worst_case_mym(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(bulk_worst_case)->Arg(1024)->Arg(8192)->Arg(65535)->Unit(benchmark::kMicrosecond);

void decode_typical(benchmark::State& state) {
    decode_whole(state, encode_mym(typical_tune(15000)));
}
BENCHMARK(decode_typical)->Unit(benchmark::kMicrosecond);

void stream_typical(benchmark::State& state) {
    decode_streaming(state, encode_mym(typical_tune(15000)));
}
BENCHMARK(stream_typical)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tonvert
