// Writing speed, into a sink that only counts, so that only the writer (and the rescaler) is
// measured.
#include <benchmark/benchmark.h>

#include "bench_tunes.h"
#include "mym/decode_mym.h"
#include "psg/write_psg.h"
#include "rescale/rescale_frame.h"

namespace tonvert {
namespace {

// The sink holds only the address of `count`, so `count` must outlive it. Sizes are added and
// never reset, which lets one counter span many files.
byte_sink counting_sink(std::size_t& count) {
    return {&count, [](void* context, const std::uint8_t*, std::size_t size) {
                *static_cast<std::size_t*>(context) += size;
                return true;
            }};
}

// Aborts on a tune that does not decode, so that no partial streams are ever timed.
void decode(const std::vector<std::uint8_t>& file, register_streams& streams) {
    memory_bytes bytes{file.data(), file.size()};
    if (decode_mym(memory_source(bytes), streams) != status::ok) {
        std::abort();
    }
}

// Decoding and the choice of adjustment come before the loop and so stay out of the timing; every
// pass writes the same streams.
void write(benchmark::State& state, const std::vector<std::uint8_t>& file, bool rescaling) {
    register_streams streams;
    decode(file, streams);
    frame_adjustment adjustment =
        rescaling ? rescale_adjustment(2000000.0 / 1773400.0) : frame_adjustment{};
    // Summed over all passes, as SetBytesProcessed wants the run's total, from which the library
    // derives bytes per second.
    std::size_t written = 0;
    for (auto _ : state) {
        status result = write_psg(counting_sink(written), streams, adjustment);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
}

void write_worst_case(benchmark::State& state) {
    write(state, worst_case_mym(static_cast<std::size_t>(state.range(0))), false);
}
BENCHMARK(write_worst_case)->Arg(1024)->Arg(8192)->Arg(65535)->Unit(benchmark::kMicrosecond);

// Same tune as write_worst_case at 65535, so the difference between the two times is what
// rescaling costs.
void write_worst_case_rescaled(benchmark::State& state) {
    write(state, worst_case_mym(65535), true);
}
BENCHMARK(write_worst_case_rescaled)->Unit(benchmark::kMicrosecond);

void write_typical(benchmark::State& state) {
    write(state, encode_mym(typical_tune(15000)), false);
}
BENCHMARK(write_typical)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tonvert
