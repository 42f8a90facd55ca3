// Random tunes, encoded with randomly drawn codes, decoded and written out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "mym/decode_mym.h"
#include "mym_encoder.h"
#include "psg/write_psg.h"
#include "psg_frames.h"

namespace tonvert {
namespace {

// The first seed of every frame count; TONVERT_ROUND_TRIP_SEED=n starts from n instead, which
// replays a failing case as the first round of its frame count.
unsigned first_seed() {
    const char* text = std::getenv("TONVERT_ROUND_TRIP_SEED");
    return text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 1;
}

// Decodes `file`, which encodes `tune`, and requires every register's frames back exactly, then
// writes the streams as PSG and requires the file to hold the tune.
void expect_round_trip(const tune_values& tune, const std::vector<std::uint8_t>& file) {
    memory_bytes bytes{file.data(), file.size()};
    register_streams streams;
    ASSERT_EQ(decode_mym(memory_source(bytes), streams), status::ok);
    std::size_t frame_count = tune[0].size();
    ASSERT_EQ(streams.frame_count, frame_count);
    for (unsigned r = 0; r < register_count; ++r) {
        auto [wanted, got] = std::mismatch(tune[r].begin(), tune[r].end(), streams.values[r]);
        ASSERT_TRUE(wanted == tune[r].end())
            << "R" << r << " frame " << wanted - tune[r].begin() << ": decoded " << unsigned{*got}
            << ", encoded " << unsigned{*wanted};
    }
    std::vector<std::uint8_t> psg;
    ASSERT_EQ(write_psg(memory_sink(psg), streams), status::ok);
    tune_values written;
    ASSERT_TRUE(psg_frames(psg, written));
    ASSERT_EQ(written, tune);
}

TEST(round_trip, random_tunes_in_random_encodings_come_back_exactly) {
    struct count_case {
        std::size_t frame_count;
        unsigned rounds;
    };
    // Frame counts at and around the block edges, and the largest there is.
    const count_case cases[] = {{0, 3},    {1, 40},   {127, 40}, {128, 40},
                                {129, 40}, {255, 20}, {256, 20}, {65535, 2}};
    code_counts counts;
    const unsigned seed = first_seed();
    for (const count_case& c : cases) {
        for (unsigned round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE(
                std::to_string(c.frame_count) + " frames, seed " + std::to_string(seed + round) +
                " (TONVERT_ROUND_TRIP_SEED=" + std::to_string(seed + round) + " replays it)");
            std::mt19937 random(seed + round);
            tune_values tune = random_tune(c.frame_count, random);
            expect_round_trip(tune, encode_mym_randomly(tune, random, counts));
            if (HasFatalFailure()) return;
        }
    }
    // Every kind of code came up, so the cases above really tried each of them.
    EXPECT_GT(counts.unchanged_sections, 0u);
    EXPECT_GT(counts.repeats, 0u);
    EXPECT_GT(counts.new_values, 0u);
    EXPECT_GT(counts.copies_from_previous_block, 0u);
    EXPECT_GT(counts.overlapping_copies, 0u);
    EXPECT_GT(counts.spilling_copies, 0u);
    EXPECT_GT(counts.copies_cut_at_the_end, 0u);
}

}  // namespace
}  // namespace tonvert
