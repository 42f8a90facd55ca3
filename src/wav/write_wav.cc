// WAV files: the header's fields, the frames' places among the samples, and dithered rounding.
#include "wav/write_wav.h"

namespace tonvert {

namespace {

constexpr std::uint16_t pcm_format = 1;
constexpr std::uint16_t channel_count = 2;
constexpr std::uint16_t bits_per_sample = 16;
constexpr std::uint32_t format_chunk_length = 16;
// What the RIFF size counts besides the samples: "WAVE", the format chunk and the data chunk's
// name and size.
constexpr std::uint32_t riff_overhead = 4 + 8 + format_chunk_length + 8;

constexpr double full_scale = 32767;
constexpr double one_in_2_to_32 = 1.0 / 4294967296.0;

std::uint8_t* put_text(std::uint8_t* out, const char (&text)[5]) {
    for (int k = 0; k < 4; ++k) *out++ = static_cast<std::uint8_t>(text[k]);
    return out;
}

std::uint8_t* put_16(std::uint8_t* out, std::uint32_t value) {
    *out++ = static_cast<std::uint8_t>(value);
    *out++ = static_cast<std::uint8_t>(value >> 8);
    return out;
}

std::uint8_t* put_32(std::uint8_t* out, std::uint32_t value) {
    return put_16(put_16(out, value & 0xFFFF), value >> 16);
}

std::uint32_t next_random(wav_dither& dither) {
    std::uint32_t x = dither.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    dither.state = x;
    return x;
}

}  // namespace

std::uint64_t frame_start_sample(std::uint64_t frame, std::uint32_t sample_rate,
                                 double frame_rate) {
    double start = static_cast<double>(frame) * sample_rate / frame_rate;
    constexpr auto beyond = static_cast<double>(wav_most_samples + 1);
    // Converting truncates toward zero, which for a count is the floor.
    return start < beyond ? static_cast<std::uint64_t>(start) : wav_most_samples + 1;
}

void put_wav_header(std::uint8_t* out, std::uint32_t sample_rate, std::uint64_t sample_count) {
    auto data_length = static_cast<std::uint32_t>(sample_count * wav_sample_bytes);
    out = put_32(put_text(out, "RIFF"), riff_overhead + data_length);
    out = put_32(put_text(put_text(out, "WAVE"), "fmt "), format_chunk_length);
    out = put_16(put_16(out, pcm_format), channel_count);
    out = put_32(put_32(out, sample_rate), sample_rate * wav_sample_bytes);
    out = put_16(put_16(out, wav_sample_bytes), bits_per_sample);
    put_32(put_text(out, "data"), data_length);
}

std::int16_t dithered_sample(wav_dither& dither, float sample) {
    double noise =
        (static_cast<double>(next_random(dither)) - static_cast<double>(next_random(dither))) *
        one_in_2_to_32;
    // The product is exact, so a compiler that fuses it with the sum changes nothing.
    double value = static_cast<double>(sample) * full_scale + noise + 0.5;
    if (!(value > -32768)) return -32768;  // NaN too
    if (value >= 32767) return 32767;
    auto rounded = static_cast<std::int32_t>(value);          // toward zero
    rounded -= static_cast<double>(rounded) > value ? 1 : 0;  // the floor
    return static_cast<std::int16_t>(rounded);
}

void put_wav_samples(wav_dither& dither, const float* samples, std::size_t count,
                     std::uint8_t* out) {
    for (std::size_t k = 0; k < 2 * count; ++k) {
        auto value = static_cast<std::uint16_t>(dithered_sample(dither, samples[k]));
        out = put_16(out, value);
    }
}

}  // namespace tonvert
