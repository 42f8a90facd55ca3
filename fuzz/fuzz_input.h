// Taking a fuzz target's plan of numbers off the end of its input.
#pragma once

#include <array>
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

// The numbers that steer one run, one for each item of a target's plan, each from 0 to its item's
// maximum.
template <std::size_t item_count>
using fuzz_plan = std::array<std::uint64_t, item_count>;

// Takes a plan off the end of the input, its items in order.
template <std::size_t item_count>
fuzz_plan<item_count> take_plan(fuzz_input& input,
                                const std::array<std::uint64_t, item_count>& maxima) {
    fuzz_plan<item_count> plan{};
    for (std::size_t item = 0; item < item_count; ++item) {
        plan[item] = take_number(input, maxima[item]);
    }
    return plan;
}

// Appends a plan to the data of a seed, so that take_plan reads it back and leaves the data.
template <std::size_t item_count>
void put_plan(std::vector<std::uint8_t>& data, const fuzz_plan<item_count>& plan,
              const std::array<std::uint64_t, item_count>& maxima) {
    std::vector<std::uint8_t> taken;  // the plan's bytes in the order in which they are taken
    for (std::size_t item = 0; item < item_count; ++item) {
        unsigned bytes = 0;
        for (std::uint64_t left = maxima[item]; left > 0; left >>= 8) ++bytes;
        for (unsigned k = bytes; k-- > 0;) {
            taken.push_back(static_cast<std::uint8_t>(plan[item] >> (8 * k)));
        }
    }
    data.insert(data.end(), taken.rbegin(), taken.rend());
}

}  // namespace tonvert
