// The C interface's whole conversion from memory to memory, the native yardstick of the npm
// package's convert: the tune copied into memory kept for it, read from there through a read
// function, written through a write function into room for the largest PSG file, and copied out
// into a new array, as the package copies its tune in and its PSG file out. The worst case, with
// and without a pair of clocks.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_tunes.h"
#include "core/byte_streams.h"
#include "interface/tonvert.h"

namespace tonvert {
namespace {

bool write_memory(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto** next = static_cast<std::uint8_t**>(context);
    std::memcpy(*next, bytes, count);
    *next += count;
    return true;
}

void convert(benchmark::State& state, double rescale_ratio) {
    const std::vector<std::uint8_t> file = worst_case_mym(65535);
    // The module's memory, which the package allocates once and keeps.
    std::vector<std::uint8_t> tune(file.size());
    std::vector<std::uint8_t> room(16 + 29 * 65535 + 1);
    for (auto _ : state) {
        std::memcpy(tune.data(), file.data(), file.size());
        memory_bytes bytes{tune.data(), tune.size()};
        byte_source source = memory_source(bytes);
        std::uint8_t* end = room.data();
        if (tonvert_convert(source.read, source.context, write_memory, &end, rescale_ratio) !=
            TONVERT_OK) {
            std::abort();
        }
        // The PSG file, a new array for the caller to keep.
        std::vector<std::uint8_t> psg(room.data(), end);
        benchmark::DoNotOptimize(psg.data());
    }
}

void convert_worst_case(benchmark::State& state) {
    convert(state, 1.0);
}
BENCHMARK(convert_worst_case)->Unit(benchmark::kMillisecond);

void convert_worst_case_with_clocks(benchmark::State& state) {
    convert(state, 2000000.0 / 1773400.0);
}
BENCHMARK(convert_worst_case_with_clocks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tonvert
