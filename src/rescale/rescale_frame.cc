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

// The period scaled, truncated and limited to `top`. Unless `checked` is false, which the caller
// may ask for when the ratio alone keeps every product in range, a product that is not a number,
// or lies below 0 or beyond 32 signed bits, gives 0.
template <bool checked>
unsigned scaled_period(unsigned period, double rescale_ratio, unsigned top) {
    double product = period * rescale_ratio;
    // Written so that NaN fails too: it lands outside every range.
    if (checked && !(product >= 0.0 && product < 2147483648.0)) {
        return 0;
    }
    auto whole = static_cast<std::uint32_t>(product);
    return whole < top ? whole : top;
}

template <bool checked>
void rescale_periods(register_streams& streams, std::size_t frame, double rescale_ratio) {
    for (const period_registers& p : periods) {
        std::uint8_t& fine = streams.values[p.fine][frame];
        unsigned bits = register_widths[p.fine];
        unsigned period = fine;
        if (p.has_coarse) {
            bits += register_widths[p.coarse];
            period += 256u * streams.values[p.coarse][frame];
        }
        unsigned scaled = scaled_period<checked>(period, rescale_ratio, (1u << bits) - 1);
        fine = static_cast<std::uint8_t>(scaled & 0xFF);
        if (p.has_coarse) {
            streams.values[p.coarse][frame] = static_cast<std::uint8_t>(scaled >> 8);
        }
    }
}

}  // namespace

void rescale_frame(register_streams& streams, std::size_t frame, double rescale_ratio) {
    // A period is at most 0xFFFF, so with a ratio from 0 to below 2^15 every product lies in
    // [0, 2^31) and the five range tests of a frame can be left out.
    if (rescale_ratio >= 0.0 && rescale_ratio < 32768.0) {
        rescale_periods<false>(streams, frame, rescale_ratio);
    } else {
        rescale_periods<true>(streams, frame, rescale_ratio);
    }
}

frame_adjustment rescale_adjustment(double& rescale_ratio) {
    return {[](void* context, register_streams& streams, std::size_t frame) {
                rescale_frame(streams, frame, *static_cast<double*>(context));
            },
            &rescale_ratio};
}

}  // namespace tonvert
