// The clock rescaler's arithmetic, a frame or a run of frames at a time, with SSE2 on x86.
#include "rescale/rescale_frame.h"

#include <array>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The period scaled, truncated and limited to `top`; where `checked`, a product that is not a
// number, or lies below 0 or beyond 32 signed bits, gives 0.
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

#if defined(__SSE2__)
// Scales 16 frames of a period at once with the SSE2 instructions that every x86-64 machine has,
// each as the unchecked scaled_period does, from the same double products. `coarse` is null for
// the noise period, which has no coarse register. The periods are limited to `top` as they are
// packed to 16 bits: a top below 2^15 by a signed minimum, the 16-bit top by the pack's own
// saturation, for which the values are moved down by 2^15 and back up after.
[[gnu::always_inline]] inline void scale_16_periods(std::uint8_t* fine, std::uint8_t* coarse,
                                                    __m128d rescale_ratio, int top) {
    const __m128i zero = _mm_setzero_si128();
    __m128i fine_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fine));
    __m128i coarse_bytes =
        coarse != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(coarse)) : zero;
    // The periods of frames 0 to 7 and of frames 8 to 15 as 16-bit numbers.
    __m128i periods[2] = {_mm_unpacklo_epi8(fine_bytes, coarse_bytes),
                          _mm_unpackhi_epi8(fine_bytes, coarse_bytes)};
    __m128i scaled[2];
    for (std::size_t half = 0; half < 2; ++half) {
        __m128i wholes[2];
        for (std::size_t quarter = 0; quarter < 2; ++quarter) {
            __m128i four = quarter == 0 ? _mm_unpacklo_epi16(periods[half], zero)
                                        : _mm_unpackhi_epi16(periods[half], zero);
            __m128d first_two = _mm_mul_pd(_mm_cvtepi32_pd(four), rescale_ratio);
            __m128d last_two =
                _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(four, four)), rescale_ratio);
            wholes[quarter] =
                _mm_unpacklo_epi64(_mm_cvttpd_epi32(first_two), _mm_cvttpd_epi32(last_two));
        }
        if (top == 0xFFFF) {
            const __m128i down = _mm_set1_epi32(0x8000);
            __m128i packed =
                _mm_packs_epi32(_mm_sub_epi32(wholes[0], down), _mm_sub_epi32(wholes[1], down));
            scaled[half] =
                _mm_xor_si128(packed, _mm_set1_epi16(std::numeric_limits<std::int16_t>::min()));
        } else {
            scaled[half] = _mm_min_epi16(_mm_packs_epi32(wholes[0], wholes[1]),
                                         _mm_set1_epi16(static_cast<std::int16_t>(top)));
        }
    }
    const __m128i low_byte = _mm_set1_epi16(0xFF);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(fine),
        _mm_packus_epi16(_mm_and_si128(scaled[0], low_byte), _mm_and_si128(scaled[1], low_byte)));
    if (coarse != nullptr) {
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(coarse),
            _mm_packus_epi16(_mm_srli_epi16(scaled[0], 8), _mm_srli_epi16(scaled[1], 8)));
    }
}

// Scales the whole groups of 16 of the `count` frames, and returns how many frames they hold.
std::size_t scale_groups_of_16(std::uint8_t* fine, std::uint8_t* coarse, std::size_t count,
                               double rescale_ratio, int top) {
    __m128d ratio = _mm_set1_pd(rescale_ratio);
    std::size_t f = 0;
    for (; count - f >= 16; f += 16) {
        scale_16_periods(fine + f, coarse != nullptr ? coarse + f : nullptr, ratio, top);
    }
    return f;
}
#endif

// Scales `count` frames of a period, `coarse` being null for the noise period: unchecked with
// SSE2, 16 frames at a time, then frame by frame in a loop the compiler can vectorise itself.
template <bool checked>
void rescale_period(std::uint8_t* fine, std::uint8_t* coarse, std::size_t count,
                    double rescale_ratio, int top) {
    std::size_t f = 0;
#if defined(__SSE2__)
    if (!checked) {
        f = scale_groups_of_16(fine, coarse, count, rescale_ratio, top);
    }
#endif
    for (; f < count; ++f) {
        int period = coarse != nullptr ? fine[f] | coarse[f] << 8 : fine[f];
        int scaled = scaled_period<checked>(period, rescale_ratio, top);
        fine[f] = static_cast<std::uint8_t>(scaled & 0xFF);
        if (coarse != nullptr) {
            coarse[f] = static_cast<std::uint8_t>(scaled >> 8);
        }
    }
}

// The periods use distinct registers, so the order in which they are done does not matter.
template <bool checked>
void rescale_periods(std::uint8_t* const* values, std::size_t count, double rescale_ratio) {
    for (const paired_period& p : paired_periods) {
        int top = (1 << (register_widths[p.fine] + register_widths[p.coarse])) - 1;
        rescale_period<checked>(values[p.fine], values[p.coarse], count, rescale_ratio, top);
    }
    int top = (1 << register_widths[noise_period]) - 1;
    rescale_period<checked>(values[noise_period], nullptr, count, rescale_ratio, top);
}

}  // namespace

void rescale_frames(const frame_run& run, double rescale_ratio) {
    // A period is at most 0xFFFF, so with a ratio from 0 to below 2^15 every product lies in
    // [0, 2^31) and the range tests can be left out.
    if (rescale_ratio >= 0.0 && rescale_ratio < 32768.0) {
        rescale_periods<false>(run.values, run.count, rescale_ratio);
    } else {
        rescale_periods<true>(run.values, run.count, rescale_ratio);
    }
}

void rescale_frame(std::uint8_t* registers, double rescale_ratio) {
    // One frame is a run of one frame whose values lie side by side.
    frame_run run{0, 1, {}};
    for (unsigned r = 0; r < register_count; ++r) {
        run.values[r] = registers + r;
    }
    rescale_frames(run, rescale_ratio);
}

frame_adjustment rescale_adjustment(double rescale_ratio) {
    frame_adjustment adjustment;
    adjustment.value = rescale_ratio;
    adjustment.adjust_frames = [](const frame_adjustment& self, const frame_run& run) {
        rescale_frames(run, self.value);
    };
    return adjustment;
}

}  // namespace tonvert
