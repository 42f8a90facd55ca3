// The streaming decoder: the frames and outcome of decode_mym, and reads only as far as needed.
#include "mym/mym_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "failing_source.h"
#include "mym/decode_mym.h"
#include "mym_encoder.h"

namespace tonvert {
namespace {

// Every frame the stream gives, in order, as values[r][f], until it gives no more.
tune_values stream_frames(mym_stream& stream) {
    tune_values frames(register_count);
    std::uint8_t registers[register_count];
    while (next_mym_frame(stream, registers)) {
        for (unsigned r = 0; r < register_count; ++r) frames[r].push_back(registers[r]);
    }
    return frames;
}

// The stream ends as decode_mym does on the same bytes: with every frame and status::ok, or, with
// the same failure, after the frames of the blocks before the failing one. Once ended it stays so.
void expect_like_decode_mym(mym_stream& stream, status decoded, const register_streams& streams) {
    tune_values frames = stream_frames(stream);
    ASSERT_EQ(stream.decoder.result, decoded);
    std::size_t given = frames[0].size();
    if (decoded == status::ok) {
        ASSERT_EQ(given, streams.frame_count);
        for (unsigned r = 0; r < register_count; ++r) {
            ASSERT_EQ(frames[r],
                      std::vector<std::uint8_t>(streams.values[r], streams.values[r] + given))
                << "R" << r;
        }
    } else {
        EXPECT_EQ(given % block_length, 0u) << "a failing block gave some of its frames";
        EXPECT_TRUE(given == 0 || given < mym_frame_count(stream)) << given << " frames given";
    }
    std::uint8_t registers[register_count] = {};
    EXPECT_FALSE(next_mym_frame(stream, registers));
    EXPECT_EQ(stream.decoder.result, decoded);
}

TEST(mym_stream, gives_the_frames_and_outcome_of_decode_mym_on_any_input) {
    const unsigned first_seed = 7100;
    for (unsigned seed = first_seed; seed < first_seed + 600; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::size_t frame_count = seed % 100 == 0 ? 60000 + random() % 5536 : random() % 700;
        const std::vector<std::uint8_t> file = random_mym_input(random, frame_count);
        // A read error after a random number of bytes, or none.
        bool failing = random() % 3 == 0;
        std::size_t good = failing ? random() % (file.size() + 1) : file.size() + 1;

        failing_source whole_source{file, good};
        register_streams streams;
        status decoded = decode_mym(read_until_failure(whole_source), streams);

        failing_source stream_source{file, good};
        mym_stream stream;
        ASSERT_EQ(open_mym_stream(stream, read_until_failure(stream_source)),
                  file.size() >= 2 && good >= 2 ? status::ok : status::source_read_failed);
        expect_like_decode_mym(stream, decoded, streams);
        if (HasFatalFailure() || failing) continue;

        // In place, from memory exactly as large as the file, so that reading past it is seen by
        // the sanitizers.
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[file.size()]);
        std::copy(file.begin(), file.end(), bytes.get());
        ASSERT_EQ(open_mym_stream(stream, bytes.get(), file.size()), status::ok);
        EXPECT_EQ(mym_frame_count(stream), frame_count);
        expect_like_decode_mym(stream, decoded, streams);
        if (HasFatalFailure()) return;
    }
}

TEST(mym_stream, without_a_whole_header_opening_fails_for_good) {
    struct header_case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    const header_case cases[] = {{"no bytes", {}}, {"one byte", {7}}};
    for (const header_case& c : cases) {
        for (bool in_place : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (in_place ? ", in place" : ", from a source"));
            memory_bytes bytes{c.file.data(), c.file.size()};
            mym_stream stream;
            status opened = in_place ? open_mym_stream(stream, c.file.data(), c.file.size())
                                     : open_mym_stream(stream, memory_source(bytes));
            EXPECT_EQ(opened, status::source_read_failed);
            EXPECT_EQ(mym_frame_count(stream), 0u);
            std::uint8_t registers[register_count] = {1, 2, 3};
            EXPECT_FALSE(next_mym_frame(stream, registers));
            EXPECT_FALSE(next_mym_frame(stream, registers));
            EXPECT_EQ(stream.decoder.result, status::source_read_failed);
            EXPECT_EQ(registers[0], 1) << "a failed stream wrote a frame";
        }
    }
    mym_stream stream;
    EXPECT_EQ(open_mym_stream(stream, nullptr, 0), status::source_read_failed);
}

TEST(mym_stream, reads_only_as_far_as_the_frames_asked_for) {
    // 129 frames from a source that fails after its header and the first block: the first block's
    // 128 frames come out before the read error is met in the second. With no frames, the header
    // is all that is read.
    mym_encoder e;
    for (int block = 0; block < 2; ++block) {
        put_changed(e);
        put_new_value(e, 0x40u + static_cast<unsigned>(block));
        put_copy(e, 127, 126);
        put_unchanged_to_block_end(e);
    }
    const std::vector<std::uint8_t> file = mym_file(129, e);
    // The first block's codes: 14 sections, R0's 1 + 10 + 16 bits, 13 unchanged: 40 bits.
    failing_source source{file, 2 + 5};
    mym_stream stream;
    ASSERT_EQ(open_mym_stream(stream, read_until_failure(source)), status::ok);
    tune_values frames = stream_frames(stream);
    EXPECT_EQ(frames[0], std::vector<std::uint8_t>(128, 0x40));
    EXPECT_EQ(stream.decoder.result, status::source_read_failed);

    const std::vector<std::uint8_t> no_frames = {0, 0, 0x12, 0x34};
    memory_bytes bytes{no_frames.data(), no_frames.size()};
    ASSERT_EQ(open_mym_stream(stream, memory_source(bytes)), status::ok);
    std::uint8_t registers[register_count];
    EXPECT_FALSE(next_mym_frame(stream, registers));
    EXPECT_EQ(stream.decoder.result, status::ok);
    EXPECT_EQ(bytes.size, 2u);
}

}  // namespace
}  // namespace tonvert
