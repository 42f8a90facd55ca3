// Decoding speed, from memory so that only the decoder is measured.
#include <benchmark/benchmark.h>

#include "bench_tunes.h"
#include "mym/decode_mym.h"

namespace tonvert {
namespace {

void decode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    for (auto _ : state) {
        memory_bytes bytes{file.data(), file.size()};
        register_streams streams;
        status result = decode_mym(memory_source(bytes), streams);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(streams.values[0]);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

void decode_worst_case(benchmark::State& state) {
    decode(state, worst_case_mym(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(decode_worst_case)->Arg(1024)->Arg(8192)->Arg(65535)->Unit(benchmark::kMicrosecond);

void decode_typical(benchmark::State& state) {
    decode(state, encode_mym(typical_tune(15000)));
}
BENCHMARK(decode_typical)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tonvert
