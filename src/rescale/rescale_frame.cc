#include "rescale/rescale_frame.h"

#include <array>
#include <cstdint>

namespace tonvert {

namespace {

// A period held in a fine register and, for most, a coarse register with its higher bits.
struct period_registers {
    unsigned fine;
    unsigned coarse;
    bool has_coarse;
};

constexpr std::array<period_registers, 5> periods = {{
    {tone_a_fine, tone_a_coarse, true},
    {tone_b_fine, tone_b_coarse, true},
    {tone_c_fine, tone_c_coarse, true},
    {envelope_fine, envelope_coarse, true},
    {noise_period, 0, false},
}};

unsigned scaled_period(unsigned period, double rescale_ratio, unsigned top) {
    double product = period * rescale_ratio;
    // Written so that NaN fails too: it lands outside every range and, like anything below 0 or
    // beyond 32 signed bits, gives 0.
    if (!(product >= 0.0 && product < 2147483648.0)) {
        return 0;
    }
    auto whole = static_cast<std::uint32_t>(product);
    return whole < top ? whole : top;
}

}  // namespace

void rescale_frame(register_streams& streams, std::size_t frame, double rescale_ratio) {
    for (const period_registers& p : periods) {
        std::uint8_t& fine = streams.values[p.fine][frame];
        unsigned bits = register_widths[p.fine];
        unsigned period = fine;
        if (p.has_coarse) {
            bits += register_widths[p.coarse];
            period += 256u * streams.values[p.coarse][frame];
        }
        unsigned scaled = scaled_period(period, rescale_ratio, (1u << bits) - 1);
        fine = static_cast<std::uint8_t>(scaled & 0xFF);
        if (p.has_coarse) {
            streams.values[p.coarse][frame] = static_cast<std::uint8_t>(scaled >> 8);
        }
    }
}

frame_adjustment rescale_adjustment(double& rescale_ratio) {
    return {[](void* context, register_streams& streams, std::size_t frame) {
                rescale_frame(streams, frame, *static_cast<double*>(context));
            },
            &rescale_ratio};
}

}  // namespace tonvert
