#include "rescale/rescale_frame.h"

#include <array>
#include <cstdint>

namespace tonvert {

namespace {

// A period held in two registers: the fine one has its low 8 bits, the coarse one the bits above.
struct paired_period {
    unsigned fine;
    unsigned coarse;
};

constexpr std::array<paired_period, 4> paired_periods = {{
    {tone_a_fine, tone_a_coarse},
    {tone_b_fine, tone_b_coarse},
    {tone_c_fine, tone_c_coarse},
    {envelope_fine, envelope_coarse},
}};

// The period scaled, truncated and limited to `top`. Unless `checked` is false, which the caller
// may ask for when the ratio alone keeps every product in range, a product that is not a number,
// or lies below 0 or beyond 32 signed bits, gives 0.
template <bool checked>
int scaled_period(int period, double rescale_ratio, int top) {
    double product = period * rescale_ratio;
    // Written so that NaN fails too: it lands outside every range.
    if (checked && !(product >= 0.0 && product < 2147483648.0)) {
        return 0;
    }
    auto whole = static_cast<int>(product);
    return whole < top ? whole : top;
}

// One period at a time through all the frames: each loop is then plain enough for the compiler to
// scale several frames with one instruction. The periods use distinct registers, so the order in
// which they are done does not matter.
template <bool checked>
void rescale_periods(register_streams& streams, std::size_t first, std::size_t last,
                     double rescale_ratio) {
    for (const paired_period& p : paired_periods) {
        std::uint8_t* fine = streams.values[p.fine];
        std::uint8_t* coarse = streams.values[p.coarse];
        int top = (1 << (register_widths[p.fine] + register_widths[p.coarse])) - 1;
        for (std::size_t f = first; f < last; ++f) {
            int scaled = scaled_period<checked>(fine[f] | coarse[f] << 8, rescale_ratio, top);
            fine[f] = static_cast<std::uint8_t>(scaled & 0xFF);
            coarse[f] = static_cast<std::uint8_t>(scaled >> 8);
        }
    }
    std::uint8_t* noise = streams.values[noise_period];
    int top = (1 << register_widths[noise_period]) - 1;
    for (std::size_t f = first; f < last; ++f) {
        noise[f] = static_cast<std::uint8_t>(scaled_period<checked>(noise[f], rescale_ratio, top));
    }
}

}  // namespace

void rescale_frames(register_streams& streams, std::size_t first, std::size_t last,
                    double rescale_ratio) {
    // A period is at most 0xFFFF, so with a ratio from 0 to below 2^15 every product lies in
    // [0, 2^31) and the range tests can be left out.
    if (rescale_ratio >= 0.0 && rescale_ratio < 32768.0) {
        rescale_periods<false>(streams, first, last, rescale_ratio);
    } else {
        rescale_periods<true>(streams, first, last, rescale_ratio);
    }
}

void rescale_frame(register_streams& streams, std::size_t frame, double rescale_ratio) {
    rescale_frames(streams, frame, frame + 1, rescale_ratio);
}

frame_adjustment rescale_adjustment(double& rescale_ratio) {
    frame_adjustment adjustment;
    adjustment.context = &rescale_ratio;
    adjustment.adjust_frames = [](void* context, register_streams& streams, std::size_t first,
                                  std::size_t last) {
        rescale_frames(streams, first, last, *static_cast<double*>(context));
    };
    return adjustment;
}

}  // namespace tonvert
