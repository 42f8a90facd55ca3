// WAV files of a rendered tune: the header, where each frame's samples start, and the samples
// rounded to 16 bits with dither.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tonvert {

// A WAV file here is a RIFF file of three parts: "RIFF" and the size of what follows, "WAVE"; the
// format chunk, "fmt " and 16 bytes saying 16-bit PCM in two channels at the sample rate; the
// data chunk, "data", its size, and the samples, left then right, each a signed 16-bit number,
// low byte first. The RIFF size, of all that follows it, is 32 bits, so the samples may take at
// most 2^32 - 1 bytes less the 36 that the size counts besides them.
inline constexpr std::size_t wav_header_length = 44;
inline constexpr std::size_t wav_sample_bytes = 4;  // one stereo sample: two 16-bit numbers
inline constexpr std::uint64_t wav_most_samples =
    (std::uint64_t{0xFFFFFFFF} - std::uint64_t{36}) / wav_sample_bytes;

// The first sample of frame `frame` of a tune played at `frame_rate` frames a second, at least 1,
// and rendered at `sample_rate`: floor(frame x sample_rate / frame_rate), computed in double,
// whose product is exact for every frame a WAV file can hold. Frame f's samples run up to frame
// f + 1's first, and a tune of n frames is frame n's first sample long. A sample beyond
// wav_most_samples, which no WAV file reaches, is given as wav_most_samples + 1.
std::uint64_t frame_start_sample(std::uint64_t frame, std::uint32_t sample_rate, double frame_rate);

// Puts the 44 bytes of the header of a file of `sample_count` stereo samples, at most
// wav_most_samples, at `sample_rate` at `out`.
void put_wav_header(std::uint8_t* out, std::uint32_t sample_rate, std::uint64_t sample_count);

// Samples are rounded to 16 bits with triangular dither: the sum of two uniform random numbers
// less than one step each, one added and one taken away, so that the rounding error is noise
// independent of the signal rather than distortion that follows it. The random numbers come from
// a xorshift generator of 32 bits, started from wav_dither_seed for every file, so that the same
// samples give the same file, bit for bit, wherever they are rounded.
struct wav_dither {
    std::uint32_t state;
};
inline constexpr std::uint32_t wav_dither_seed = 0x2C9277B5;

inline wav_dither start_wav_dither() {
    return {wav_dither_seed};
}

// A sample from -1 to 1, where 1 is 32767, rounded with dither to the nearest 16-bit number and
// held to -32768 .. 32767. Anything else, NaN included, is held to the ends.
std::int16_t dithered_sample(wav_dither& dither, float sample);

// Puts the `count` stereo samples at `samples`, 2 x count floats, left first, as the file's
// 4 x count bytes at `out`. No heap; a few bytes of stack.
void put_wav_samples(wav_dither& dither, const float* samples, std::size_t count,
                     std::uint8_t* out);

}  // namespace tonvert
