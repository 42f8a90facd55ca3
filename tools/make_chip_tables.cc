// Writes src/chip/chip_tables.cc, the sound chip's band-limited step, which the library keeps as
// constants so that it needs no libm and gives the same samples on every target:
//   make_chip_tables DESTINATION
//
// The chip's output is a sum of steps. Each step is drawn through a low-pass filter h of
// chip_step_taps - 1 samples, a Kaiser-windowed sinc cut off at chip_step_cutoff of the sample
// rate, so that nothing above half the sample rate folds back. The renderer adds a step's first
// difference, sampled at the step's position, into a buffer whose running sum (leaky, which is the
// high-pass) is the output: each row of the table is that difference for a step at one phase of a
// sample, and the renderer interpolates between rows. The rows of phases past one half are those
// of the phases before it read backwards, since h is even, so only the rows chip_tables.h says are
// kept.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chip/chip_tables.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int taps = tonvert::chip_step_taps;
constexpr int phases = tonvert::chip_step_phases;
constexpr int kept_rows = tonvert::chip_step_rows;
// The filter's half length in samples, and where a step that starts a sample lies in a row.
constexpr double half_length = (taps - 1) / 2.0;
constexpr double row_centre = half_length - 1;
// Points of the numerical integrals between two phases.
constexpr int subdivisions = 32;
// The window's shape: the larger, the lower its side lobes and the wider its transition band.
constexpr double kaiser_beta = 9.0;

// The modified Bessel function of the first kind, order 0, by its power series.
double bessel_i0(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The filter's impulse response at t samples from its centre.
double impulse(double t) {
    if (std::fabs(t) >= half_length) {
        return 0;
    }
    double ratio = t / half_length;
    double window = bessel_i0(kaiser_beta * std::sqrt(1 - ratio * ratio)) / bessel_i0(kaiser_beta);
    double omega = 2 * pi * tonvert::chip_step_cutoff;
    double sinc = t == 0 ? omega / pi : std::sin(omega * t) / (pi * t);
    return sinc * window;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fputs("usage: make_chip_tables DESTINATION\n", stderr);
        return 1;
    }
    // The step response S(t), the integral of h from its start to t, at every 1/phases of a
    // sample, by Simpson's rule, then scaled so that a whole step is exactly 1.
    const int points = static_cast<int>(2 * half_length * phases) + 1;
    const double spacing = 1.0 / phases;
    std::vector<double> step(points + 1, 0.0);
    double magnitude = 0;  // the integral of |h|
    for (int i = 1; i < points; ++i) {
        double start = -half_length + (i - 1) * spacing;
        double h = spacing / subdivisions;
        double sum = 0;
        double absolute = 0;
        for (int j = 0; j <= subdivisions; ++j) {
            double weight = j == 0 || j == subdivisions ? 1 : (j % 2 == 1 ? 4 : 2);
            double value = impulse(start + j * h);
            sum += weight * value;
            absolute += weight * std::fabs(value);
        }
        step[i] = step[i - 1] + sum * h / 3;
        magnitude += absolute * h / 3;
    }
    double whole = step[points - 1];
    // S at t samples from the filter's centre.
    auto step_at = [&](double t) {
        double index = (t + half_length) * phases;
        if (index <= 0) {
            return 0.0;
        }
        if (index >= points - 1) {
            return 1.0;
        }
        return step[static_cast<int>(std::lround(index))] / whole;
    };

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// The sound chip's band-limited step, as tools/make_chip_tables.cc computes it;"
                 " made by that\n// program, not by hand.\n#include \"chip/chip_tables.h\"\n\n"
                 "namespace tonvert {\n\n// clang-format off\n");
    std::fprintf(out, "const float chip_step_overshoot = %.9gf;\n\n",
                 static_cast<float>(magnitude / whole));
    std::fprintf(out, "const float chip_step_table[chip_step_rows][chip_step_taps] = {\n");
    for (int p = 0; p < kept_rows; ++p) {
        double phase = static_cast<double>(p - 1) / phases;
        std::fprintf(out, "    {");
        for (int k = 0; k < taps; ++k) {
            double t = k - row_centre - phase;
            float value = static_cast<float>(step_at(t) - step_at(t - 1));
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", value);
            // Every float literal needs a point or an exponent before its suffix.
            bool plain = std::strpbrk(text, ".e") == nullptr;
            std::fprintf(out, "%s%s%sf%s", k % 6 == 0 ? "\n        " : " ", text, plain ? ".0" : "",
                         k + 1 < taps ? "," : "");
        }
        std::fprintf(out, "},\n");
    }
    std::fprintf(out, "};\n// clang-format on\n\n}  // namespace tonvert\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
