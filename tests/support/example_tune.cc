// The notes of the bundled example tune: a bass line, an arpeggio, a hi-hat and a kick.
#include "example_tune.h"

namespace tonvert {

namespace {

constexpr std::size_t frames_per_step = 6;
constexpr std::size_t steps = 200;

}  // namespace

tune_values example_tune() {
    const int bass[] = {0, 0, 12, 0, 5, 5, 17, 5, 7, 7, 19, 7, 3, 3, 15, 3};
    const int chord[] = {12, 15, 19, 24};
    tune_values tune(register_count, std::vector<std::uint8_t>(frames_per_step * steps));
    for (std::size_t step = 0; step < steps; ++step) {
        int root = bass[step % 16];
        for (std::size_t tick = 0; tick < frames_per_step; ++tick) {
            std::size_t f = step * frames_per_step + tick;
            set_period(tune, tone_a_fine, f, tone_period(root));
            // The chord index runs on f, not on the tick, so the 6-frame steps start in turn on
            // chord[0] and chord[2].
            set_period(tune, tone_b_fine, f, tone_period(root + 12 + chord[f % 4]));
            bool hat = step % 2 == 1 && tick < 2;
            set_period(tune, tone_c_fine, f, tone_period(root + 36));
            tune[noise_period][f] = hat ? 1 : 0;
            tune[mixer][f] =
                hat ? 0b00011000 : 0b00111000;  // all three tones; noise on C for a hat
            tune[amplitude_a][f] = static_cast<std::uint8_t>(tick < 3 ? 15 - tick : 12);
            tune[amplitude_b][f] = static_cast<std::uint8_t>(step % 8 < 4 ? 10 : 8);
            bool kick = step % 4 == 0;
            tune[amplitude_c][f] = kick ? 0x10 : (hat ? 9 : 0);
            set_period(tune, envelope_fine, f, 0x0400);
            // Only the first frame of a kick writes the shape, since each write restarts the
            // envelope.
            tune[envelope_shape][f] = kick && tick == 0 ? 0x09 : shape_not_written;
        }
    }
    return tune;
}

}  // namespace tonvert
