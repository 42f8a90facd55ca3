// The whole conversion of a MYM file, with faults and clocks that the input chooses. Its end is a
// plan (fuzz_plans.h): where the source fails or how short its reads are, which allocation
// fails, where the sink refuses bytes, and the clocks; its front is the file. The decoder must end
// as the rules read code by code end, with the same values; the file must be written as exactly the
// PSG file of those values, each period moved to the clocks by a model of the rule that lives here;
// a failure must be the one the library promises, with what was written before it a prefix of the
// whole output and everything released.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_plans.h"
#include "mym/decode_mym.h"
#include "psg/write_psg.h"
#include "rescale/rescale_frame.h"
#include "run_settings.h"

namespace tonvert {
namespace {

// The allocator of one run: fills what it gives with the plan's byte, so that an entry the decoder
// never wrote shows, and fails the call the plan names.
struct planned_allocator {
    std::uint64_t calls = 0;
    std::uint64_t failing_call = 0;
    std::uint8_t fill = 0;
    bool refused = false;
};
planned_allocator allocator;

void* allocate_planned(std::size_t size) {
    if (allocator.calls++ == allocator.failing_call) {
        allocator.refused = true;
        return nullptr;
    }
    void* memory = std::malloc(size);
    if (memory != nullptr) std::memset(memory, allocator.fill, size);
    return memory;
}

// The clock ratio that the plan asks for, as the front end forms it from the two clocks' texts;
// `streams` holds the decoded tune, of which a period may be chosen.
double clock_ratio(const conversion_plan& plan, const register_streams& streams) {
    double nudge = static_cast<double>(plan[ratio_nudge]) - 32768;
    double from = std::ldexp(1.0, static_cast<int>(plan[clock_scale]) - 32);
    double to = 0;
    switch (plan[ratio_kind]) {
    case 0: to = 1 + std::ldexp(nudge, -46); break;      // near 1, where periods stay as they are
    case 1: to = 32768 + std::ldexp(nudge, -30); break;  // where products may leave 32 bits
    case 2: {
        // A product within 8 of 2^31, in steps of 1/4096, for one period of one frame of the tune.
        unsigned period = 1;
        if (streams.frame_count > 0) {
            std::size_t f = plan[ratio_choice] % streams.frame_count;
            unsigned fine = (plan[ratio_choice] >> 16) % 4 * 2;
            fine = fine == 6 ? envelope_fine : fine;
            period = streams.values[fine][f] + 256u * streams.values[fine + 1][f];
        }
        to = (2147483648.0 + std::ldexp(nudge, -12)) / (period > 0 ? period : 1);
        break;
    }
    case 3: from = 0, to = 1; break;                                            // infinite
    case 4: from = 0, to = -1; break;                                           // minus infinite
    case 5: from = 0, to = 0; break;                                            // not a number
    case 6: to = -1.0 - static_cast<double>(plan[ratio_choice] % 4096); break;  // negative
    default: to = static_cast<double>(plan[ratio_choice]) / (nudge + 32769); break;
    }
    to *= from != 0 ? from : 1;
    char from_text[40];
    char to_text[40];
    (void)std::snprintf(from_text, sizeof from_text, "%.17g", from);
    (void)std::snprintf(to_text, sizeof to_text, "%.17g", to);
    const char* arguments[] = {"in.mym", "out.psg", from_text, to_text};
    run_settings settings;
    require(parse_run_settings(4, arguments, settings) == run_failure::none,
            "four arguments refused");
    return settings.freq_to / settings.freq_from;
}

// Whether the tune's arrays hold `values`, the 14 arrays of the reference back to back.
bool holds_values(const register_streams& streams, const std::vector<std::uint8_t>& values) {
    for (unsigned r = 0; r < register_count; ++r) {
        if (std::memcmp(streams.values[r], values.data() + r * stream_length(streams),
                        streams.frame_count) != 0) {
            return false;
        }
    }
    return true;
}

void rescale_one_frame(const frame_adjustment& adjustment, std::size_t /*frame*/,
                       std::uint8_t* registers) {
    rescale_frame(registers, adjustment.value);
}

// Writes the decoded tune as the plan says and checks every byte against the model's file, and
// that the tune is left as it was.
void check_writing(const conversion_plan& plan, const register_streams& streams,
                   const std::vector<std::uint8_t>& values) {
    static std::vector<std::uint8_t> expected;
    double rescale_ratio = plan[writer_path] != 0 ? clock_ratio(plan, streams) : 0;
    frame_adjustment adjustment;
    if (plan[writer_path] == 1) {
        adjustment = rescale_adjustment(rescale_ratio);
    } else if (plan[writer_path] == 2) {
        adjustment.adjust = rescale_one_frame;
        adjustment.value = rescale_ratio;
    }
    model_psg(values.data(), stream_length(streams), streams.frame_count,
              plan[writer_path] != 0 ? &rescale_ratio : nullptr, expected);

    checking_sink sink{expected, expected.size()};
    if (plan[write_fails] == 0) sink.room = plan[failing_write_at] % (expected.size() + 1);
    status written = write_psg({&sink, write_checked}, streams, adjustment);
    if (sink.room < expected.size()) {
        require(written == status::destination_write_failed, "a refused write was not reported");
        require(sink.taken == sink.room, "the writer stopped before the sink refused");
    } else {
        require(written == status::ok, "the writer failed on a sink that takes everything");
        require(sink.taken == expected.size(), "the file is cut short");
    }
    require(holds_values(streams, values), "the writer changed the tune");
}

}  // namespace
}  // namespace tonvert

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tonvert;
    fuzz_input input{data, size};
    const conversion_plan plan = take_plan(input, conversion_maxima);
    planned_file file = plan_file(input, plan);
    allocator = {0, plan[failing_allocation], static_cast<std::uint8_t>(plan[memory_fill])};

    register_streams streams;
    status decoded = decode_mym(planned_source(file), streams, allocate_planned);
    if (allocator.refused) {
        require(decoded == status::out_of_memory, "a failed allocation was not reported");
        for (const std::uint8_t* array : streams.values) {
            require(array == nullptr, "an array is left after a failed allocation");
        }
        return 0;
    }
    static std::vector<std::uint8_t> values;
    require(decoded == reference_outcome(file, values),
            "the outcome is not that of the rules read code by code");
    if (decoded != status::ok) {
        return 0;
    }
    require(streams.frame_count == file.frame_count, "the frame count is not the header's");
    require(holds_values(streams, values),
            "the values are not those of the rules read code by code");
    check_writing(plan, streams, values);
    return 0;
}
