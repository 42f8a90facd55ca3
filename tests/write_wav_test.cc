// WAV files: the header's fields, where each frame's samples start, the 4 GiB limit and the
// dithered rounding to 16 bits.
#include "wav/write_wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "interface/tonvert.h"

namespace tonvert {
namespace {

std::uint32_t field_32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16) |
           static_cast<std::uint32_t>(at[3]) << 24;
}

unsigned field_16(const std::uint8_t* at) {
    return static_cast<unsigned>(at[0] | at[1] << 8);
}

std::string text_at(const std::uint8_t* at) {
    return {reinterpret_cast<const char*>(at), 4};
}

// Each field where a reader of the canonical 44-byte header looks for it.
TEST(write_wav, the_header_says_16_bit_stereo_pcm_of_the_samples_given) {
    struct header_case {
        std::uint32_t sample_rate;
        std::uint64_t sample_count;
    };
    const header_case cases[] = {
        {44100, 0}, {8000, 1}, {192000, 123456789}, {48000, wav_most_samples}};
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.sample_count);
        std::uint8_t header[wav_header_length + 1];
        header[wav_header_length] = 0x5A;
        put_wav_header(header, c.sample_rate, c.sample_count);
        EXPECT_EQ(header[wav_header_length], 0x5A) << "written past the header";
        std::uint64_t data_bytes = c.sample_count * 4;
        EXPECT_EQ(text_at(header), "RIFF");
        EXPECT_EQ(field_32(header + 4), 36 + data_bytes) << "the RIFF size is the file's less 8";
        EXPECT_EQ(text_at(header + 8), "WAVE");
        EXPECT_EQ(text_at(header + 12), "fmt ");
        EXPECT_EQ(field_32(header + 16), 16U);
        EXPECT_EQ(field_16(header + 20), 1U) << "PCM";
        EXPECT_EQ(field_16(header + 22), 2U) << "channels";
        EXPECT_EQ(field_32(header + 24), c.sample_rate);
        EXPECT_EQ(field_32(header + 28), c.sample_rate * 4) << "bytes a second";
        EXPECT_EQ(field_16(header + 32), 4U) << "bytes a stereo sample";
        EXPECT_EQ(field_16(header + 34), 16U) << "bits a sample";
        EXPECT_EQ(text_at(header + 36), "data");
        EXPECT_EQ(field_32(header + 40), data_bytes);
    }
}

TEST(write_wav, frame_f_starts_at_the_floor_of_f_times_the_rate_over_the_frame_rate) {
    struct start_case {
        std::uint64_t frame;
        std::uint32_t sample_rate;
        double frame_rate;
        std::uint64_t start;
    };
    const start_case cases[] = {
        {0, 44100, 50, 0},
        {1, 44100, 50, 882},
        {3, 44100, 60, 2205},                       // exactly 2205
        {1, 44100, 50.08, 880},                     // 880.59...
        {7, 8000, 3, 18666},                        // 18666.66...
        {65535, 44100, 50, 57801870},               // a whole MYM tune
        {1000, 48000, 1000, 48000},                 // a second at the fastest frame rate
        {100000, 192000, 1, wav_most_samples + 1},  // beyond any WAV file
        {UINT64_MAX, 192000, 1, wav_most_samples + 1},
    };
    for (const start_case& c : cases) {
        EXPECT_EQ(frame_start_sample(c.frame, c.sample_rate, c.frame_rate), c.start)
            << "frame " << c.frame << " at " << c.sample_rate << " Hz, " << c.frame_rate
            << " frames a second";
    }
}

// The frames' samples tile the tune: each frame has the floor or the ceiling of the samples a
// frame takes on average, and they add up to the tune's length.
TEST(write_wav, the_frames_share_the_samples_out_without_gaps) {
    for (double frame_rate : {50.0, 50.08, 60.0, 1000.0, 7.3}) {
        double per_frame = 44100 / frame_rate;
        std::uint64_t total = 0;
        for (std::uint64_t f = 0; f < 3000; ++f) {
            std::uint64_t length = frame_start_sample(f + 1, 44100, frame_rate) -
                                   frame_start_sample(f, 44100, frame_rate);
            ASSERT_TRUE(length == static_cast<std::uint64_t>(std::floor(per_frame)) ||
                        length == static_cast<std::uint64_t>(std::ceil(per_frame)))
                << "frame " << f << " at " << frame_rate << ": " << length;
            total += length;
        }
        EXPECT_EQ(total, frame_start_sample(3000, 44100, frame_rate));
    }
}

TEST(write_wav, a_file_past_4_gib_is_refused) {
    // At one frame a second and 192,000 Hz a frame takes 768,000 bytes: 5592 of them fit, 5593
    // pass 2^32 - 1 bytes after the RIFF size.
    EXPECT_EQ(tonvert_wav_size(192000, 1, 5592), 44 + std::uint64_t{5592} * 192000 * 4);
    EXPECT_EQ(tonvert_wav_size(192000, 1, 5593), 0U);
    EXPECT_EQ(tonvert_wav_size(44100, 50, 65535), 44 + std::uint64_t{57801870} * 4);
    EXPECT_EQ(tonvert_wav_size(44100, 50, 0), 44U);
    EXPECT_EQ(tonvert_wav_size(44100, 50, SIZE_MAX), 0U);
    struct range_case {
        double frame_rate;
        std::uint32_t sample_rate;
        bool valid;
    };
    const range_case ranges[] = {
        {1, 8000, true},     {1000, 192000, true},     {50, 7999, false},
        {50, 192001, false}, {0.999, 44100, false},    {1000.001, 44100, false},
        {NAN, 44100, false}, {INFINITY, 44100, false},
    };
    for (const range_case& r : ranges) {
        EXPECT_EQ(tonvert_wav_size(r.sample_rate, r.frame_rate, 1) != 0, r.valid)
            << r.sample_rate << " Hz, " << r.frame_rate << " frames a second";
    }
}

// The rounding error of triangular dither has the same mean, 0, and the same variance, a quarter
// of a step squared (a step's square over 12 from rounding and over 6 from the dither), whatever
// the signal; it never reaches 1.5 steps.
TEST(write_wav, dither_makes_the_rounding_error_noise_independent_of_the_signal) {
    wav_dither dither = start_wav_dither();
    for (double steps : {0.0, 0.25, 0.5, -0.5, 1000.3, -20000.75}) {
        SCOPED_TRACE(steps);
        auto sample = static_cast<float>(steps / 32767);
        double exact = static_cast<double>(sample) * 32767;
        const int count = 200000;
        double sum = 0;
        double squares = 0;
        for (int k = 0; k < count; ++k) {
            double error = dithered_sample(dither, sample) - exact;
            ASSERT_LT(std::fabs(error), 1.5);
            sum += error;
            squares += error * error;
        }
        double mean = sum / count;
        EXPECT_NEAR(mean, 0, 0.006);
        EXPECT_NEAR(squares / count - mean * mean, 0.25, 0.005);
    }
}

TEST(write_wav, samples_are_held_to_16_bits_and_put_left_first_low_byte_first) {
    wav_dither dither = start_wav_dither();
    for (float beyond : {1.5F, 1.0F, -1.0F, -1.5F, INFINITY, -INFINITY, NAN}) {
        std::int16_t value = dithered_sample(dither, beyond);
        if (beyond > 0) {
            EXPECT_GE(value, 32766) << beyond;
        } else {
            EXPECT_LE(value, -32766) << beyond;
        }
    }
    const float samples[] = {0.5F, -0.5F, 1.5F, -1.5F};
    std::uint8_t out[9];
    out[8] = 0x5A;
    put_wav_samples(dither, samples, 2, out);
    EXPECT_EQ(out[8], 0x5A) << "written past the samples";
    auto at = [&](std::size_t k) { return static_cast<std::int16_t>(field_16(out + 2 * k)); };
    EXPECT_NEAR(at(0), 16383.5, 1.5);
    EXPECT_NEAR(at(1), -16383.5, 1.5);
    EXPECT_EQ(at(2), 32767);
    EXPECT_EQ(at(3), -32768);
}

// The same samples give the same file, since the dither starts from the same seed every time.
TEST(write_wav, the_dither_is_the_same_for_every_file) {
    std::vector<float> samples(2000);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        samples[k] = static_cast<float>(std::sin(0.01 * static_cast<double>(k)) * 0.25);
    }
    std::vector<std::uint8_t> first(2 * samples.size());
    std::vector<std::uint8_t> second(2 * samples.size());
    wav_dither one = start_wav_dither();
    put_wav_samples(one, samples.data(), samples.size() / 2, first.data());
    wav_dither other = start_wav_dither();
    put_wav_samples(other, samples.data(), samples.size() / 2, second.data());
    EXPECT_EQ(first, second);
    // And the dither is there: the same samples again, with the generator run on, round otherwise.
    put_wav_samples(one, samples.data(), samples.size() / 2, second.data());
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace tonvert
