// tonvert_render_wav: a tune through the chip into a WAV file, each frame written to the chip at
// its first sample, and every refusal and failure with what it leaves written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/byte_streams.h"
#include "interface/tonvert.h"
#include "mym_encoder.h"
#include "psg_frames.h"

namespace tonvert {
namespace {

using frame = std::array<std::uint8_t, register_count>;

// Frames given one at a time from a list; after `fail_at` frames, `failure` instead.
struct frame_list {
    std::vector<frame> frames;
    std::size_t next = 0;
    std::size_t fail_at = SIZE_MAX;
    tonvert_status failure = TONVERT_CORRUPT;
    std::size_t calls = 0;
};

tonvert_status next_listed(void* context, uint8_t registers[14]) {
    auto& list = *static_cast<frame_list*>(context);
    ++list.calls;
    if (list.next == list.fail_at) return list.failure;
    if (list.next == list.frames.size()) return TONVERT_END;
    std::memcpy(registers, list.frames[list.next++].data(), register_count);
    return TONVERT_OK;
}

// A write function that keeps the bytes, and refuses the call numbered `refused` (from 1) and
// counts any call after it.
struct kept_bytes {
    std::vector<std::uint8_t> bytes;
    std::size_t refused = SIZE_MAX;
    std::size_t calls = 0;
};

bool keep(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto& kept = *static_cast<kept_bytes*>(context);
    if (++kept.calls >= kept.refused) return false;
    kept.bytes.insert(kept.bytes.end(), bytes, bytes + count);
    return true;
}

// A tune whose every frame changes the tone, the noise, the levels and the envelope, so that a
// frame written at the wrong sample changes what is heard there.
std::vector<frame> changing_tune(std::size_t frame_count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<frame> frames(frame_count);
    for (frame& f : frames) {
        for (unsigned r = 0; r < register_count; ++r) {
            f[r] = static_cast<std::uint8_t>(random() & ((1U << register_widths[r]) - 1));
        }
        f[mixer] = static_cast<std::uint8_t>(random() & 0x3F);
        f[envelope_shape] = random() % 4 == 0 ? static_cast<std::uint8_t>(random() % 16) : 0xFF;
    }
    return frames;
}

std::int16_t sample_at(const std::vector<std::uint8_t>& file, std::size_t index) {
    std::size_t at = 44 + 2 * index;
    return static_cast<std::int16_t>(file[at] | file[at + 1] << 8);
}

// The file holds the chip's own samples, rounded to 16 bits within the dither's reach, with each
// frame written at sample floor(f x rate / frame_rate): a second chip, rendered frame by frame at
// those samples, gives the same sound.
TEST(render_wav, each_frame_is_written_to_the_chip_at_its_first_sample) {
    struct render_case {
        tonvert_chip_settings settings;
        double frame_rate;
    };
    const render_case cases[] = {
        {{TONVERT_CHIP_AY, 1773400, 44100, TONVERT_STEREO_ABC}, 50},
        {{TONVERT_CHIP_YM, 2000000, 48000, TONVERT_STEREO_ACB}, 50.08},
        {{TONVERT_CHIP_AY, 1000000, 8000, TONVERT_STEREO_MONO}, 1000},  // 8 samples a frame
        {{TONVERT_CHIP_YM, 3500000, 192000, TONVERT_STEREO_ABC}, 7.5},
    };
    for (const render_case& c : cases) {
        SCOPED_TRACE(c.frame_rate);
        frame_list tune{changing_tune(40, c.settings.sample_rate)};
        kept_bytes file;
        auto chip = std::make_unique<tonvert_chip>();
        ASSERT_EQ(tonvert_render_wav(chip.get(), &c.settings, c.frame_rate, tune.frames.size(),
                                     next_listed, &tune, keep, &file),
                  TONVERT_OK);
        EXPECT_EQ(tune.calls, tune.frames.size());
        ASSERT_EQ(file.bytes.size(),
                  tonvert_wav_size(c.settings.sample_rate, c.frame_rate, tune.frames.size()));

        auto reference = std::make_unique<tonvert_chip>();
        ASSERT_EQ(tonvert_chip_open(reference.get(), &c.settings), TONVERT_OK);
        std::size_t at = 0;
        double largest_error = 0;
        for (std::size_t f = 0; f < tune.frames.size(); ++f) {
            auto next = static_cast<std::size_t>(static_cast<double>(f + 1) *
                                                 c.settings.sample_rate / c.frame_rate);
            tonvert_chip_write(reference.get(), tune.frames[f].data());
            std::vector<float> samples(2 * (next - at));
            tonvert_chip_render(reference.get(), samples.data(), next - at);
            for (std::size_t k = 0; k < samples.size(); ++k) {
                double error = sample_at(file.bytes, 2 * at + k) - samples[k] * 32767.0;
                largest_error = std::max(largest_error, std::fabs(error));
            }
            at = next;
        }
        EXPECT_EQ(44 + 4 * at, file.bytes.size());
        EXPECT_LT(largest_error, 1.5) << "a sample is not the chip's";
    }
}

TEST(render_wav, refuses_what_it_cannot_render_before_writing_anything) {
    const tonvert_chip_settings good = {TONVERT_CHIP_AY, 1773400, 44100, TONVERT_STEREO_ABC};
    struct refusal_case {
        const char* what;
        tonvert_chip_settings settings;
        double frame_rate;
        std::size_t frame_count;
    };
    const refusal_case cases[] = {
        {"a frame rate below 1", good, 0.5, 10},
        {"a frame rate above 1000", good, 1000.5, 10},
        {"a frame rate that is no number", good, NAN, 10},
        {"a sample rate the chip does not render at", {TONVERT_CHIP_AY, 1773400, 7999, 0}, 50, 10},
        {"a clock the chip does not have", {TONVERT_CHIP_AY, 99999, 44100, 0}, 50, 10},
        {"a chip there is not", {2, 1773400, 44100, 0}, 50, 10},
        {"a file past 4 GiB", {TONVERT_CHIP_AY, 1773400, 192000, 0}, 1, 5593},
    };
    for (const refusal_case& c : cases) {
        frame_list tune{changing_tune(10, 1)};
        kept_bytes file;
        auto chip = std::make_unique<tonvert_chip>();
        std::memset(chip->state, 0x5A, sizeof chip->state);
        EXPECT_EQ(tonvert_render_wav(chip.get(), &c.settings, c.frame_rate, c.frame_count,
                                     next_listed, &tune, keep, &file),
                  TONVERT_INVALID_ARGUMENT)
            << c.what;
        EXPECT_EQ(file.calls, 0U) << c.what << ": something was written";
        EXPECT_EQ(tune.calls, 0U) << c.what << ": a frame was taken";
        EXPECT_EQ(std::count(chip->state, chip->state + sizeof chip->state, 0x5A),
                  static_cast<std::ptrdiff_t>(sizeof chip->state))
            << c.what << ": the chip was changed";
    }
    frame_list tune{changing_tune(10, 1)};
    kept_bytes file;
    tonvert_chip chip;
    EXPECT_EQ(tonvert_render_wav(nullptr, &good, 50, 10, next_listed, &tune, keep, &file),
              TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_render_wav(&chip, nullptr, 50, 10, next_listed, &tune, keep, &file),
              TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_render_wav(&chip, &good, 50, 10, nullptr, &tune, keep, &file),
              TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(tonvert_render_wav(&chip, &good, 50, 10, next_listed, &tune, nullptr, &file),
              TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(file.calls + tune.calls, 0U);
}

// A failure ends the file where it strikes: a refused write is the last call of the write
// function, a frame that does not come is the last call of the frame function.
TEST(render_wav, stops_at_the_first_failure) {
    const tonvert_chip_settings settings = {TONVERT_CHIP_AY, 1773400, 44100, TONVERT_STEREO_ABC};
    tonvert_chip chip;
    for (std::size_t refused : {std::size_t{1}, std::size_t{2}, std::size_t{50}}) {
        frame_list tune{changing_tune(20, 2)};
        kept_bytes file;
        file.refused = refused;
        EXPECT_EQ(tonvert_render_wav(&chip, &settings, 50, 20, next_listed, &tune, keep, &file),
                  TONVERT_WRITE_FAILED)
            << refused;
        EXPECT_EQ(file.calls, refused) << "written to after a refusal";
    }
    struct frame_failure {
        const char* what;
        std::size_t fail_at;
        tonvert_status failure;
        std::size_t frames_in_list;
        tonvert_status result;
    };
    const frame_failure failures[] = {
        {"a corrupt frame", 3, TONVERT_CORRUPT, 20, TONVERT_CORRUPT},
        {"a read error at the first frame", 0, TONVERT_READ_FAILED, 20, TONVERT_READ_FAILED},
        {"the tune ending before its count", SIZE_MAX, TONVERT_OK, 12, TONVERT_READ_FAILED},
    };
    for (const frame_failure& c : failures) {
        frame_list tune{changing_tune(c.frames_in_list, 3)};
        tune.fail_at = c.fail_at;
        tune.failure = c.failure;
        kept_bytes file;
        EXPECT_EQ(tonvert_render_wav(&chip, &settings, 50, 20, next_listed, &tune, keep, &file),
                  c.result)
            << c.what;
        std::size_t given = std::min(c.fail_at, c.frames_in_list);
        EXPECT_EQ(tune.calls, given + 1) << c.what << ": frames taken after the failure";
        EXPECT_EQ(file.bytes.size(), 44 + 4 * given * 882) << c.what;
    }
}

// The frames may come straight from the C decoders: a tune as a MYM file and as the PSG file
// tonvert writes of it gives one WAV file, byte for byte.
TEST(render_wav, a_mym_tune_and_its_psg_file_give_the_same_wav_file) {
    std::mt19937 random(26);
    tune_values tune = random_tune(300, random);
    std::vector<std::uint8_t> mym = encode_mym(tune);
    std::vector<std::uint8_t> psg;
    memory_bytes source{mym.data(), mym.size()};
    const byte_source read = memory_source(source);
    const byte_sink sink = memory_sink(psg);
    ASSERT_EQ(tonvert_convert(read.read, read.context, sink.write, sink.context, 1.0), TONVERT_OK);
    const tonvert_chip_settings settings = {TONVERT_CHIP_YM, 2000000, 44100, TONVERT_STEREO_ACB};
    tonvert_chip chip;

    tonvert_mym_decoder decoder;
    ASSERT_EQ(tonvert_mym_open_memory(&decoder, mym.data(), mym.size()), TONVERT_OK);
    kept_bytes from_mym;
    ASSERT_EQ(tonvert_render_wav(
                  &chip, &settings, 50, tonvert_mym_frame_count(&decoder),
                  [](void* context, uint8_t registers[14]) {
                      return tonvert_mym_next_frame(static_cast<tonvert_mym_decoder*>(context),
                                                    registers);
                  },
                  &decoder, keep, &from_mym),
              TONVERT_OK);

    tonvert_psg_reader reader;
    ASSERT_EQ(tonvert_psg_open_memory(&reader, psg.data(), psg.size()), TONVERT_OK);
    kept_bytes from_psg;
    ASSERT_EQ(tonvert_render_wav(
                  &chip, &settings, 50, 300,
                  [](void* context, uint8_t registers[14]) {
                      return tonvert_psg_next_frame(static_cast<tonvert_psg_reader*>(context),
                                                    registers);
                  },
                  &reader, keep, &from_psg),
              TONVERT_OK);
    EXPECT_EQ(from_mym.bytes.size(), tonvert_wav_size(44100, 50, 300));
    EXPECT_TRUE(from_mym.bytes == from_psg.bytes);
}

}  // namespace
}  // namespace tonvert
