// Tests of the packer through the C interface: round trips under decoders of either starting
// value, the portable rules, the fewest bits against an exhaustive search, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/register_streams.h"
#include "interface/tonvert.h"
#include "mym_encoder.h"
#include "reference_decoder.h"

namespace tonvert {
namespace {

bool append(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    out->insert(out->end(), bytes, bytes + count);
    return true;
}

std::vector<std::uint8_t> pack(const tune_values& tune) {
    std::size_t frame_count = tune[0].size();
    std::vector<std::uint8_t> out;
    tonvert_mym_packer packer;
    EXPECT_EQ(tonvert_mym_pack_open(&packer, frame_count, append, &out), TONVERT_OK);
    for (std::size_t f = 0; f < frame_count; ++f) {
        std::uint8_t registers[register_count];
        for (unsigned r = 0; r < register_count; ++r) registers[r] = tune[r][f];
        EXPECT_EQ(tonvert_mym_pack_frame(&packer, registers), TONVERT_OK);
    }
    EXPECT_EQ(tonvert_mym_pack_finish(&packer), TONVERT_OK);
    return out;
}

tune_values masked(tune_values tune) {
    for (unsigned r = 0; r < register_count; ++r) {
        for (std::uint8_t& value : tune[r]) {
            value = static_cast<std::uint8_t>(value & ((1u << register_widths[r]) - 1));
        }
    }
    return tune;
}

// The bits of the packed file's codes, after checking that it keeps the portable rules, decodes
// to the tune from either starting value, and ends in the byte that its last bit is in, padded
// with 0 bits, so that the library's decoder finds it whole.
std::uint64_t checked_bits(const tune_values& tune, const std::vector<std::uint8_t>& file) {
    std::uint64_t bits = 0;
    EXPECT_EQ(broken_portable_rule(file, &bits), "");
    EXPECT_EQ(file.size(), 2 + (bits + 7) / 8);
    if (bits % 8 != 0) {
        EXPECT_EQ(file.back() & ((1u << (8 - bits % 8)) - 1), 0u);
    }
    tonvert_mym_decoder decoder;
    EXPECT_EQ(tonvert_mym_open_memory(&decoder, file.data(), file.size()), TONVERT_OK);
    std::uint8_t registers[register_count];
    while (tonvert_mym_next_frame(&decoder, registers) == TONVERT_OK) {
    }
    EXPECT_FALSE(tonvert_mym_truncated(&decoder));
    for (unsigned starting_value : {0x00u, 0xFFu}) {
        tune_values frames;
        EXPECT_EQ(reference_decode(file, frames, static_cast<std::uint8_t>(starting_value)),
                  status::ok);
        EXPECT_EQ(frames, masked(tune)) << "from last values " << starting_value;
    }
    return bits;
}

tune_values tune_of(std::size_t frame_count, std::uint8_t value) {
    return tune_values(register_count, std::vector<std::uint8_t>(frame_count, value));
}

struct round_trip_case {
    const char* what;
    tune_values tune;
};

std::vector<round_trip_case> round_trip_cases() {
    std::mt19937 random(26);
    std::vector<round_trip_case> cases;
    for (std::size_t frame_count : {1, 2, 12, 127, 128, 129, 255, 256, 257, 1000, 4099}) {
        cases.push_back({"a random tune", random_tune(frame_count, random)});
    }
    cases.push_back({"the longest random tune", random_tune(max_frame_count, random)});
    cases.push_back({"no frames", tune_of(0, 0)});
    cases.push_back({"one frame of 0", tune_of(1, 0)});
    tune_values silence = tune_of(1000, 0);
    silence[envelope_shape].assign(1000, shape_not_written);
    cases.push_back({"silence, the shape never written", silence});
    tune_values wide = tune_of(700, 0);
    for (auto& values : wide) {
        for (std::uint8_t& value : values) value = static_cast<std::uint8_t>(random());
    }
    cases.push_back({"values wider than their registers", wide});
    tune_values shapes = random_tune(600, random);
    const std::uint8_t shape_values[] = {0x00, 0x0F, 0x10, 0xFE, 0xFF};
    for (std::size_t f = 0; f < 600; ++f) {
        shapes[envelope_shape][f] = shape_values[f / (1 + f % 7) % std::size(shape_values)];
    }
    cases.push_back({"the shape's edge values", shapes});
    // Blocks that each hold one value, its first frame's, which the block before holds in its
    // last frames: a spilling copy can leave it as the last value.
    tune_values steps = tune_of(std::size_t{6} * block_length, 0);
    for (unsigned r = 0; r < register_count; ++r) {
        for (std::size_t f = 0; f < steps[r].size(); ++f) {
            std::size_t block = f / block_length;
            steps[r][f] = static_cast<std::uint8_t>(f % block_length < 120 ? block : block + 1);
        }
    }
    cases.push_back({"blocks that end with the next block's value", steps});
    return cases;
}

TEST(pack_mym, round_trips_and_keeps_the_portable_rules) {
    for (const round_trip_case& test : round_trip_cases()) {
        SCOPED_TRACE(std::string(test.what) + " of " + std::to_string(test.tune[0].size()) +
                     " frames");
        std::vector<std::uint8_t> file = pack(test.tune);
        std::uint64_t bits = checked_bits(test.tune, file);
        // Never longer than the quick packers' parse of the same frames.
        std::vector<std::uint8_t> greedy = encode_mym_greedy(masked(test.tune));
        std::uint64_t greedy_bits = 0;
        ASSERT_EQ(broken_portable_rule(greedy, &greedy_bits), "");
        EXPECT_LE(bits, greedy_bits);
    }
}

// The fewest bits of one register's codes over a whole tune, found by trying every code at every
// step, the decoder's rules applied to the frames for real: a shortest path over the decoder's
// position, whether a section's flag is next, and its last value. The codes kept are the portable
// ones; `spills` says whether a copy may run on past a block that is not the last.
// NOLINTBEGIN(misc-no-recursion): a search over the decoder's states, each met once, as deep as
// the tune has frames.
struct exhaustive_search {
    static constexpr std::int64_t none = std::int64_t{1} << 40;

    const std::vector<std::uint8_t>& values;
    unsigned width;
    bool spills;
    std::size_t end = (values.size() + block_length - 1) / block_length * block_length;
    std::vector<std::int64_t> memo = std::vector<std::int64_t>((end + 1) * 2 * 256, -1);

    std::int64_t fewest_bits() { return from(0, true, 0); }

    bool free(std::size_t p) const { return p >= values.size(); }

    std::int64_t from(std::size_t p, bool flag_next, std::uint8_t last) {
        if (p == end) return 0;
        if (free(p)) last = 0;  // what a free frame holds matters to nothing
        std::int64_t& known = memo[(p * 2 + flag_next) * 256 + last];
        if (known >= 0) return known;
        known = flag_next ? section(p, last) : code(p, last);
        return known;
    }

    std::int64_t section(std::size_t p, std::uint8_t last) {
        std::int64_t best = 1 + from(p, false, last);
        bool unchanged = p > 0;
        for (std::size_t q = p; q < p + block_length; ++q) {
            unchanged = unchanged && (free(q) || values[q] == last);
        }
        if (unchanged) best = std::min(best, 1 + from(p + block_length, true, last));
        return best;
    }

    // Where the codes go on from once they have covered up to frame q.
    std::int64_t after(std::size_t q, std::uint8_t last) {
        return from(q, q % block_length == 0, last);
    }

    std::int64_t code(std::size_t p, std::uint8_t last) {
        std::size_t block_end = p - p % block_length + block_length;
        std::int64_t best = none;
        if (p > 0 && (free(p) || values[p] == last)) best = 1 + after(p + 1, last);
        if (free(p)) {
            best = std::min(best, 2 + std::int64_t{width} + after(p + 1, 0));
        } else {
            best = std::min(best, 2 + std::int64_t{width} + after(p + 1, values[p]));
        }
        if (free(p)) {
            // Where nothing must match, every distance gives the same: only the length counts.
            for (std::size_t n = 1; p + n <= block_end; ++n)
                best = std::min(best, 16 + after(p + n, 0));
            return best;
        }
        bool last_block = block_end >= values.size();
        std::vector<std::uint8_t> decoded(values.begin(), values.end());
        decoded.resize(end + block_length);
        for (std::size_t distance = 1; distance <= block_length && distance <= p; ++distance) {
            for (std::size_t n = 1; n <= block_length; ++n) {
                std::size_t q = p + n - 1;
                if (last_block && q >= block_end) break;
                if (!last_block && q >= block_end && !spills) break;
                decoded[q] = decoded[q - distance];
                if (q < values.size() && q < block_end && decoded[q] != values[q]) break;
                std::size_t next = std::min(q + 1, block_end);
                best = std::min(best, 16 + after(next, decoded[q]));
            }
            std::copy(values.begin() + static_cast<std::ptrdiff_t>(p),
                      values.begin() +
                          static_cast<std::ptrdiff_t>(std::min(values.size(), p + block_length)),
                      decoded.begin() + static_cast<std::ptrdiff_t>(p));
        }
        return best;
    }
};
// NOLINTEND(misc-no-recursion)

struct search_totals {
    std::int64_t each_section_alone = 0;  // no copy runs past its block
    std::int64_t any_portable = 0;
};

search_totals exhaustive_totals(const tune_values& tune) {
    search_totals totals;
    for (unsigned r = 0; r < register_count; ++r) {
        totals.each_section_alone +=
            exhaustive_search{tune[r], register_widths[r], false}.fewest_bits();
        totals.any_portable += exhaustive_search{tune[r], register_widths[r], true}.fewest_bits();
    }
    return totals;
}

// A tune whose registers each take a few values, in short runs and repeated patterns.
tune_values few_values_tune(std::size_t frame_count, std::mt19937& random) {
    tune_values tune = tune_of(frame_count, 0);
    for (unsigned r = 0; r < register_count; ++r) {
        auto top = static_cast<std::uint8_t>((1u << register_widths[r]) - 1);
        std::uint8_t palette[3] = {0, top, static_cast<std::uint8_t>(random() & top)};
        std::size_t period = 1 + random() % 6;
        for (std::size_t f = 0; f < frame_count; ++f) {
            bool patterned = random() % 4 != 0;
            tune[r][f] = f >= period && patterned ? tune[r][f - period] : palette[random() % 3];
        }
    }
    return tune;
}

TEST(pack_mym, nothing_smaller_in_one_block) {
    // Tunes of 1 to 12 frames: one block, mostly free frames, and no block after it to spill into,
    // so the fewest bits of each section are the fewest there are.
    std::mt19937 random(12);
    for (std::size_t frame_count = 1; frame_count <= 12; ++frame_count) {
        for (const tune_values& tune :
             {random_tune(frame_count, random), few_values_tune(frame_count, random)}) {
            SCOPED_TRACE(std::to_string(frame_count) + " frames");
            std::uint64_t bits = checked_bits(tune, pack(tune));
            EXPECT_EQ(bits, exhaustive_totals(tune).any_portable);
        }
    }
}

TEST(pack_mym, nothing_smaller_over_two_blocks_and_section_optimal_beyond) {
    // Over two blocks the packer weighs the first block's endings against the last block's
    // sections, so nothing portable is smaller; over more it is never above the sum of each
    // section's fewest bits alone.
    std::mt19937 random(128);
    for (std::size_t frame_count : {129, 150, 200, 256, 300, 384}) {
        SCOPED_TRACE(std::to_string(frame_count) + " frames");
        tune_values tune = few_values_tune(frame_count, random);
        std::uint64_t bits = checked_bits(tune, pack(tune));
        search_totals totals = exhaustive_totals(tune);
        EXPECT_LE(totals.any_portable, totals.each_section_alone);
        if (frame_count <= 2 * block_length) {
            EXPECT_EQ(bits, totals.any_portable);
        } else {
            EXPECT_GE(bits, totals.any_portable);
            EXPECT_LE(bits, totals.each_section_alone);
        }
    }
}

// A write function that takes `allowed` calls and refuses the rest, counting all of them.
struct refusing_writer {
    std::size_t allowed;
    std::size_t calls = 0;
};

bool refuse_after(void* context, const std::uint8_t* /*bytes*/, std::size_t /*count*/) {
    auto* writer = static_cast<refusing_writer*>(context);
    return writer->calls++ < writer->allowed;
}

TEST(pack_mym, refuses_what_its_contract_leaves_out) {
    std::vector<std::uint8_t> out;
    const std::uint8_t frame[register_count] = {};
    tonvert_mym_packer packer;
    EXPECT_EQ(tonvert_mym_pack_open(nullptr, 1, append, &out), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_mym_pack_open(&packer, 1, nullptr, &out), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_mym_pack_open(&packer, max_frame_count + 1, append, &out),
              TONVERT_INVALID_ARGUMENT);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(tonvert_mym_pack_frame(nullptr, frame), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_mym_pack_finish(nullptr), TONVERT_INVALID_ARGUMENT);

    ASSERT_EQ(tonvert_mym_pack_open(&packer, 2, append, &out), TONVERT_OK);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{2, 0}));
    EXPECT_EQ(tonvert_mym_pack_frame(&packer, nullptr), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_mym_pack_frame(&packer, frame), TONVERT_OK);
    EXPECT_EQ(tonvert_mym_pack_finish(&packer), TONVERT_INVALID_ARGUMENT);  // a frame short
    EXPECT_EQ(tonvert_mym_pack_frame(&packer, frame), TONVERT_OK);
    EXPECT_EQ(tonvert_mym_pack_frame(&packer, frame), TONVERT_INVALID_ARGUMENT);  // past the count
    EXPECT_EQ(out.size(), 2u);  // the one block waits for the finish
    EXPECT_EQ(tonvert_mym_pack_finish(&packer), TONVERT_OK);
    EXPECT_EQ(tonvert_mym_pack_finish(&packer), TONVERT_INVALID_ARGUMENT);  // finished already
    EXPECT_EQ(out, pack(tune_of(2, 0)));
}

TEST(pack_mym, stops_writing_once_a_write_is_refused) {
    std::mt19937 random(4);
    tune_values tune = random_tune(1000, random);
    const std::size_t frame_count = tune[0].size();
    for (std::size_t allowed = 0; allowed < 100; ++allowed) {
        SCOPED_TRACE(std::to_string(allowed) + " writes allowed");
        refusing_writer writer{allowed};
        tonvert_mym_packer packer;
        tonvert_status opened = tonvert_mym_pack_open(&packer, frame_count, refuse_after, &writer);
        EXPECT_EQ(opened, allowed == 0 ? TONVERT_WRITE_FAILED : TONVERT_OK);
        tonvert_status result = opened;
        for (std::size_t f = 0; f < frame_count; ++f) {
            std::uint8_t registers[register_count];
            for (unsigned r = 0; r < register_count; ++r) registers[r] = tune[r][f];
            tonvert_status taken = tonvert_mym_pack_frame(&packer, registers);
            // Once refused, every call says so.
            if (result == TONVERT_WRITE_FAILED) {
                EXPECT_EQ(taken, TONVERT_WRITE_FAILED);
            }
            result = taken;
        }
        tonvert_status finished = tonvert_mym_pack_finish(&packer);
        if (result == TONVERT_WRITE_FAILED) {
            EXPECT_EQ(finished, TONVERT_WRITE_FAILED);
        }
        if (writer.calls <= allowed) {
            EXPECT_EQ(finished, TONVERT_OK);
            break;
        }
        EXPECT_EQ(finished, TONVERT_WRITE_FAILED);
        EXPECT_EQ(writer.calls, allowed + 1);  // never called again after the refusal
    }
}

}  // namespace
}  // namespace tonvert
