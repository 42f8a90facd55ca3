// The packer through the C interface, on any frames: the file it writes must keep the portable
// rules, decode to the frames masked to their registers' widths from either starting last value,
// be no longer than the quick packers' parse, and, when the write function refuses bytes where the
// plan says, have been written up to there and no further, every later call reporting the refusal.
#include <cstdint>
#include <vector>

#include "core/register_streams.h"
#include "fuzz_checks.h"
#include "fuzz_plans.h"
#include "interface/tonvert.h"
#include "mym_encoder.h"
#include "psg_frames.h"
#include "reference_decoder.h"

namespace tonvert {
namespace {

// Packs `tune` through `write`; returns the first failure, or TONVERT_OK, having checked that
// every call after a failure reports it.
tonvert_status pack_into(const tune_values& tune, tonvert_write_function write, void* context) {
    std::size_t frame_count = tune[0].size();
    static tonvert_mym_packer packer;
    tonvert_status result = tonvert_mym_pack_open(&packer, frame_count, write, context);
    tonvert_status failure = result;
    for (std::size_t f = 0; f < frame_count; ++f) {
        std::uint8_t registers[register_count];
        for (unsigned r = 0; r < register_count; ++r) registers[r] = tune[r][f];
        result = tonvert_mym_pack_frame(&packer, registers);
        require(failure == TONVERT_OK || result == failure, "a failed packer took a frame");
        if (failure == TONVERT_OK) failure = result;
    }
    result = tonvert_mym_pack_finish(&packer);
    require(failure == TONVERT_OK || result == failure, "a failed packer finished");
    require(result == TONVERT_OK || result == TONVERT_WRITE_FAILED,
            "the packer failed otherwise than by a refused write");
    require(tonvert_mym_pack_finish(&packer) ==
                (result == TONVERT_OK ? TONVERT_INVALID_ARGUMENT : result),
            "a finished packer finished again");
    return result;
}

void fuzz_packer(const std::uint8_t* data, std::size_t size) {
    fuzz_input input{data, size};
    pack_plan plan = take_plan(input, pack_maxima);
    std::size_t frame_count = plan[pack_frame_count];
    if (plan[pack_frame_count_cut] != 0) frame_count &= 0x1FF;
    tune_values tune(register_count, std::vector<std::uint8_t>(frame_count));
    for (std::size_t f = 0; f < frame_count; ++f) {
        for (unsigned r = 0; r < register_count; ++r) {
            std::size_t at = f * register_count + r;
            tune[r][f] = input.size == 0 ? 0 : input.data[at % input.size];
        }
    }

    // The whole file first, into a sink that takes everything; then again into one that refuses
    // where the plan says.
    static std::vector<std::uint8_t> file;
    file.clear();
    const byte_sink whole = memory_sink(file);
    require(pack_into(tune, whole.write, whole.context) == TONVERT_OK, "the packer refused a tune");

    std::uint64_t bits = 0;
    require(broken_portable_rule(file, &bits).empty(), "the packed file breaks a portable rule");
    require(file.size() == 2 + (bits + 7) / 8, "the packed file is longer than its codes");
    for (unsigned r = 0; r < register_count; ++r) {
        for (std::uint8_t& value : tune[r]) {
            value = static_cast<std::uint8_t>(value & ((1u << register_widths[r]) - 1));
        }
    }
    for (std::uint8_t starting_value : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        tune_values frames;
        require(reference_decode(file, frames, starting_value) == status::ok,
                "the packed file does not decode");
        require(frames == tune, "the packed file decodes to other frames");
    }
    if (frame_count <= 4 * block_length) {
        std::uint64_t greedy_bits = 0;
        broken_portable_rule(encode_mym_greedy(tune), &greedy_bits);
        require(bits <= greedy_bits, "the packed file is longer than a greedy parse");
    }

    if (plan[pack_write_fails] == 0) {
        checking_sink sink{file, plan[pack_failing_write_at] % (file.size() + 1)};
        tonvert_status result = pack_into(tune, write_checked, &sink);
        require(result == (sink.room < file.size() ? TONVERT_WRITE_FAILED : TONVERT_OK),
                "the packer did not report the refused write");
    }
}

}  // namespace
}  // namespace tonvert

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tonvert::fuzz_packer(data, size);
    return 0;
}
