#include "fuzz_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/registers.h"

namespace tonvert {

void require(bool holds, const char* what) {
    if (!holds) {
        (void)std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

unsigned model_rescaled_period(unsigned period, double rescale_ratio, unsigned top) {
    double product = period * rescale_ratio;
    if (!std::isfinite(product)) {
        return 0;
    }
    double whole = std::trunc(product);
    if (whole < -2147483648.0 || whole > 2147483647.0 || whole < 0) {
        return 0;
    }
    return whole < top ? static_cast<unsigned>(whole) : top;
}

void model_psg(const std::uint8_t* values, std::size_t length, std::size_t frame_count,
               const double* rescale_ratio, std::vector<std::uint8_t>& psg) {
    // Room for the longest file of this many frames, cut to the length written at the end.
    psg.resize(16 + (1 + 2 * register_count) * frame_count + 1);
    std::uint8_t* out = psg.data();
    const std::uint8_t header[16] = {'P', 'S', 'G', 0x1A};
    out = std::copy(header, header + 16, out);
    for (std::size_t f = 0; f < frame_count; ++f) {
        std::uint8_t frame[register_count];
        for (unsigned r = 0; r < register_count; ++r) frame[r] = values[r * length + f];
        if (rescale_ratio != nullptr) {
            // The pairs of fine and coarse registers, the top each may hold, and then the noise.
            struct period {
                unsigned fine;
                unsigned coarse;
                unsigned top;
            };
            for (period p : {period{0, 1, 4095}, period{2, 3, 4095}, period{4, 5, 4095},
                             period{11, 12, 65535}}) {
                unsigned scaled = model_rescaled_period(frame[p.fine] + 256u * frame[p.coarse],
                                                        *rescale_ratio, p.top);
                frame[p.fine] = static_cast<std::uint8_t>(scaled % 256);
                frame[p.coarse] = static_cast<std::uint8_t>(scaled / 256);
            }
            frame[6] =
                static_cast<std::uint8_t>(model_rescaled_period(frame[6], *rescale_ratio, 31));
        }
        *out++ = 0xFF;
        for (unsigned r = 0; r < register_count; ++r) {
            if (r != register_count - 1 || frame[r] != 0xFF) {
                *out++ = static_cast<std::uint8_t>(r);
                *out++ = frame[r];
            }
        }
    }
    if (frame_count > 0) *out++ = 0xFF;  // the marker that closes the last frame
    psg.resize(static_cast<std::size_t>(out - psg.data()));
}

}  // namespace tonvert
