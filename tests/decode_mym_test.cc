// decode_mym: each code's rules, block edges, how far it reads, and its failures on any input.
#include "mym/decode_mym.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "failing_source.h"
#include "mym/bit_reader.h"
#include "mym_encoder.h"
#include "reference_decoder.h"

namespace tonvert {
namespace {

status decode_bytes(const std::vector<std::uint8_t>& file, register_streams& streams) {
    memory_bytes bytes{file.data(), file.size()};
    return decode_mym(memory_source(bytes), streams);
}

std::vector<std::uint8_t> frames_of(const register_streams& streams, unsigned r, std::size_t first,
                                    std::size_t count) {
    return {streams.values[r] + first, streams.values[r] + first + count};
}

std::vector<std::uint8_t> repeated(std::uint8_t value, std::size_t count) {
    return std::vector<std::uint8_t>(count, value);
}

TEST(decode_mym, new_value_repeat_and_overlapping_copy) {
    // R0: new value 0x5A, new value 0x5B, copy o=127 m=125 (126 frames from one frame back).
    // R1: new value 3, repeat, copy o=127 m=125.
    mym_encoder e;
    put_changed(e);
    put_new_value(e, 0x5A);
    put_new_value(e, 0x5B);
    put_copy(e, 127, 125);
    put_changed(e);
    put_new_value(e, 3);
    put_repeat(e);
    put_copy(e, 127, 125);
    put_unchanged_to_block_end(e);

    register_streams streams;
    ASSERT_EQ(decode_bytes(mym_file(128, e), streams), status::ok);
    std::vector<std::uint8_t> r0 = repeated(0x5B, 128);
    r0[0] = 0x5A;
    EXPECT_EQ(frames_of(streams, 0, 0, 128), r0);
    EXPECT_EQ(frames_of(streams, 1, 0, 128), repeated(3, 128));
    // Every register starts from 0, so unchanged sections in the first block hold 0.
    EXPECT_EQ(frames_of(streams, 2, 0, 128), repeated(0, 128));
}

TEST(decode_mym, repeat_before_any_value_gives_0) {
    mym_encoder e;
    put_changed(e);
    put_repeat(e);
    put_new_value(e, 9);
    put_copy(e, 127, 125);
    put_unchanged_to_block_end(e);
    register_streams streams;
    ASSERT_EQ(decode_bytes(mym_file(3, e), streams), status::ok);
    EXPECT_EQ(frames_of(streams, 0, 0, 3), (std::vector<std::uint8_t>{0, 9, 9}));
}

TEST(decode_mym, copy_from_previous_block_reproduces_it) {
    // Block 0 of R7: new values 0..127. Block 1: copy o=0 m=127, the whole of block 0.
    mym_encoder e;
    for (int r = 0; r < 7; ++r) put_unchanged(e);
    put_changed(e);
    for (unsigned v = 0; v < 128; ++v) put_new_value(e, v * 3);
    put_unchanged_to_block_end(e);
    for (int r = 0; r < 7; ++r) put_unchanged(e);
    put_changed(e);
    put_copy(e, 0, 127);
    put_unchanged_to_block_end(e);

    register_streams streams;
    ASSERT_EQ(decode_bytes(mym_file(256, e), streams), status::ok);
    EXPECT_EQ(frames_of(streams, mixer, 128, 128), frames_of(streams, mixer, 0, 128));
    EXPECT_EQ(streams.values[mixer][255], static_cast<std::uint8_t>(127 * 3));
}

TEST(decode_mym, copy_spilling_past_block_end_leaves_last_value_for_next_block) {
    // Block 0 of R0: new value 1, 63 repeats, then new values 2 and 3 and a copy of 128 frames from
    // two frames back: 2, 3, 2, 3, ... The copy runs 66 frames into block 1's room and ends on 3,
    // so an unchanged section in block 1 holds 3 throughout.
    mym_encoder e;
    put_changed(e);
    put_new_value(e, 1);
    for (int i = 0; i < 63; ++i) put_repeat(e);
    put_new_value(e, 2);
    put_new_value(e, 3);
    put_copy(e, 126, 127);
    put_unchanged_to_block_end(e);
    put_unchanged(e);
    put_unchanged_to_block_end(e);

    register_streams streams;
    ASSERT_EQ(decode_bytes(mym_file(200, e), streams), status::ok);
    EXPECT_EQ(streams.values[0][64], 2);
    EXPECT_EQ(streams.values[0][127], 3);
    EXPECT_EQ(frames_of(streams, 0, 128, 128), repeated(3, 128));
}

TEST(decode_mym, copy_running_past_the_last_block_keeps_the_sections_in_step) {
    // One frame. R0: new value 1, 126 repeats, then a copy of 128 frames starting at frame 127,
    // which runs 127 frames past the tune's last block. The next section must still decode in step.
    mym_encoder e;
    put_changed(e);
    put_new_value(e, 1);
    for (int i = 0; i < 126; ++i) put_repeat(e);
    put_copy(e, 127, 127);
    put_changed(e);
    put_new_value(e, 0xA);
    put_copy(e, 127, 126);
    put_unchanged_to_block_end(e);

    register_streams streams;
    ASSERT_EQ(decode_bytes(mym_file(1, e), streams), status::ok);
    EXPECT_EQ(frames_of(streams, 0, 0, 128), repeated(1, 128));
    EXPECT_EQ(frames_of(streams, 1, 0, 128), repeated(0xA, 128));
}

TEST(decode_mym, copy_before_the_first_frame_is_corrupt) {
    // From frame 5 a copy of at most 5 frames back stays in the tune; 6 frames back does not.
    struct reach_case {
        unsigned offset;
        status expected;
    };
    for (reach_case c : {reach_case{123, status::ok}, reach_case{122, status::source_corrupt},
                         reach_case{0, status::source_corrupt}}) {
        SCOPED_TRACE(c.offset);
        mym_encoder e;
        put_changed(e);
        for (unsigned v = 1; v <= 5; ++v) put_new_value(e, v);
        put_copy(e, c.offset, 122);
        put_unchanged_to_block_end(e);
        register_streams streams;
        EXPECT_EQ(decode_bytes(mym_file(128, e), streams), c.expected);
    }
}

TEST(decode_mym, source_ending_early_reads_as_new_values_with_all_bits_set) {
    // Only the header: both blocks of every register decode as new values 2^width - 1.
    register_streams streams;
    ASSERT_EQ(decode_bytes({200, 0}, streams), status::ok);
    for (unsigned r = 0; r < register_count; ++r) {
        auto all_set = static_cast<std::uint8_t>((1u << register_widths[r]) - 1);
        EXPECT_EQ(frames_of(streams, r, 0, 256), repeated(all_set, 256)) << "R" << r;
    }
}

TEST(decode_mym, frame_count_0_reads_only_the_header) {
    std::vector<std::uint8_t> file = {0, 0, 0x12, 0x34};
    memory_bytes bytes{file.data(), file.size()};
    register_streams streams;
    ASSERT_EQ(decode_mym(memory_source(bytes), streams), status::ok);
    EXPECT_EQ(streams.frame_count, 0u);
    EXPECT_EQ(stream_length(streams), 128u);
    EXPECT_EQ(bytes.size, 2u);
    for (const std::uint8_t* array : streams.values) EXPECT_NE(array, nullptr);
}

TEST(decode_mym, round_trips_tunes_at_block_edges) {
    std::mt19937 random(12345);
    for (std::size_t frame_count : {1u, 2u, 127u, 128u, 129u, 255u, 256u, 257u, 1000u}) {
        SCOPED_TRACE(frame_count);
        tune_values tune(register_count, std::vector<std::uint8_t>(frame_count));
        for (unsigned r = 0; r < register_count; ++r) {
            for (std::size_t f = 0; f < frame_count; ++f) {
                // Runs of one value, so that repeats, copies and unchanged sections all occur.
                bool keep = f > 0 && random() % 4 != 0;
                tune[r][f] =
                    keep ? tune[r][f - 1]
                         : static_cast<std::uint8_t>(random() & ((1u << register_widths[r]) - 1));
            }
        }
        register_streams streams;
        ASSERT_EQ(decode_bytes(encode_mym(tune), streams), status::ok);
        ASSERT_EQ(streams.frame_count, frame_count);
        for (unsigned r = 0; r < register_count; ++r) {
            EXPECT_EQ(frames_of(streams, r, 0, frame_count), tune[r]) << "R" << r;
        }
    }
}

// Gives `file` `piece` bytes at a time and counts the reads asked of it once it has given them all:
// a pipe whose writer keeps it open would keep each of those reads waiting.
struct trickling_source {
    const std::vector<std::uint8_t>& file;
    std::size_t piece;
    std::size_t at = 0;
    int reads_past_end = 0;
};

std::ptrdiff_t trickle(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& source = *static_cast<trickling_source*>(context);
    std::size_t count = std::min({capacity, source.piece, source.file.size() - source.at});
    source.reads_past_end += count == 0;
    std::copy_n(source.file.begin() + static_cast<std::ptrdiff_t>(source.at), count, buffer);
    source.at += count;
    return static_cast<std::ptrdiff_t>(count);
}

TEST(decode_mym, reads_no_further_than_the_tune_goes_however_the_bytes_come) {
    std::mt19937 random(777);
    for (std::size_t frame_count : {1u, 128u, 129u, 1000u}) {
        code_counts counts;
        const std::vector<std::uint8_t> file =
            encode_mym_randomly(random_tune(frame_count, random), random, counts);
        register_streams whole;
        ASSERT_EQ(decode_bytes(file, whole), status::ok);
        for (std::size_t piece : {1u, 2u, 7u, 8u, 9u, 100u, 4096u}) {
            SCOPED_TRACE(testing::Message() << frame_count << " frames, " << piece << " at a time");
            trickling_source source{file, piece};
            register_streams streams;
            ASSERT_EQ(decode_mym({&source, trickle}, streams), status::ok);
            EXPECT_EQ(source.reads_past_end, 0);
            for (unsigned r = 0; r < register_count; ++r) {
                EXPECT_EQ(frames_of(streams, r, 0, frame_count),
                          frames_of(whole, r, 0, frame_count));
            }
        }
    }
}

TEST(decode_mym, corrupt_copy_ends_the_decoding_however_the_bytes_come) {
    // R0: some new values, a copy from before frame 0, then a copy that would lie in the tune and
    // covers the rest of the block. Decoding must stop at the first copy wherever its bits fall,
    // the bits of a code that comes in a load cut short included.
    for (unsigned values = 1; values <= 12; ++values) {
        mym_encoder e;
        put_changed(e);
        for (unsigned v = 0; v < values; ++v) put_new_value(e, v);
        put_copy(e, 0, 0);
        put_copy(e, 127, 126 - values);
        put_unchanged_to_block_end(e);
        // Bytes beyond the stream, so that every read can give a whole piece.
        std::vector<std::uint8_t> file = mym_file(128, e);
        file.resize(file.size() + 64, 0xFF);
        for (std::size_t piece = 1; piece <= 24; ++piece) {
            SCOPED_TRACE(testing::Message() << values << " values, " << piece << " at a time");
            trickling_source source{file, piece};
            register_streams streams;
            EXPECT_EQ(decode_mym({&source, trickle}, streams), status::source_corrupt);
        }
    }
}

// Gives all that each read asks for, and records where the reads after the header's went.
struct recording_source {
    const std::vector<std::uint8_t>& file;
    std::size_t at = 0;
    int reads = 0;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> after_header;  // buffer, capacity
};

std::ptrdiff_t give_and_record(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& source = *static_cast<recording_source*>(context);
    if (source.reads++ > 0) source.after_header.emplace_back(buffer, capacity);
    std::size_t count = std::min(capacity, source.file.size() - source.at);
    std::copy_n(source.file.begin() + static_cast<std::ptrdiff_t>(source.at), count, buffer);
    source.at += count;
    return static_cast<std::ptrdiff_t>(count);
}

TEST(decode_mym, reads_into_the_callers_buffer_all_of_it_but_the_bytes_kept) {
    const std::size_t frame_count = 3000;
    const std::vector<std::uint8_t> file = random_file(frame_count, 4242);
    register_streams whole;
    ASSERT_EQ(decode_bytes(file, whole), status::ok);
    for (std::size_t size : {min_bit_reader_buffer, std::size_t{100}, file.size() + 8}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> buffer(size);
        recording_source source{file, 0, 0, {}};
        register_streams streams;
        ASSERT_EQ(decode_mym({&source, give_and_record}, streams, std::malloc, buffer.data(), size),
                  status::ok);
        for (unsigned r = 0; r < register_count; ++r) {
            EXPECT_EQ(frames_of(streams, r, 0, frame_count), frames_of(whole, r, 0, frame_count));
        }
        ASSERT_FALSE(source.after_header.empty());
        for (auto [into, capacity] : source.after_header) {
            EXPECT_GE(into, buffer.data());
            EXPECT_LE(into + capacity, buffer.data() + size);
            EXPECT_GE(capacity + 7, size);
        }
        // A buffer larger than the tune takes it in one read, and learns of its end in one more.
        if (size > file.size()) {
            EXPECT_LE(source.after_header.size(), 2u);
        }
    }
}

TEST(decode_mym, short_header_or_read_error_is_a_read_failure) {
    register_streams streams;
    EXPECT_EQ(decode_bytes({}, streams), status::source_read_failed);
    EXPECT_EQ(decode_bytes({7}, streams), status::source_read_failed);

    // A source that gives its header and two bytes of a 257-frame tune, then fails.
    const std::vector<std::uint8_t> file = {1, 1, 1, 1, 1};
    failing_source source{file, 4};
    EXPECT_EQ(decode_mym(read_until_failure(source), streams), status::source_read_failed);
}

TEST(decode_mym, read_error_counts_only_where_the_decoder_needs_the_bytes) {
    // One frame of 14 unchanged sections: 14 bits, two bytes after the header.
    mym_encoder unchanged;
    put_unchanged(unchanged);
    put_unchanged_to_block_end(unchanged);
    // R0: a copy from frame 0, 17 bits, corrupt when given whole. Cut off inside its fields by a
    // read error, its verdict would rest on 1 bits that stand in for bytes never given.
    mym_encoder bad_copy;
    put_changed(bad_copy);
    put_copy(bad_copy, 0, 0);
    struct read_error_case {
        const char* what;
        const mym_encoder& stream;
        std::size_t good;  // bytes given before every read fails
        status expected;
    };
    const read_error_case cases[] = {
        {"failing after all the decoder needs", unchanged, 4, status::ok},
        {"failing a byte earlier", unchanged, 3, status::source_read_failed},
        {"a corrupt copy given whole", bad_copy, 5, status::source_corrupt},
        {"a corrupt copy cut off in its second field", bad_copy, 4, status::source_read_failed},
        {"a corrupt copy cut off in its first field", bad_copy, 3, status::source_read_failed},
    };
    for (const read_error_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> file = mym_file(1, c.stream);
        failing_source source{file, c.good};
        register_streams streams;
        EXPECT_EQ(decode_mym(read_until_failure(source), streams), c.expected);
    }
}

TEST(decode_mym, allocates_the_arrays_at_once_and_reports_its_failure_before_any_stream_bit) {
    static std::vector<std::size_t> sizes_asked;
    static bool failing;
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        sizes_asked.clear();
        failing = fails;
        std::vector<std::uint8_t> file = {1, 0, 0, 0};  // one frame, every register unchanged
        memory_bytes bytes{file.data(), file.size()};
        register_streams streams;
        status result = decode_mym(memory_source(bytes), streams, [](std::size_t size) -> void* {
            sizes_asked.push_back(size);
            return failing ? nullptr : std::malloc(size);
        });
        EXPECT_EQ(sizes_asked, std::vector<std::size_t>{register_count * (1 + block_length)});
        if (fails) {
            EXPECT_EQ(result, status::out_of_memory);
            EXPECT_EQ(streams.frame_count, 0u);
            for (const std::uint8_t* array : streams.values) EXPECT_EQ(array, nullptr);
            EXPECT_EQ(bytes.size, 2u);
        } else {
            EXPECT_EQ(result, status::ok);
            // The arrays lie back to back, R0's first, each as long as the tune and a block.
            for (unsigned r = 1; r < register_count; ++r) {
                EXPECT_EQ(streams.values[r], streams.values[r - 1] + 1 + block_length);
            }
        }
    }
}

// Hands its bytes over in pieces of random sizes, from one byte to more than a buffer's worth.
struct ragged_source {
    const std::vector<std::uint8_t>& file;
    std::mt19937& random;
    std::size_t at = 0;
};

TEST(decode_mym, agrees_with_the_rules_read_bit_by_bit_on_any_input) {
    const unsigned first_seed = 20261222;
    for (unsigned seed = first_seed; seed < first_seed + 1500; ++seed) {
        std::mt19937 random(seed);
        std::size_t frame_count = seed % 100 == 0 ? 60000 + random() % 5536 : random() % 700;
        std::vector<std::uint8_t> file = random_mym_input(random, frame_count);
        tune_values expected;
        status expected_result = reference_decode(file, expected);

        ragged_source ragged{file, random};
        byte_source source{
            &ragged, [](void* context, std::uint8_t* buffer, std::size_t capacity) {
                auto& s = *static_cast<ragged_source*>(context);
                std::size_t count =
                    std::min({capacity, s.file.size() - s.at, std::size_t{1} + s.random() % 70000});
                std::copy_n(s.file.begin() + static_cast<std::ptrdiff_t>(s.at), count, buffer);
                s.at += count;
                return static_cast<std::ptrdiff_t>(count);
            }};
        register_streams streams;
        ASSERT_EQ(decode_mym(source, streams), expected_result) << "seed " << seed;
        if (expected_result != status::ok) continue;
        for (unsigned r = 0; r < register_count; ++r) {
            ASSERT_EQ(frames_of(streams, r, 0, frame_count), expected[r])
                << "seed " << seed << ", R" << r;
        }
    }
}

}  // namespace
}  // namespace tonvert
