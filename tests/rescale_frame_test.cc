// The clock rescaler: each period scaled, truncated and limited, and runs as frame by frame.
#include "rescale/rescale_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tonvert {
namespace {

using frame_values = std::array<std::uint8_t, register_count>;

// R0..R5 three tone periods, R6 noise, R7 mixer, R8..R10 amplitudes, R11/R12 envelope, R13 shape.
const frame_values typical = {0xE8, 0x03, 0x00, 0x0C, 0x03, 0x00, 20,
                              0x38, 0x1F, 0x10, 0x0C, 0x40, 0x9C, 0x0E};
const frame_values all_periods_0 = {0, 0, 0, 0, 0, 0, 0, 0x38, 0x1F, 0x10, 0x0C, 0, 0, 0x0E};

struct rescale_case {
    const char* what;
    double freq_from;
    double freq_to;
    frame_values before;
    frame_values after;
};

TEST(rescale_frame, scales_truncates_and_limits_each_period) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const rescale_case cases[] = {
        {"the same clock changes nothing", 1773400, 1773400, typical, typical},
        {"ratio 2: 0x3E8 doubles, 0xC00 and 20 and 0x9C40 reach their tops",
         1e6,
         2e6,
         typical,
         {0xD0, 0x07, 0xFF, 0x0F, 0x06, 0x00, 31, 0x38, 0x1F, 0x10, 0x0C, 0xFF, 0xFF, 0x0E}},
        {"ratio 0.5 truncates: 3 gives 1, noise 1 gives 0",
         2,
         1,
         {3, 0, 3, 0, 1, 0, 1, 0x38, 0x1F, 0x10, 0x0C, 1, 0, 0x0E},
         {1, 0, 1, 0, 0, 0, 0, 0x38, 0x1F, 0x10, 0x0C, 0, 0, 0x0E}},
        {"ratio 1.25 takes the envelope past 4095",
         4,
         5,
         {0, 0, 0, 0, 0, 0, 0, 0x38, 0x1F, 0x10, 0x0C, 0xA0, 0x0F, 0x0E},
         {0, 0, 0, 0, 0, 0, 0, 0x38, 0x1F, 0x10, 0x0C, 0x88, 0x13, 0x0E}},
        {"freq_from 0 makes the ratio infinite", 0, 2e6, typical, all_periods_0},
        {"0 over 0 is not a number", 0, 0, typical, all_periods_0},
        {"a NaN clock", nan, 2e6, typical, all_periods_0},
        {"freq_from negative", -1773400, 2e6, typical, all_periods_0},
        {"freq_to negative", 1773400, -2e6, typical, all_periods_0},
        {"both negative is ratio 2",
         -1e6,
         -2e6,
         typical,
         {0xD0, 0x07, 0xFF, 0x0F, 0x06, 0x00, 31, 0x38, 0x1F, 0x10, 0x0C, 0xFF, 0xFF, 0x0E}},
        {"a huge ratio leaves the 32-bit range", 1, 1e300, typical, all_periods_0},
        {"ratio 1e7: period 1 is limited to the top, period 0x3E8 passes 2^31 and gives 0",
         1,
         1e7,
         {1, 0, 0xE8, 0x03, 0, 0, 1, 0x38, 0x1F, 0x10, 0x0C, 1, 0, 0x0E},
         {0xFF, 0x0F, 0, 0, 0, 0, 31, 0x38, 0x1F, 0x10, 0x0C, 0xFF, 0xFF, 0x0E}},
        {"values wider than the registers are limited too",
         1,
         1,
         {0xFF, 0xFF, 0, 0xF0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0xFF, 0x0F, 0xFF, 0x0F, 0, 0, 31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const rescale_case& c : cases) {
        SCOPED_TRACE(c.what);
        frame_values frame = c.before;
        rescale_frame(frame.data(), c.freq_to / c.freq_from);
        EXPECT_EQ(frame, c.after);
    }
}

// Ratios from 0 up to 2^15 keep every product of a period, at most 0xFFFF, below 2^31; beyond
// that the largest periods leave the 32-bit range and give 0, while smaller ones still reach
// their tops.
TEST(rescale_frame, products_either_side_of_the_32_bit_edge) {
    struct edge_case {
        const char* what;
        double rescale_ratio;
        unsigned envelope_period;
        unsigned tone_period;
        unsigned expected_envelope;
        unsigned expected_tone;
    };
    const edge_case cases[] = {
        {"just below 2^15: 0xFFFF stays in range and reaches the top", 32767.99, 0xFFFF, 1, 0xFFFF,
         0xFFF},
        {"2^15: 0xFFFF times it is still below 2^31", 32768, 0xFFFF, 0, 0xFFFF, 0},
        {"just above 2^15: 0xFFFF passes 2^31 and gives 0, period 1 the top", 32769, 0xFFFF, 1, 0,
         0xFFF},
        {"above 2^15, a period that stays below 2^31", 32769, 0x100, 0x100, 0xFFFF, 0xFFF},
        {"0 scales everything to 0", 0, 0xFFFF, 0xFFF, 0, 0},
        {"minus 0 too", -0.0, 0xFFFF, 0xFFF, 0, 0},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.what);
        frame_values frame{};
        frame[envelope_fine] = static_cast<std::uint8_t>(c.envelope_period & 0xFF);
        frame[envelope_coarse] = static_cast<std::uint8_t>(c.envelope_period >> 8);
        frame[tone_b_fine] = static_cast<std::uint8_t>(c.tone_period & 0xFF);
        frame[tone_b_coarse] = static_cast<std::uint8_t>(c.tone_period >> 8);
        rescale_frame(frame.data(), c.rescale_ratio);
        EXPECT_EQ(frame[envelope_fine] + 256u * frame[envelope_coarse], c.expected_envelope);
        EXPECT_EQ(frame[tone_b_fine] + 256u * frame[tone_b_coarse], c.expected_tone);
    }
}

// A run of frames is scaled several at a time, in code that frames one by one never reach: both
// must give the same bytes, for ratios inside and outside the range that needs no checks, and for
// values beyond what the registers hold. Frames outside the run stay as they were.
TEST(rescale_frame, a_run_of_frames_comes_out_as_frame_by_frame) {
    const double ratios[] = {2000000.0 / 1773400,
                             1773400.0 / 2000000,
                             0.5,
                             2,
                             1,
                             0,
                             32767.99,
                             40000,
                             1e300,
                             -1.5,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (double rescale_ratio : ratios) {
        SCOPED_TRACE(rescale_ratio);
        // 1000 frames register by register, of which the run is frames 100 to 900; and the same
        // frames one by one, frame by frame.
        std::mt19937 random(7);
        std::vector<std::vector<std::uint8_t>> original(register_count);
        for (std::vector<std::uint8_t>& values : original) {
            for (std::size_t f = 0; f < 1000; ++f)
                values.push_back(static_cast<std::uint8_t>(random()));
        }
        std::vector<std::vector<std::uint8_t>> arrays = original;
        frame_run run{100, 801, {}};
        for (unsigned r = 0; r < register_count; ++r) run.values[r] = arrays[r].data() + run.first;
        rescale_frames(run, rescale_ratio);
        for (std::size_t f = 0; f < 1000; ++f) {
            frame_values frame;
            for (unsigned r = 0; r < register_count; ++r) frame[r] = original[r][f];
            if (f >= 100 && f < 901) rescale_frame(frame.data(), rescale_ratio);
            for (unsigned r = 0; r < register_count; ++r) {
                ASSERT_EQ(arrays[r][f], frame[r]) << "R" << r << " frame " << f;
            }
        }
    }
}

}  // namespace
}  // namespace tonvert
