// What the chip's tests and tools measure of its samples: spectra, peaks and levels in dB, and
// hashes of whole renderings that must be the same on every target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interface/tonvert.h"

namespace tonvert {

using chip_frame = std::array<std::uint8_t, 14>;

// One side of a rendering, as doubles.
struct chip_sides {
    std::vector<double> left;
    std::vector<double> right;
};

// Opens a chip with `settings`, writes `registers`, renders `skip` samples, which are dropped
// (for the high-pass to settle), and returns the next `count`.
chip_sides render_chip_frame(const tonvert_chip_settings& settings, const chip_frame& registers,
                             std::size_t skip, std::size_t count);

// The magnitude of each frequency of `signal`, whose length is a power of two, through a Kaiser
// window whose side lobes lie 150 dB down, scaled so that a sine of amplitude 1 between two bins
// peaks near 1. Bin b is b x rate / signal.size() Hz.
std::vector<double> magnitude_spectrum(const std::vector<double>& signal);

// 20 log10(ratio).
double decibels(double ratio);

// The peak of the spectrum between low_hz and high_hz: its magnitude and frequency, placed
// between bins by a parabola through the logarithms of the three bins around the largest.
struct spectral_peak {
    double magnitude;
    double frequency;
};
spectral_peak find_peak(const std::vector<double>& spectrum, double rate, double low_hz,
                        double high_hz);

// How far below the fundamental, in dB, the loudest component of a lone square tone of
// `fundamental_hz` lies that is neither the fundamental, nor one of its harmonics, nor near DC,
// in each band from low_hz to high_hz: a positive number of dB.
double alias_floor(const std::vector<double>& spectrum, double rate, double fundamental_hz,
                   double low_hz, double high_hz);

// The frames of random values that chip_render_hashes renders, 14 values each, one after another.
std::vector<std::uint8_t> chip_random_frames();

// The firmware of the Cortex-M0 tests renders the frames of random values as the rendering of
// this name does.
inline constexpr const char* chip_firmware_rendering = "random_ay_mono_1000000.5_8000";

// A line for each of a few renderings, "name hash": the benchmark's typical tune and frames of
// random values, on each chip and layout, at a few clocks and rates, the hash being FNV-1a over
// the samples' bits. Every target must give the same lines.
std::vector<std::string> chip_render_hashes();

}  // namespace tonvert
