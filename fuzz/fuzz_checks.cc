#include "fuzz_checks.h"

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
    psg.assign({'P', 'S', 'G', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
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
        psg.push_back(0xFF);
        for (unsigned r = 0; r < register_count; ++r) {
            if (r != register_count - 1 || frame[r] != 0xFF) {
                psg.push_back(static_cast<std::uint8_t>(r));
                psg.push_back(frame[r]);
            }
        }
    }
}

}  // namespace tonvert
