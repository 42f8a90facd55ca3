// ayumi, the benchmarks' yardstick, set up, given frames and rendered as its players do, the same
// way in every benchmark that times it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include "ayumi.h"
}

namespace tonvert {

// Starts `ay` as an AY-3-8910 at `clock` Hz giving `sample_rate` samples a second, panned as ABC.
inline void start_ayumi(struct ayumi& ay, double clock, int sample_rate) {
    (void)ayumi_configure(&ay, 0, clock, sample_rate);
    ayumi_set_pan(&ay, 0, 0.0, 1);
    ayumi_set_pan(&ay, 1, 0.5, 1);
    ayumi_set_pan(&ay, 2, 1.0, 1);
}

// Gives ayumi one frame's registers, R0 to R13.
inline void write_ayumi_frame(struct ayumi& ay, const std::uint8_t* r) {
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t* tone = r + std::ptrdiff_t{2} * c;
        ayumi_set_tone(&ay, c, tone[0] | (tone[1] & 0x0F) << 8);
        ayumi_set_mixer(&ay, c, r[7] >> c & 1, r[7] >> (3 + c) & 1, r[8 + c] >> 4 & 1);
        ayumi_set_volume(&ay, c, r[8 + c] & 0x0F);
    }
    ayumi_set_noise(&ay, r[6] & 0x1F);
    ayumi_set_envelope(&ay, r[11] | r[12] << 8);
    if (r[13] != 0xFF) {
        ayumi_set_envelope_shape(&ay, r[13] & 0x0F);
    }
}

// The next `count` stereo samples, left first, with ayumi's DC removed.
inline void ayumi_samples(struct ayumi& ay, float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        ayumi_process(&ay);
        ayumi_remove_dc(&ay);
        samples[2 * i] = static_cast<float>(ay.left);
        samples[2 * i + 1] = static_cast<float>(ay.right);
    }
}

}  // namespace tonvert
