// Makes the benchmark's tunes: random new values in every section, and a tracker-like song.
#include "bench_tunes.h"

#include <random>

#include "core/register_streams.h"

namespace tonvert {

namespace {

constexpr std::size_t frames_per_row = 4;
constexpr std::size_t rows_per_pattern = 32;
constexpr std::size_t frames_per_pattern = frames_per_row * rows_per_pattern;

// One pattern: a chord root, whether the lead plays an arpeggio, and whether the drums play.
struct pattern {
    int root;
    bool arpeggio;
    bool drums;
};

constexpr pattern patterns[] = {
    {0, false, false}, {0, false, true}, {5, true, true}, {7, false, true}, {3, true, true},
};

// The song order: an intro, then verses and choruses, each pattern often played twice in a row.
constexpr unsigned song_order[] = {0, 0, 1, 1, 2, 2, 1, 3, 1, 1, 4, 4, 2, 3, 1, 1};

}  // namespace

std::vector<std::uint8_t> worst_case_mym(std::size_t frame_count) {
    std::mt19937 random(20240229);
    mym_encoder encoder;
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        for (unsigned r = 0; r < register_count; ++r) {
            put_changed(encoder);
            for (std::size_t j = 0; j < block_length; ++j) {
                put_new_value(encoder,
                              static_cast<unsigned>(random()) & ((1u << register_widths[r]) - 1));
            }
        }
    }
    return mym_file(frame_count, encoder);
}

tune_values typical_tune(std::size_t frame_count) {
    const int bass[] = {0, 0, 12, 0, 0, 12, 10, 7};
    const int lead[] = {12, 12, 15, 15, 19, 19, 17, 15};
    const int arpeggio[] = {0, 4, 7};
    tune_values tune(register_count, std::vector<std::uint8_t>(frame_count));
    for (std::size_t f = 0; f < frame_count; ++f) {
        std::size_t position = f / frames_per_pattern;
        const pattern& p = patterns[song_order[position % std::size(song_order)]];
        std::size_t row = f % frames_per_pattern / frames_per_row;
        std::size_t tick = f % frames_per_row;
        // The bass changes note every 4 rows and decays within each note.
        set_period(tune, tone_a_fine, f, tone_period(p.root + bass[row / 4]));
        std::size_t bass_age = (row % 4) * frames_per_row + tick;
        tune[amplitude_a][f] = static_cast<std::uint8_t>(bass_age < 8 ? 15 - bass_age : 7);
        // The lead holds each note for 4 rows, stepping through a chord on an arpeggio.
        int note = p.root + lead[row / 4] + (p.arpeggio ? arpeggio[f % 3] : 0);
        set_period(tune, tone_b_fine, f, tone_period(note + 12));
        tune[amplitude_b][f] = 11;
        // Drums: a kick on the envelope every 8 rows, a hi-hat of noise on the off beats.
        bool kick = p.drums && row % 8 == 0;
        bool hat = p.drums && row % 2 == 1 && tick < 2;
        set_period(tune, tone_c_fine, f, tone_period(p.root + 24));
        tune[noise_period][f] = hat ? 1 : 0;
        tune[mixer][f] = hat ? 0b00011000 : 0b00111000;
        tune[amplitude_c][f] = kick ? 0x10 : (hat ? 9 : 0);
        set_period(tune, envelope_fine, f, 0x0800);
        tune[envelope_shape][f] = kick && tick == 0 ? 0x09 : shape_not_written;
    }
    return tune;
}

}  // namespace tonvert
