// The C interface's ways of taking frames besides one a call. Paced decoding: a paced decoder gives
// what an unpaced one gives, frame for frame, outcome for outcome and truncation for truncation, at
// the same frames; no call after the first reads more than a share of a block; tonvert_mym_pace
// refuses what it must. Frames in bulk: tonvert_mym_read_frames gives what tonvert_mym_next_frame
// gives, in any capacity, paced or not, mixed with it, and refuses what it must.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_tunes.h"
#include "example_tune.h"
#include "failing_source.h"
#include "interface/tonvert.h"
#include "mym/mym_stream.h"
#include "mym_encoder.h"

namespace tonvert {
namespace {

static_assert(TONVERT_MYM_PACE_BUFFER_SIZE <= 2048);

using frame = std::array<std::uint8_t, register_count>;

// The caller's second block, as tonvert_mym_pace wants it.
struct paced_buffer {
    alignas(TONVERT_MYM_PACE_BUFFER_ALIGNMENT) std::uint8_t bytes[TONVERT_MYM_PACE_BUFFER_SIZE + 1];
};

// A read function over a memory_bytes, giving at most 3 bytes a call, so that a block is read in
// many calls.
std::ptrdiff_t read_few(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& bytes = *static_cast<memory_bytes*>(context);
    std::size_t count = std::min({capacity, bytes.size, std::size_t{3}});
    if (count > 0) {
        std::memcpy(buffer, bytes.data, count);
        bytes.data += count;
        bytes.size -= count;
    }
    return static_cast<std::ptrdiff_t>(count);
}

// Everything a player sees of a decoder: every frame, tonvert_mym_truncated after each call, and
// the status that ends the frames, which the next call repeats.
struct seen {
    std::vector<frame> frames;
    std::vector<bool> truncated;
    tonvert_status end = TONVERT_OK;
    bool operator==(const seen&) const = default;
};

seen take_all(tonvert_mym_decoder& decoder) {
    seen result;
    frame registers{};
    while ((result.end = tonvert_mym_next_frame(&decoder, registers.data())) == TONVERT_OK) {
        result.frames.push_back(registers);
        result.truncated.push_back(tonvert_mym_truncated(&decoder));
    }
    result.truncated.push_back(tonvert_mym_truncated(&decoder));
    EXPECT_EQ(tonvert_mym_next_frame(&decoder, registers.data()), result.end);
    return result;
}

// Opens `decoder` on `file` as `how` says: 0 in memory, 1 through reads of a few bytes, 2 through
// a source that fails after `good` bytes.
tonvert_status open(tonvert_mym_decoder& decoder, const std::vector<std::uint8_t>& file, int how,
                    memory_bytes& bytes, failing_source& failing) {
    switch (how) {
    case 0: return tonvert_mym_open_memory(&decoder, file.data(), file.size());
    case 1: bytes = {file.data(), file.size()}; return tonvert_mym_open(&decoder, read_few, &bytes);
    default: {
        byte_source source = read_until_failure(failing);
        return tonvert_mym_open(&decoder, source.read, source.context);
    }
    }
}

struct tune_case {
    std::string what;
    std::vector<std::uint8_t> file;
};

// The suite's tunes: the example, the benchmark's, the firmware's, tunes of every length about a
// block's, cut short and corrupt ones, and random input.
std::vector<tune_case> suite_tunes() {
    std::mt19937 random(25);
    std::vector<tune_case> tunes = {
        {"the example", encode_mym(example_tune())},
        {"a typical tune", encode_mym(typical_tune(3000))},
        {"the worst case", worst_case_mym(1500)},
        {"one-frame copies", one_frame_copies_mym(700, random)},
        {"no frames", mym_file(0, {})},
        {"corrupt in its first block", copy_before_frame_0(3 * block_length)},
        {"shorter than its header", {0x05}},
    };
    for (std::size_t frames : {1, 127, 128, 129, 255, 256, 257, 1000}) {
        tunes.push_back({std::to_string(frames) + " random frames",
                         random_file(frames, static_cast<unsigned>(frames))});
    }
    std::vector<std::uint8_t> cut = random_file(600, 9);
    cut.resize(cut.size() * 2 / 3);
    tunes.push_back({"cut short", cut});
    for (int k = 0; k < 40; ++k) {
        tunes.push_back(
            {"random input " + std::to_string(k), random_mym_input(random, random() % 900)});
    }
    return tunes;
}

TEST(paced_decoding, gives_what_the_unpaced_decoder_gives_at_the_same_frames) {
    for (const tune_case& tune : suite_tunes()) {
        const std::vector<std::uint8_t>& file = tune.file;
        std::vector<std::size_t> failing_at = {
            0, 1, 2, 5, file.size() / 3, file.size() / 2, file.size() - 1, file.size() + 1};
        for (int how = 0; how < 3; ++how) {
            for (std::size_t good : how == 2 ? failing_at : std::vector<std::size_t>{0}) {
                SCOPED_TRACE(tune.what + (how == 0   ? ", in memory"
                                          : how == 1 ? ", a few bytes a read"
                                                     : ", failing after " + std::to_string(good)));
                memory_bytes bytes{};
                failing_source failing{file, good};
                auto unpaced = std::make_unique<tonvert_mym_decoder>();
                tonvert_status opened = open(*unpaced, file, how, bytes, failing);
                seen expected = take_all(*unpaced);

                failing_source failing_again{file, good};
                auto paced = std::make_unique<tonvert_mym_decoder>();
                auto buffer = std::make_unique<paced_buffer>();
                ASSERT_EQ(open(*paced, file, how, bytes, failing_again), opened);
                ASSERT_EQ(tonvert_mym_pace(paced.get(), buffer->bytes, sizeof buffer->bytes),
                          opened);
                EXPECT_EQ(take_all(*paced), expected);
            }
        }
    }
}

// The share of a block that a call decodes ahead is bounded in bits: with the codes of one
// top-up more, each at most a copy's 16 bits, and the first bit of each section it starts.
TEST(paced_decoding, no_call_after_the_first_reads_more_than_a_share_of_a_block) {
    std::mt19937 random(6);
    const std::vector<std::uint8_t> tunes[] = {one_frame_copies_mym(1000, random),
                                               worst_case_mym(1000), random_file(1000, 6)};
    const std::uint64_t most_bits = (mym_paced_share + 8) * 16 + register_count;
    for (const std::vector<std::uint8_t>& file : tunes) {
        mym_stream stream;
        std::vector<std::uint8_t> second_block(mym_paced_block_size);
        ASSERT_EQ(open_mym_stream(stream, file.data(), file.size()), status::ok);
        ASSERT_TRUE(pace_mym_stream(stream, second_block.data()));
        std::uint8_t registers[register_count];
        ASSERT_TRUE(next_mym_frame(stream, registers));
        const bit_reader& reader = stream.decoder.reader;
        auto bits_read = [&] {
            return (reader.bytes_before_start + std::uint64_t(reader.next - reader.start)) * 8 +
                   reader.used;
        };
        std::uint64_t most = 0;
        for (std::uint64_t before = bits_read(); next_mym_frame(stream, registers);) {
            most = std::max(most, bits_read() - before);
            before = bits_read();
        }
        EXPECT_LE(most, most_bits);
        EXPECT_GT(most, 0u);
    }
}

// Refused, a decoder is left as it was: NULLs, a buffer too small or misaligned, a decoder that
// has given a frame. A decoder whose opening failed gives that failure; opening again unpaces.
TEST(paced_decoding, refusals_leave_the_decoder_as_it_was) {
    const std::vector<std::uint8_t> file = random_file(300, 3);
    auto buffer = std::make_unique<paced_buffer>();
    std::uint8_t* aligned = buffer->bytes;
    struct refusal {
        const char* what;
        void* buffer;
        std::size_t size;
        bool first_frame;  // taken before the call
        bool no_decoder;
    };
    const refusal refusals[] = {
        {"no decoder", aligned, TONVERT_MYM_PACE_BUFFER_SIZE, false, true},
        {"no buffer", nullptr, TONVERT_MYM_PACE_BUFFER_SIZE, false, false},
        {"a byte too small", aligned, TONVERT_MYM_PACE_BUFFER_SIZE - 1, false, false},
        {"misaligned", aligned + 1, TONVERT_MYM_PACE_BUFFER_SIZE, false, false},
        {"past the first frame", aligned, TONVERT_MYM_PACE_BUFFER_SIZE, true, false},
    };
    for (const refusal& r : refusals) {
        tonvert_mym_decoder decoder;
        ASSERT_EQ(tonvert_mym_open_memory(&decoder, file.data(), file.size()), TONVERT_OK);
        frame registers{};
        if (r.first_frame) {
            ASSERT_EQ(tonvert_mym_next_frame(&decoder, registers.data()), TONVERT_OK);
        }
        tonvert_mym_decoder before = decoder;
        EXPECT_EQ(tonvert_mym_pace(r.no_decoder ? nullptr : &decoder, r.buffer, r.size),
                  TONVERT_INVALID_ARGUMENT)
            << r.what;
        EXPECT_EQ(std::memcmp(decoder.state, before.state, sizeof decoder.state), 0) << r.what;
    }

    tonvert_mym_decoder decoder;
    const std::uint8_t one_byte = 7;
    ASSERT_EQ(tonvert_mym_open_memory(&decoder, &one_byte, 1), TONVERT_READ_FAILED);
    EXPECT_EQ(tonvert_mym_pace(&decoder, aligned, TONVERT_MYM_PACE_BUFFER_SIZE),
              TONVERT_READ_FAILED);

    // Paced, then opened again: the second block is no longer touched.
    ASSERT_EQ(tonvert_mym_open_memory(&decoder, file.data(), file.size()), TONVERT_OK);
    ASSERT_EQ(tonvert_mym_pace(&decoder, aligned, TONVERT_MYM_PACE_BUFFER_SIZE), TONVERT_OK);
    ASSERT_EQ(tonvert_mym_open_memory(&decoder, file.data(), file.size()), TONVERT_OK);
    std::memset(aligned, 0x3C, TONVERT_MYM_PACE_BUFFER_SIZE);
    EXPECT_EQ(take_all(decoder).end, TONVERT_END);
    EXPECT_EQ(std::count(aligned, aligned + TONVERT_MYM_PACE_BUFFER_SIZE, 0x3C),
              TONVERT_MYM_PACE_BUFFER_SIZE);
}

// Takes every frame of the decoder by tonvert_mym_read_frames into `capacity` frames at a time, and
// by tonvert_mym_next_frame in between where `mixed`; the end is the status of the call that gave
// no frame, which the next call repeats.
seen read_all(tonvert_mym_decoder& decoder, std::size_t capacity, bool mixed) {
    seen result;
    std::vector<frame> frames(capacity + 1);
    for (std::size_t call = 0;; ++call) {
        for (frame& f : frames) f.fill(0xA5);
        std::size_t count = 99;
        if (mixed && call % 3 == 1) {
            result.end = tonvert_mym_next_frame(&decoder, frames[0].data());
            count = result.end == TONVERT_OK ? 1 : 0;
        } else {
            result.end = tonvert_mym_read_frames(
                &decoder, reinterpret_cast<std::uint8_t(*)[14]>(frames[0].data()), capacity,
                &count);
            EXPECT_EQ(result.end == TONVERT_OK, count > 0) << "call " << call << ": " << count;
            EXPECT_LE(count, capacity);
        }
        frame untouched;
        untouched.fill(0xA5);
        EXPECT_EQ(frames[count], untouched) << "a frame past the count was written";
        if (result.end != TONVERT_OK) break;
        result.frames.insert(result.frames.end(), frames.begin(),
                             frames.begin() + static_cast<std::ptrdiff_t>(count));
    }
    result.truncated.push_back(tonvert_mym_truncated(&decoder));
    std::size_t count = 99;
    frame registers;
    EXPECT_EQ(tonvert_mym_read_frames(
                  &decoder, reinterpret_cast<std::uint8_t(*)[14]>(registers.data()), 1, &count),
              result.end);
    EXPECT_EQ(count, 0u);
    return result;
}

TEST(frames_in_bulk, are_the_frames_and_outcome_of_one_a_call_in_any_capacity) {
    std::vector<tune_case> tunes = suite_tunes();
    tunes.resize(20);
    for (const tune_case& tune : tunes) {
        tonvert_mym_decoder decoder;
        tonvert_status opened =
            tonvert_mym_open_memory(&decoder, tune.file.data(), tune.file.size());
        seen one_a_call = take_all(decoder);
        one_a_call.truncated = {one_a_call.truncated.back()};  // the end's alone
        for (std::size_t capacity : {1, 3, 127, 128, 200, 70000}) {
            for (bool paced : {false, true}) {
                for (bool mixed : {false, true}) {
                    SCOPED_TRACE(tune.what + ", " + std::to_string(capacity) + " frames a call" +
                                 (paced ? ", paced" : "") + (mixed ? ", mixed" : ""));
                    paced_buffer buffer;
                    ASSERT_EQ(tonvert_mym_open_memory(&decoder, tune.file.data(), tune.file.size()),
                              opened);
                    if (paced) {
                        ASSERT_EQ(tonvert_mym_pace(&decoder, buffer.bytes, sizeof buffer.bytes),
                                  opened);
                    }
                    EXPECT_EQ(read_all(decoder, capacity, mixed), one_a_call);
                }
            }
        }
    }
}

TEST(frames_in_bulk, refuses_nulls_and_a_capacity_of_0_and_changes_nothing) {
    const std::vector<std::uint8_t> file = random_file(300, 5);
    std::uint8_t frames[4][14];
    struct refusal {
        const char* what;
        std::uint8_t (*frames)[14];
        std::size_t capacity;
        bool no_decoder;
        bool no_count;
    };
    const refusal refusals[] = {
        {"no decoder", frames, 4, true, false},
        {"no frames", nullptr, 4, false, false},
        {"a capacity of 0", frames, 0, false, false},
        {"no count", frames, 4, false, true},
    };
    for (const refusal& r : refusals) {
        tonvert_mym_decoder decoder;
        ASSERT_EQ(tonvert_mym_open_memory(&decoder, file.data(), file.size()), TONVERT_OK);
        ASSERT_EQ(tonvert_mym_next_frame(&decoder, frames[0]), TONVERT_OK);
        tonvert_mym_decoder before = decoder;
        std::memset(frames, 0xA5, sizeof frames);
        std::size_t count = 99;
        EXPECT_EQ(tonvert_mym_read_frames(r.no_decoder ? nullptr : &decoder, r.frames, r.capacity,
                                          r.no_count ? nullptr : &count),
                  TONVERT_INVALID_ARGUMENT)
            << r.what;
        EXPECT_EQ(count, r.no_count ? 99u : 0u) << r.what;
        EXPECT_EQ(std::memcmp(decoder.state, before.state, sizeof decoder.state), 0) << r.what;
        EXPECT_EQ(std::count(&frames[0][0], &frames[0][0] + sizeof frames, 0xA5), sizeof frames)
            << r.what;
    }
}

}  // namespace
}  // namespace tonvert
