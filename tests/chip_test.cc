// Tests of the sound chip through the C interface, by what a listener hears: frequencies from
// spectral peaks, levels in dB, the alias floor; and that its samples are the same however they
// are asked for and on every target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chip_signals.h"
#include "interface/tonvert.h"

namespace tonvert {
namespace {

constexpr double spectrum_rate = 44100;
constexpr std::size_t settle = 44100;  // a second, for the high-pass to forget the start
constexpr std::size_t spectrum_length = 65536;
constexpr double pi = 3.14159265358979323846;

tonvert_chip_settings settings_of(int kind, double clock, std::uint32_t rate,
                                  int stereo = TONVERT_STEREO_MONO) {
    return {kind, clock, rate, stereo};
}

const tonvert_chip_settings spectrum_ay = settings_of(TONVERT_CHIP_AY, 1773400, 44100);

// A frame with every channel silent and nothing mixed in, the envelope shape unwritten.
chip_frame quiet_frame() {
    chip_frame frame{};
    frame[7] = 0x3F;
    frame[13] = 0xFF;
    return frame;
}

// A lone square tone of `period` on `channel` at `amplitude`.
chip_frame tone_frame(std::size_t channel, unsigned period, unsigned amplitude = 15) {
    chip_frame frame = quiet_frame();
    frame[2 * channel] = static_cast<std::uint8_t>(period & 0xFF);
    frame[2 * channel + 1] = static_cast<std::uint8_t>(period >> 8);
    frame[7] = static_cast<std::uint8_t>(0x3F & ~(1u << channel));
    frame[8 + channel] = static_cast<std::uint8_t>(amplitude);
    return frame;
}

std::vector<double> left_spectrum(const tonvert_chip_settings& settings, const chip_frame& frame) {
    return magnitude_spectrum(render_chip_frame(settings, frame, settle, spectrum_length).left);
}

double peak_hz(const std::vector<double>& spectrum, double rate, double expected) {
    return find_peak(spectrum, rate, expected * 0.9, expected * 1.1).frequency;
}

// The amplitude of the frequency `hz` in the `length` samples of `side` from `start`, through a
// Hann window: for comparing one stretch of a tone with another.
double amplitude_at(const std::vector<double>& side, double rate, double hz, std::size_t start,
                    std::size_t length) {
    std::complex<double> sum = 0;
    double window_sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        double window = 0.5 - 0.5 * std::cos(2 * pi * (static_cast<double>(i) + 0.5) /
                                             static_cast<double>(length));
        sum += side[start + i] * window *
               std::polar(1.0, -2 * pi * hz * static_cast<double>(start + i) / rate);
        window_sum += window;
    }
    return 2 * std::abs(sum) / window_sum;
}

// A tone's frequency is clock / (16 x TP), TP 12 bits from the fine register and the low nibble
// of the coarse one, 0 playing as 1.
TEST(chip, tone_frequency_is_the_clock_over_16_periods) {
    struct tone_case {
        const char* what;
        double clock;
        double hz;
        int kind;
        std::uint32_t rate;
        std::size_t channel;
        std::uint8_t fine, coarse;
    } const cases[] = {
        {"A, TP 284", 1773400, 1773400 / (16.0 * 284), TONVERT_CHIP_AY, 44100, 0, 0x1C, 0x01},
        {"B on a YM at 2 MHz", 2000000, 2000000 / 4544.0, TONVERT_CHIP_YM, 48000, 1, 0x1C, 0x01},
        {"C, the longest period", 1773400, 1773400 / 65520.0, TONVERT_CHIP_AY, 44100, 2, 0xFF,
         0x0F},
        {"the coarse register's high nibble unused", 1773400, 1773400 / (16.0 * 284),
         TONVERT_CHIP_AY, 44100, 0, 0x1C, 0xF1},
        {"TP 6", 1773400, 1773400 / 96.0, TONVERT_CHIP_AY, 44100, 0, 6, 0},
        {"TP 1 on a slow clock", 100000, 6250, TONVERT_CHIP_AY, 192000, 0, 1, 0},
        {"TP 0 plays as 1", 100000, 6250, TONVERT_CHIP_AY, 192000, 0, 0, 0},
        {"a clock of a fraction of a hertz", 1000000.5, 1000000.5 / 4000, TONVERT_CHIP_YM, 8000, 1,
         250, 0},
    };
    for (const tone_case& c : cases) {
        SCOPED_TRACE(c.what);
        chip_frame frame = tone_frame(c.channel, 0);
        frame[2 * c.channel] = c.fine;
        frame[2 * c.channel + 1] = c.coarse;
        tonvert_chip_settings settings = settings_of(c.kind, c.clock, c.rate);
        std::vector<double> spectrum =
            magnitude_spectrum(render_chip_frame(settings, frame, c.rate, spectrum_length).left);
        EXPECT_NEAR(peak_hz(spectrum, c.rate, c.hz), c.hz, 1e-4 * c.hz + 0.05);
    }
}

// Noise is random bits, each held for 16 x NP clocks, NP 5 bits, 0 as 1: its spectrum falls to
// nothing at clock / (16 x NP).
TEST(chip, noise_holds_each_bit_for_16_periods) {
    struct noise_case {
        const char* what;
        double clock;
        double null_hz;
        int kind;
        std::uint8_t period;
    } const cases[] = {
        {"NP 10", 1773400, 1773400 / 160.0, TONVERT_CHIP_AY, 10},
        {"NP 31 on a YM", 1773400, 1773400 / 496.0, TONVERT_CHIP_YM, 31},
        {"the high bits of R6 unused", 1773400, 1773400 / 160.0, TONVERT_CHIP_AY, 0xEA},
        {"NP 1", 200000, 12500, TONVERT_CHIP_AY, 1},
        {"NP 0 plays as 1", 200000, 12500, TONVERT_CHIP_YM, 0},
    };
    constexpr std::size_t piece = 8192;
    constexpr std::size_t pieces = 32;
    for (const noise_case& c : cases) {
        SCOPED_TRACE(c.what);
        chip_frame frame = quiet_frame();
        frame[6] = c.period;
        frame[7] = 0x37;
        frame[8] = 15;
        chip_sides sides =
            render_chip_frame(settings_of(c.kind, c.clock, 44100), frame, settle, piece * pieces);
        std::vector<double> power(piece / 2, 0.0);
        for (std::size_t p = 0; p < pieces; ++p) {
            std::vector<double> part(sides.left.begin() + static_cast<long>(p * piece),
                                     sides.left.begin() + static_cast<long>((p + 1) * piece));
            std::vector<double> spectrum = magnitude_spectrum(part);
            for (std::size_t b = 0; b < power.size(); ++b) power[b] += spectrum[b] * spectrum[b];
        }
        double bin_hz = spectrum_rate / piece;
        auto bin_of = [&](double hz) { return static_cast<std::size_t>(std::lround(hz / bin_hz)); };
        std::size_t lowest = bin_of(0.8 * c.null_hz);
        for (std::size_t b = lowest; b <= bin_of(1.2 * c.null_hz); ++b) {
            if (power[b] < power[lowest]) lowest = b;
        }
        EXPECT_NEAR(static_cast<double>(lowest) * bin_hz, c.null_hz, 0.01 * c.null_hz);
        EXPECT_GT(10 * std::log10(power[bin_of(0.5 * c.null_hz)] / power[lowest]), 25.0);
    }
}

// The noise is bit 0 of a 17-bit shift register seeded with 1, shifted right with bit 0 XOR
// bit 3 coming in at the top. On a clock of 8 x the sample rate a tick is a sample, so with NP 4
// each bit lasts 8 samples, and the bits can be read back from the sound.
TEST(chip, noise_is_the_17_bit_generator_seeded_with_1) {
    constexpr std::size_t bit_samples = 8;
    constexpr std::size_t bits = 600;
    std::vector<int> expected;
    for (std::uint32_t shift = 1; expected.size() < bits + 64;
         shift = shift >> 1 | ((shift ^ shift >> 3) & 1u) << 16) {
        expected.push_back(static_cast<int>(shift & 1u));
    }
    chip_frame frame = quiet_frame();
    frame[6] = 4;
    frame[7] = 0x37;
    frame[8] = 15;
    std::vector<double> side = render_chip_frame(settings_of(TONVERT_CHIP_AY, 8 * 44100.0, 44100),
                                                 frame, 0, bits * bit_samples)
                                   .left;
    // Each sample against the mean of the 1,025 around it, which follows the high-pass.
    constexpr std::size_t half_window = 512;
    auto bit_at = [&](std::size_t n) {
        double sum = 0;
        for (std::size_t i = n - half_window; i <= n + half_window; ++i) sum += side[i];
        return side[n] > sum / (2 * half_window + 1) ? 1 : 0;
    };
    constexpr std::size_t first_bit = 100;  // past the first window
    constexpr std::size_t read_bits = 300;
    bool found = false;
    for (std::size_t offset = 0; offset < bit_samples && !found; ++offset) {
        std::vector<int> heard;
        for (std::size_t j = first_bit; j < first_bit + read_bits; ++j) {
            heard.push_back(bit_at(j * bit_samples + offset));
        }
        // The output lags by the filter's delay, under 4 bits.
        for (std::size_t lag = 0; lag <= 4 && !found; ++lag) {
            found = std::equal(heard.begin(), heard.end(),
                               expected.begin() + static_cast<long>(first_bit - lag));
        }
    }
    EXPECT_TRUE(found);
}

// The envelope's ramp lasts 256 x EP clocks, EP 0 as 1, on both chips: a sawtooth at
// clock / (256 x EP), a triangle at half that.
TEST(chip, envelope_ramp_lasts_256_periods) {
    struct envelope_case {
        const char* what;
        int kind;
        unsigned period;
        std::uint8_t shape;
        double hz;
    } const cases[] = {
        {"falling sawtooth, EP 1", TONVERT_CHIP_AY, 1, 8, 1773400 / 256.0},
        {"EP 0 plays as 1", TONVERT_CHIP_AY, 0, 8, 1773400 / 256.0},
        {"EP 0 plays as 1 on a YM", TONVERT_CHIP_YM, 0, 12, 1773400 / 256.0},
        {"rising sawtooth, EP 10", TONVERT_CHIP_AY, 10, 12, 1773400 / 2560.0},
        {"YM sawtooth, EP 10", TONVERT_CHIP_YM, 10, 8, 1773400 / 2560.0},
        {"triangle, EP 3", TONVERT_CHIP_YM, 3, 10, 1773400 / 1536.0},
        {"triangle rising first, EP 300", TONVERT_CHIP_AY, 300, 14, 1773400 / 153600.0},
        {"EP from both registers", TONVERT_CHIP_AY, 0x0102, 12, 1773400 / (256.0 * 0x0102)},
    };
    for (const envelope_case& c : cases) {
        SCOPED_TRACE(c.what);
        chip_frame frame = quiet_frame();
        frame[8] = 0x10;
        frame[11] = static_cast<std::uint8_t>(c.period & 0xFF);
        frame[12] = static_cast<std::uint8_t>(c.period >> 8);
        frame[13] = c.shape;
        std::vector<double> spectrum = left_spectrum(settings_of(c.kind, 1773400, 44100), frame);
        EXPECT_NEAR(peak_hz(spectrum, spectrum_rate, c.hz), c.hz, 1e-4 * c.hz + 0.05);
    }
}

constexpr float ay_levels[16] = {
    0.0f,     0.00999f, 0.01445f, 0.02106f, 0.03070f, 0.04555f, 0.06450f, 0.10736f,
    0.12659f, 0.20499f, 0.29221f, 0.37284f, 0.49253f, 0.63532f, 0.80558f, 1.0f,
};
constexpr float ym_levels[32] = {
    0.0f,      0.0f,      0.004654f, 0.007721f, 0.010956f, 0.013962f, 0.016999f, 0.020020f,
    0.024369f, 0.029694f, 0.035065f, 0.040391f, 0.048539f, 0.058335f, 0.068055f, 0.077775f,
    0.092515f, 0.111086f, 0.129747f, 0.148486f, 0.176669f, 0.211551f, 0.246387f, 0.281102f,
    0.333730f, 0.400427f, 0.467384f, 0.534432f, 0.635172f, 0.758007f, 0.879927f, 1.0f,
};

// Checks a level heard against the one expected, both against the loudest: within 0.05 dB, or,
// when the level is 0, far below the quietest level of either chip, -47 dB.
void expect_level(double heard, double loudest_heard, float level) {
    if (level == 0.0f) {
        EXPECT_LT(decibels(heard / loudest_heard), -75.0);
    } else {
        EXPECT_NEAR(decibels(heard / loudest_heard), decibels(level), 0.05);
    }
}

// A fixed level L plays the AY's level L, and on the YM the YM's level 2L + 1.
TEST(chip, fixed_levels_are_the_measured_ones) {
    constexpr unsigned period = 64;
    const double hz = 1773400 / (16.0 * period);
    for (int kind : {TONVERT_CHIP_AY, TONVERT_CHIP_YM}) {
        tonvert_chip_settings settings = settings_of(kind, 1773400, 44100);
        auto heard = [&](unsigned level) {
            std::vector<double> spectrum = left_spectrum(settings, tone_frame(0, period, level));
            return find_peak(spectrum, spectrum_rate, hz - 5, hz + 5).magnitude;
        };
        double loudest = heard(15);
        for (unsigned level = 0; level < 16; ++level) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", level " << level);
            expect_level(heard(level), loudest,
                         kind == TONVERT_CHIP_AY ? ay_levels[level] : ym_levels[2 * level + 1]);
        }
        // Bits 5 to 7 of the amplitude are unused.
        EXPECT_NEAR(heard(0xE9), heard(9), 1e-9);
    }
}

// The levels of an envelope of `shape`, step by step over `ramps` ramps, from a tone whose
// amplitude follows it; each step lasts 398 samples on either chip.
std::vector<double> envelope_steps(int kind, std::uint8_t shape, unsigned ramps) {
    constexpr unsigned period = 64;
    const double hz = 1773400 / (16.0 * period);
    unsigned steps = kind == TONVERT_CHIP_AY ? 16 : 32;
    unsigned envelope_period = kind == TONVERT_CHIP_AY ? 1000 : 2000;
    double step_length = 16 * 1000 * spectrum_rate / 1773400;
    chip_frame frame = tone_frame(0, period, 0x10);
    frame[11] = static_cast<std::uint8_t>(envelope_period & 0xFF);
    frame[12] = static_cast<std::uint8_t>(envelope_period >> 8);
    frame[13] = shape;
    auto count = static_cast<std::size_t>(step_length * ramps * steps) + 100;
    std::vector<double> side =
        render_chip_frame(settings_of(kind, 1773400, 44100), frame, 0, count).left;
    std::vector<double> levels;
    for (unsigned s = 0; s < ramps * steps; ++s) {
        // The middle 256 samples of the step, after the filter's delay.
        auto start = static_cast<std::size_t>(22.5 + step_length * (s + 0.5) - 128);
        levels.push_back(amplitude_at(side, spectrum_rate, hz, start, 256));
    }
    return levels;
}

// Each shape as four ramps: \ falling, / rising, _ held at 0, ^ held at the top.
TEST(chip, envelope_shapes_step_through_their_ramps) {
    const char* const shapes[16] = {
        R"(\___)", R"(\___)", R"(\___)", R"(\___)", "/___", "/___", "/___",    "/___",
        R"(\\\\)", R"(\___)", R"(\/\/)", R"(\^^^)", "////", "/^^^", R"(/\/\)", "/___",
    };
    for (int kind : {TONVERT_CHIP_AY, TONVERT_CHIP_YM}) {
        unsigned steps = kind == TONVERT_CHIP_AY ? 16 : 32;
        const float* levels = kind == TONVERT_CHIP_AY ? ay_levels : ym_levels;
        double loudest = envelope_steps(kind, 13, 2).back();
        for (std::uint8_t shape = 0; shape < 16; ++shape) {
            std::vector<double> heard = envelope_steps(kind, shape, 4);
            for (unsigned ramp = 0; ramp < 4; ++ramp) {
                for (unsigned s = 0; s < steps; ++s) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << ", shape " << +shape
                                                    << ", ramp " << ramp << ", step " << s);
                    char part = shapes[shape][ramp];
                    unsigned level = part == '\\'  ? steps - 1 - s
                                     : part == '/' ? s
                                     : part == '^' ? steps - 1
                                                   : 0;
                    expect_level(heard[ramp * steps + s], loudest, levels[level]);
                }
            }
        }
    }
}

// Writing R13 restarts the envelope, even with the shape it holds; 0xFF leaves it running.
TEST(chip, writing_the_shape_restarts_the_envelope) {
    constexpr unsigned period = 64;
    const double hz = 1773400 / (16.0 * period);
    const double step_length = 16 * 1000 * spectrum_rate / 1773400;
    for (std::uint8_t rewritten : {std::uint8_t{8}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE(testing::Message() << "R13 " << +rewritten);
        tonvert_chip chip;
        ASSERT_EQ(tonvert_chip_open(&chip, &spectrum_ay), TONVERT_OK);
        chip_frame frame = tone_frame(0, period, 0x10);
        frame[11] = 1000 & 0xFF;
        frame[12] = 1000 >> 8;
        frame[13] = 8;
        tonvert_chip_write(&chip, frame.data());
        // Early in the eighth step, level 8, the frame again.
        auto before = static_cast<std::size_t>(step_length * 7) + 10;
        std::vector<float> samples(2 * (before + 2000));
        tonvert_chip_render(&chip, samples.data(), before);
        frame[13] = rewritten;
        tonvert_chip_write(&chip, frame.data());
        tonvert_chip_render(&chip, samples.data() + 2 * before, 2000);
        std::vector<double> left;
        for (std::size_t i = 0; i < before + 2000; ++i) left.push_back(samples[2 * i]);
        double top = amplitude_at(left, spectrum_rate, hz, 60, 256);
        // Just after the write, and the filter's delay: the top again after a restart, else still
        // level 8.
        double after = amplitude_at(left, spectrum_rate, hz, before + 93, 256);
        expect_level(after, top, rewritten == 8 ? 1.0f : ay_levels[8] / ay_levels[15]);
    }
}

// The mixer's bits are active low: tone A to C in bits 0 to 2, noise in 3 to 5. A channel with
// both off gives its level, constant, which is silence, but a level written frame by frame is
// heard.
TEST(chip, mixer_bits_are_active_low) {
    const unsigned periods[3] = {100, 130, 170};
    struct mixer_case {
        const char* what;
        std::uint8_t mixer;
        bool tones[3];
        bool noise;
    } const cases[] = {
        {"tone A alone", 0x3E, {true, false, false}, false},
        {"tone B alone", 0x3D, {false, true, false}, false},
        {"tone C alone", 0x3B, {false, false, true}, false},
        {"noise A alone", 0x37, {false, false, false}, true},
        {"noise C alone", 0x1F, {false, false, false}, true},
        {"tone and noise on A", 0x36, {true, false, false}, true},
        {"everything", 0x00, {true, true, true}, true},
        {"nothing", 0x3F, {false, false, false}, false},
        {"the port bits change nothing", 0xFE, {true, false, false}, false},
    };
    for (const mixer_case& c : cases) {
        SCOPED_TRACE(c.what);
        chip_frame frame = quiet_frame();
        for (std::size_t channel = 0; channel < 3; ++channel) {
            frame[2 * channel] = static_cast<std::uint8_t>(periods[channel]);
            frame[8 + channel] = 15;
        }
        frame[6] = 3;
        frame[7] = c.mixer;
        std::vector<double> spectrum = left_spectrum(spectrum_ay, frame);
        // Noise fills the band between the tones' harmonics; the tones stand out of it.
        std::vector<double> between(spectrum.begin() + 3000, spectrum.begin() + 6000);
        std::nth_element(between.begin(), between.begin() + 1500, between.end());
        double noise_floor = between[1500];
        EXPECT_EQ(noise_floor > 1e-5, c.noise) << noise_floor;
        for (unsigned channel = 0; channel < 3; ++channel) {
            double hz = 1773400 / (16.0 * periods[channel]);
            double tone = find_peak(spectrum, spectrum_rate, hz - 3, hz + 3).magnitude;
            EXPECT_EQ(tone > 0.01, c.tones[channel]) << "channel " << channel << ": " << tone;
        }
    }
    // Tone and noise both off: the level written every 441 samples, 15 and 0 in turn, is a
    // square wave of 50 Hz as loud as a tone at that level.
    tonvert_chip chip;
    ASSERT_EQ(tonvert_chip_open(&chip, &spectrum_ay), TONVERT_OK);
    std::vector<float> samples(2 * (settle + spectrum_length));
    chip_frame frame = quiet_frame();
    for (std::size_t done = 0; done < settle + spectrum_length; done += 441) {
        frame[8] = frame[8] == 15 ? 0 : 15;
        tonvert_chip_write(&chip, frame.data());
        tonvert_chip_render(&chip, samples.data() + 2 * done,
                            std::min<std::size_t>(441, settle + spectrum_length - done));
    }
    std::vector<double> left;
    for (std::size_t i = settle; i < settle + spectrum_length; ++i) left.push_back(samples[2 * i]);
    double played = find_peak(magnitude_spectrum(left), spectrum_rate, 45, 55).magnitude;
    double hz = 1773400 / (16.0 * 100);
    double tone =
        find_peak(left_spectrum(spectrum_ay, tone_frame(0, 100)), spectrum_rate, hz - 3, hz + 3)
            .magnitude;
    EXPECT_NEAR(decibels(played / tone), 0.0, 0.05);
}

// Equal-power panning, each side scaled by 1 / (G x 2.0093), G the sum of a side's gains.
TEST(chip, stereo_layouts_pan_each_channel) {
    constexpr double centre = 0.70710678118654752;
    constexpr double overshoot = 2.0093;
    struct pan_case {
        const char* what;
        int stereo;
        unsigned channel;
        double left, right;  // the channel's gains
        double sum;          // G
    } const cases[] = {
        {"ABC: A left", TONVERT_STEREO_ABC, 0, 1, 0, 1 + centre},
        {"ABC: B centre", TONVERT_STEREO_ABC, 1, centre, centre, 1 + centre},
        {"ABC: C right", TONVERT_STEREO_ABC, 2, 0, 1, 1 + centre},
        {"ACB: A left", TONVERT_STEREO_ACB, 0, 1, 0, 1 + centre},
        {"ACB: B right", TONVERT_STEREO_ACB, 1, 0, 1, 1 + centre},
        {"ACB: C centre", TONVERT_STEREO_ACB, 2, centre, centre, 1 + centre},
        {"MONO: A", TONVERT_STEREO_MONO, 0, centre, centre, 3 * centre},
        {"MONO: B", TONVERT_STEREO_MONO, 1, centre, centre, 3 * centre},
        {"MONO: C", TONVERT_STEREO_MONO, 2, centre, centre, 3 * centre},
    };
    constexpr unsigned period = 100;
    const double hz = 1773400 / (16.0 * period);
    for (const pan_case& c : cases) {
        SCOPED_TRACE(c.what);
        chip_sides sides =
            render_chip_frame(settings_of(TONVERT_CHIP_AY, 1773400, 44100, c.stereo),
                              tone_frame(c.channel, period), settle, spectrum_length);
        // A square wave between 0 and a has a fundamental of 2a / pi.
        const std::vector<double>* side_samples[2] = {&sides.left, &sides.right};
        const double gains[2] = {c.left, c.right};
        for (int side = 0; side < 2; ++side) {
            double heard =
                find_peak(magnitude_spectrum(*side_samples[side]), spectrum_rate, hz - 3, hz + 3)
                    .magnitude;
            double expected = 2 / pi * gains[side] / (c.sum * overshoot);
            if (gains[side] == 0) {
                EXPECT_LT(heard, 1e-7) << "side " << side;
            } else {
                EXPECT_NEAR(decibels(heard / expected), 0.0, 0.05) << "side " << side;
            }
        }
        if (c.stereo == TONVERT_STEREO_MONO) {
            EXPECT_EQ(sides.left, sides.right);
        }
    }
}

// What the chip makes above half the sample rate is filtered before it folds back: for a lone
// square tone of period 6 or more, every component that is neither DC nor a harmonic lies at least
// 80 dB below the fundamental up to 16 kHz, and 70 dB up to 20 kHz.
TEST(chip, a_square_tone_has_no_aliases) {
    struct alias_case {
        int kind;
        double clock;
        std::uint32_t rate;
        unsigned period;
    } const cases[] = {
        {TONVERT_CHIP_AY, 1773400, 44100, 6},   {TONVERT_CHIP_AY, 1773400, 44100, 7},
        {TONVERT_CHIP_AY, 1773400, 44100, 8},   {TONVERT_CHIP_AY, 1773400, 44100, 9},
        {TONVERT_CHIP_AY, 1773400, 44100, 10},  {TONVERT_CHIP_AY, 1773400, 44100, 12},
        {TONVERT_CHIP_AY, 1773400, 44100, 13},  {TONVERT_CHIP_AY, 1773400, 44100, 17},
        {TONVERT_CHIP_AY, 1773400, 44100, 25},  {TONVERT_CHIP_AY, 1773400, 44100, 40},
        {TONVERT_CHIP_AY, 1773400, 44100, 100}, {TONVERT_CHIP_AY, 1773400, 44100, 333},
        {TONVERT_CHIP_YM, 2000000, 48000, 6},   {TONVERT_CHIP_YM, 2000000, 48000, 11},
        {TONVERT_CHIP_YM, 1000000, 44100, 4},   {TONVERT_CHIP_YM, 1000000, 44100, 9},
    };
    for (const alias_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " Hz at " << c.rate << ", TP " << c.period);
        std::vector<double> spectrum =
            magnitude_spectrum(render_chip_frame(settings_of(c.kind, c.clock, c.rate),
                                                 tone_frame(0, c.period), c.rate, spectrum_length)
                                   .left);
        double hz = c.clock / (16.0 * c.period);
        EXPECT_GE(alias_floor(spectrum, c.rate, hz, 0, 16000), 80.0);
        EXPECT_GE(alias_floor(spectrum, c.rate, hz, 16000, 20000), 70.0);
    }
}

// A tone above 24 kHz is all but silent: at least 60 dB below an audible tone of the same level.
TEST(chip, a_tone_above_24_khz_is_not_heard) {
    double audible_hz = 1773400 / (16.0 * 100);
    double audible = find_peak(left_spectrum(spectrum_ay, tone_frame(0, 100)), spectrum_rate,
                               audible_hz - 3, audible_hz + 3)
                         .magnitude;
    for (unsigned period = 0; period <= 4; ++period) {
        SCOPED_TRACE(testing::Message() << "TP " << period);
        std::vector<double> spectrum = left_spectrum(spectrum_ay, tone_frame(1, period));
        double loudest = *std::max_element(spectrum.begin() + 1, spectrum.end());
        EXPECT_GE(decibels(audible / loudest), 60.0);
    }
}

// No DC: a constant level fades to nothing, a tone has no mean, and the high-pass is far enough
// below 20 Hz to leave a 20 Hz tone as loud as one of 1 kHz.
TEST(chip, output_has_no_dc) {
    chip_frame constant = quiet_frame();
    constant[8] = 15;
    constant[9] = 15;
    chip_sides held = render_chip_frame(spectrum_ay, constant, settle, 1000);
    EXPECT_LT(*std::max_element(held.left.begin(), held.left.end()), 1e-6);
    chip_sides tone = render_chip_frame(spectrum_ay, tone_frame(0, 100), settle, 44100);
    double mean = 0;
    for (double sample : tone.left) mean += sample / 44100;
    EXPECT_LT(std::fabs(mean), 1e-5);
    tonvert_chip_settings slow = settings_of(TONVERT_CHIP_AY, 1000000, 44100);
    auto fundamental = [&](unsigned period) {
        double hz = 1000000 / (16.0 * period);
        return find_peak(left_spectrum(slow, tone_frame(0, period)), spectrum_rate, hz - 2, hz + 2)
            .magnitude;
    };
    EXPECT_NEAR(decibels(fundamental(3125) / fundamental(62)), 0.0, 0.3);
}

// Frames of random values: the frame rate's pieces, rendered in pieces of other sizes.
TEST(chip, rendering_in_pieces_gives_the_same_samples) {
    std::mt19937 random(7);
    constexpr std::size_t frames = 60;
    constexpr std::size_t frame_length = 882;
    for (int kind : {TONVERT_CHIP_AY, TONVERT_CHIP_YM}) {
        tonvert_chip_settings settings = settings_of(kind, 1773400, 44100, TONVERT_STEREO_ABC);
        std::vector<chip_frame> tune(frames);
        for (chip_frame& frame : tune) {
            for (std::uint8_t& value : frame) value = static_cast<std::uint8_t>(random());
        }
        std::vector<float> whole(2 * frames * frame_length);
        tonvert_chip chip;
        tonvert_chip_open(&chip, &settings);
        for (std::size_t f = 0; f < frames; ++f) {
            tonvert_chip_write(&chip, tune[f].data());
            tonvert_chip_render(&chip, whole.data() + 2 * f * frame_length, frame_length);
        }
        std::vector<float> pieces(whole.size());
        tonvert_chip_open(&chip, &settings);
        for (std::size_t f = 0; f < frames; ++f) {
            tonvert_chip_write(&chip, tune[f].data());
            std::size_t done = 0;
            while (done < frame_length) {
                std::size_t piece = std::min<std::size_t>(random() % 600, frame_length - done);
                tonvert_chip_render(&chip, pieces.data() + 2 * (f * frame_length + done), piece);
                done += piece;
            }
        }
        EXPECT_EQ(std::memcmp(whole.data(), pieces.data(), whole.size() * sizeof(float)), 0)
            << "kind " << kind;
        for (float sample : whole) ASSERT_LE(std::fabs(sample), 1.0f);
    }
}

// All three channels at their loudest, noise and tones as fast as they go: still within [-1, 1].
TEST(chip, loudest_output_stays_within_one) {
    for (int stereo : {TONVERT_STEREO_ABC, TONVERT_STEREO_MONO}) {
        chip_frame frame{};
        frame[0] = 5;
        frame[2] = 6;
        frame[4] = 7;
        frame[6] = 1;
        frame[8] = 15;
        frame[9] = 15;
        frame[10] = 0x10;
        frame[11] = 1;
        frame[13] = 10;
        chip_sides sides =
            render_chip_frame(settings_of(TONVERT_CHIP_YM, 8000000, 8000, stereo), frame, 0, 80000);
        for (const std::vector<double>* side : {&sides.left, &sides.right}) {
            for (double sample : *side) ASSERT_LE(std::fabs(sample), 1.0);
        }
    }
}

// A refused opening leaves the chip exactly as it was.
TEST(chip, open_refuses_settings_out_of_range) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct refusal {
        const char* what;
        tonvert_chip_settings settings;
    } const refusals[] = {
        {"kind 2", {2, 1773400, 44100, TONVERT_STEREO_ABC}},
        {"kind -1", {-1, 1773400, 44100, TONVERT_STEREO_ABC}},
        {"clock below 100 kHz", {TONVERT_CHIP_AY, 99999.99, 44100, TONVERT_STEREO_ABC}},
        {"clock above 8 MHz", {TONVERT_CHIP_AY, 8000000.01, 44100, TONVERT_STEREO_ABC}},
        {"clock not a number", {TONVERT_CHIP_AY, nan, 44100, TONVERT_STEREO_ABC}},
        {"clock infinite", {TONVERT_CHIP_YM, infinity, 44100, TONVERT_STEREO_ABC}},
        {"rate below 8,000", {TONVERT_CHIP_AY, 1773400, 7999, TONVERT_STEREO_ABC}},
        {"rate above 192,000", {TONVERT_CHIP_AY, 1773400, 192001, TONVERT_STEREO_ABC}},
        {"rate 0", {TONVERT_CHIP_AY, 1773400, 0, TONVERT_STEREO_ABC}},
        {"stereo 3", {TONVERT_CHIP_AY, 1773400, 44100, 3}},
        {"stereo -1", {TONVERT_CHIP_AY, 1773400, 44100, -1}},
    };
    tonvert_chip chip;
    tonvert_chip_settings ym = settings_of(TONVERT_CHIP_YM, 2000000, 48000);
    ASSERT_EQ(tonvert_chip_open(&chip, &ym), TONVERT_OK);
    chip_frame frame = tone_frame(1, 300);
    tonvert_chip_write(&chip, frame.data());
    std::vector<float> samples(2000);
    tonvert_chip_render(&chip, samples.data(), 1000);
    tonvert_chip before;
    std::memcpy(before.state, chip.state, sizeof chip.state);
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(tonvert_chip_open(&chip, &r.settings), TONVERT_INVALID_ARGUMENT);
        EXPECT_EQ(std::memcmp(before.state, chip.state, sizeof chip.state), 0);
    }
    EXPECT_EQ(tonvert_chip_open(&chip, nullptr), TONVERT_INVALID_ARGUMENT);
    EXPECT_EQ(std::memcmp(before.state, chip.state, sizeof chip.state), 0);
    EXPECT_EQ(tonvert_chip_open(nullptr, &ym), TONVERT_INVALID_ARGUMENT);
    // The limits themselves are accepted.
    for (tonvert_chip_settings edge : {settings_of(TONVERT_CHIP_AY, 100000, 8000),
                                       settings_of(TONVERT_CHIP_YM, 8000000, 192000)}) {
        tonvert_chip other;
        EXPECT_EQ(tonvert_chip_open(&other, &edge), TONVERT_OK);
    }
    static_assert(sizeof(tonvert_chip) <= 4096);
}

#ifdef TONVERT_CHIP_HASHES
// The build machine's renderings, which every target must repeat bit for bit.
TEST(chip, renders_as_the_build_machine_does) {
    std::ifstream file(TONVERT_CHIP_HASHES);
    ASSERT_TRUE(file.good()) << TONVERT_CHIP_HASHES;
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);) expected.push_back(line);
    EXPECT_EQ(chip_render_hashes(), expected);
}
#endif

}  // namespace
}  // namespace tonvert
