// Spectra, peaks, levels and hashes of the chip's samples, for its tests and tools.
#include "chip_signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <random>

#include "bench_tunes.h"

namespace tonvert {
namespace {

// Measures rendered chip audio in two ways. For levels, render_chip_frame splits a rendering into
// its two sides, magnitude_spectrum windows and transforms a signal, and find_peak and alias_floor
// read the resulting bins. Those two work out the bin width from the sample rate and the
// spectrum's size, so they need the whole spectrum, not a slice of it. For exact comparison,
// chip_render_hashes plays fixed tunes through fixed settings and reduces the bits of each
// rendering's samples to one hash.
constexpr double pi = 3.14159265358979323846;
constexpr double kaiser_beta = 20;  // side lobes near -150 dB
// How many bins either side of a component its window's main lobe reaches, with room to spare.
constexpr long lobe_bins = 16;

// Sums the power series of the Bessel function I0, each term being the one before times (x / 2k)
// squared. At x = 20, the largest argument used here, terms grow until k = 10 and are negligible
// long before k = 100.
double bessel_i0(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 100; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// An in-place radix-2 transform, so the length must be a power of two: the halving and doubling
// loops below pair up the wrong values for any other length.
void fourier_transform(std::vector<std::complex<double>>& values) {
    std::size_t n = values.size();
    // Puts the values in bit-reversed order, with j counting up from its top bit as i counts from
    // its lowest: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair
    // from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(values[i], values[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        for (std::size_t start = 0; start < n; start += length) {
            for (std::size_t k = 0; k < length / 2; ++k) {
                std::complex<double> turn =
                    std::polar(1.0, -2 * pi * static_cast<double>(k) / static_cast<double>(length));
                std::complex<double> even = values[start + k];
                std::complex<double> odd = values[start + k + length / 2] * turn;
                values[start + k] = even + odd;
                values[start + k + length / 2] = even - odd;
            }
        }
    }
}

std::uint64_t hash_samples(std::uint64_t hash, const std::vector<float>& samples) {
    for (float sample : samples) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        // Takes the bytes from the lowest up by shifting, so the hash does not depend on the
        // machine's byte order.
        for (int shift = 0; shift < 32; shift += 8) {
            hash = (hash ^ (bits >> shift & 0xFFu)) * 0x100000001B3u;
        }
    }
    return hash;
}

// Renders `tune` at 50 frames a second, in pieces of a frame.
std::uint64_t render_hash(const tonvert_chip_settings& settings, const tune_values& tune) {
    tonvert_chip chip;
    tonvert_chip_open(&chip, &settings);
    // One frame's samples per side, 882 at 44100 Hz; the buffer holds twice that because left and
    // right alternate.
    std::size_t frame_length = settings.sample_rate / 50;
    std::vector<float> samples(2 * frame_length);
    std::uint64_t hash = 0xCBF29CE484222325u;
    // The same chip plays all frames, so its state carries over and the hash depends on their
    // order.
    for (std::size_t f = 0; f < tune[0].size(); ++f) {
        chip_frame registers;
        for (std::size_t r = 0; r < registers.size(); ++r) {
            registers[r] = tune[r][f];
        }
        tonvert_chip_write(&chip, registers.data());
        tonvert_chip_render(&chip, samples.data(), frame_length);
        hash = hash_samples(hash, samples);
    }
    return hash;
}

}  // namespace

chip_sides render_chip_frame(const tonvert_chip_settings& settings, const chip_frame& registers,
                             std::size_t skip, std::size_t count) {
    tonvert_chip chip;
    tonvert_chip_open(&chip, &settings);
    tonvert_chip_write(&chip, registers.data());
    std::vector<float> samples(2 * (skip + count));
    tonvert_chip_render(&chip, samples.data(), skip + count);
    chip_sides sides;
    for (std::size_t i = skip; i < skip + count; ++i) {
        sides.left.push_back(samples[2 * i]);
        sides.right.push_back(samples[2 * i + 1]);
    }
    return sides;
}

std::vector<double> magnitude_spectrum(const std::vector<double>& signal) {
    std::size_t n = signal.size();
    std::vector<std::complex<double>> values(n);
    double window_sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double x = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1;
        // Rounding can take 1 - x * x just below 0 at the ends of the window, where the square
        // root would give NaN.
        double window =
            bessel_i0(kaiser_beta * std::sqrt(std::max(0.0, 1 - x * x))) / bessel_i0(kaiser_beta);
        values[i] = signal[i] * window;
        window_sum += window;
    }
    fourier_transform(values);
    std::vector<double> magnitudes(n / 2);
    for (std::size_t b = 0; b < n / 2; ++b) {
        // A real sine splits evenly between a positive and a negative frequency and only the
        // positive half is kept, hence the 2. Dividing by the window's sum undoes the window's
        // gain.
        magnitudes[b] = 2 * std::abs(values[b]) / window_sum;
    }
    return magnitudes;
}

double decibels(double ratio) {
    return 20 * std::log10(ratio);
}

spectral_peak find_peak(const std::vector<double>& spectrum, double rate, double low_hz,
                        double high_hz) {
    double bin_hz = rate / (2.0 * static_cast<double>(spectrum.size()));
    // Bin 0 and the last bin are left out so that the parabola has a neighbour on both sides.
    auto low = static_cast<std::size_t>(std::max(1.0, std::ceil(low_hz / bin_hz)));
    auto high = std::min(spectrum.size() - 2, static_cast<std::size_t>(high_hz / bin_hz));
    std::size_t best = low;
    for (std::size_t b = low; b <= high; ++b) {
        if (spectrum[b] > spectrum[best]) best = b;
    }
    // The tiny addend keeps the logarithm finite for an empty bin.
    double before = std::log(spectrum[best - 1] + 1e-300);
    double at = std::log(spectrum[best] + 1e-300);
    double after = std::log(spectrum[best + 1] + 1e-300);
    double curvature = before - 2 * at + after;
    // Three bins in a line or a hollow have no summit to fit, so the bin itself is the answer.
    if (curvature >= 0) {
        return {spectrum[best], static_cast<double>(best) * bin_hz};
    }
    // The summit of the parabola, in bins from the largest. Logarithms 1, 2 and 1.5 have curvature
    // -1.5, which puts it 0.17 bins up with a height of 2.02.
    double offset = 0.5 * (before - after) / curvature;
    double peak = at - (after - before) * (after - before) / (8 * curvature);
    return {std::exp(peak), (static_cast<double>(best) + offset) * bin_hz};
}

double alias_floor(const std::vector<double>& spectrum, double rate, double fundamental_hz,
                   double low_hz, double high_hz) {
    double bin_hz = rate / (2.0 * static_cast<double>(spectrum.size()));
    double fundamental = find_peak(spectrum, rate, fundamental_hz - lobe_bins * bin_hz,
                                   fundamental_hz + lobe_bins * bin_hz)
                             .magnitude;
    double loudest = 0;
    for (std::size_t b = 1; b < spectrum.size(); ++b) {
        double hz = static_cast<double>(b) * bin_hz;
        // The nearest multiple of the fundamental. With 1 Hz bins and a 1000 Hz tone, 2010 Hz lies
        // 10 bins from harmonic 2 and is skipped, while 2500 Hz is far from any and counts.
        double harmonic = std::round(hz / fundamental_hz);
        bool of_the_tone = harmonic >= 1 && std::fabs(hz - harmonic * fundamental_hz) <=
                                                static_cast<double>(lobe_bins) * bin_hz;
        if (hz < low_hz || hz > high_hz || of_the_tone || b <= lobe_bins) continue;
        loudest = std::max(loudest, spectrum[b]);
    }
    return decibels(fundamental / loudest);
}

std::vector<std::uint8_t> chip_random_frames() {
    std::vector<std::uint8_t> frames(std::size_t{14} * 128);
    // The standard fixes mt19937's sequence for a seed, and taking its low byte directly avoids
    // the distributions, whose results differ between libraries.
    std::mt19937 generator(24);
    std::generate(frames.begin(), frames.end(),
                  [&generator] { return static_cast<std::uint8_t>(generator()); });
    return frames;
}

std::vector<std::string> chip_render_hashes() {
    tune_values typical = typical_tune(384);
    std::vector<std::uint8_t> frames = chip_random_frames();
    tune_values random(14, std::vector<std::uint8_t>(frames.size() / 14));
    // Turns frame order into one array per register: byte 15 is register 1 of frame 1.
    for (std::size_t i = 0; i < frames.size(); ++i) random[i % 14][i / 14] = frames[i];
    struct rendering {
        const char* name;
        tonvert_chip_settings settings;
        const tune_values* tune;
    };
    // The names are part of the output. chip_firmware_rendering must equal one of them, since
    // make_chip_hashes finds the firmware's line by it.
    const rendering renderings[] = {
        {"typical_ay_abc_1773400_44100",
         {TONVERT_CHIP_AY, 1773400, 44100, TONVERT_STEREO_ABC},
         &typical},
        {"typical_ym_acb_2000000_48000",
         {TONVERT_CHIP_YM, 2000000, 48000, TONVERT_STEREO_ACB},
         &typical},
        {"random_ay_mono_1000000.5_8000",
         {TONVERT_CHIP_AY, 1000000.5, 8000, TONVERT_STEREO_MONO},
         &random},
        {"random_ym_abc_8000000_192000",
         {TONVERT_CHIP_YM, 8000000, 192000, TONVERT_STEREO_ABC},
         &random},
        {"random_ay_acb_100000_22050",
         {TONVERT_CHIP_AY, 100000, 22050, TONVERT_STEREO_ACB},
         &random},
    };
    std::vector<std::string> lines;
    for (const rendering& r : renderings) {
        // 16 hexadecimal digits and the terminating zero.
        char hash[17];
        (void)std::snprintf(hash, sizeof hash, "%016llx",
                            static_cast<unsigned long long>(render_hash(r.settings, *r.tune)));
        lines.push_back(std::string(r.name) + " " + hash);
    }
    return lines;
}

}  // namespace tonvert
