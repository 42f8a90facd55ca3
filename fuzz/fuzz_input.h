#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonvert {

// One fuzz input, split the way libFuzzer's FuzzedDataProvider splits it: the numbers that steer a
// run (where a fault strikes, which clocks, which path) are taken off its end, and what is left at
// the front is the data under test. A mutation of the data then leaves the plan alone and the
// other way round, and no byte is read as both.
struct fuzz_input {
    const std::uint8_t* data;
    std::size_t size;
};

// Takes a number from 0 to `max` off the end of the input: as many bytes as `max` needs, the first
// taken most significant, reduced modulo max + 1. Bytes past the input's start read as 0.
inline std::uint64_t take_number(fuzz_input& input, std::uint64_t max) {
    std::uint64_t value = 0;
    for (std::uint64_t left = max; left > 0; left >>= 8) {
        std::uint64_t byte = input.size > 0 ? input.data[--input.size] : 0;
        value = value << 8 | byte;
    }
    return max == UINT64_MAX ? value : value % (max + 1);
}

// The end of an input made on purpose, for the seeds: numbers put in the order in which they are
// taken, then appended to the data with put_plan.
inline void put_number(std::vector<std::uint8_t>& plan, std::uint64_t value, std::uint64_t max) {
    unsigned bytes = 0;
    for (std::uint64_t left = max; left > 0; left >>= 8) ++bytes;
    for (unsigned k = bytes; k-- > 0;) {
        plan.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
}

inline void put_plan(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& plan) {
    data.insert(data.end(), plan.rbegin(), plan.rend());
}

}  // namespace tonvert
