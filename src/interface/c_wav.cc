// The C interface's WAV files: the size of a tune's file, and the tune rendered into one through
// the chip, with the library's header and dithered samples.
#include "interface/tonvert.h"
#include "wav/write_wav.h"

namespace tonvert {
namespace {

// The sample rates the chip renders at.
constexpr std::uint32_t lowest_sample_rate = 8000;
constexpr std::uint32_t highest_sample_rate = 192000;

bool rates_in_range(std::uint32_t sample_rate, double frame_rate) {
    return sample_rate >= lowest_sample_rate && sample_rate <= highest_sample_rate &&
           frame_rate >= wav_lowest_frame_rate && frame_rate <= wav_highest_frame_rate;
}

}  // namespace
}  // namespace tonvert

extern "C" {

uint64_t tonvert_wav_size(uint32_t sample_rate, double frame_rate, size_t frame_count) {
    if (!tonvert::rates_in_range(sample_rate, frame_rate)) {
        return 0;
    }
    std::uint64_t samples = tonvert::frame_start_sample(frame_count, sample_rate, frame_rate);
    return samples <= tonvert::wav_most_samples
               ? tonvert::wav_header_length + samples * tonvert::wav_sample_bytes
               : 0;
}

}  // extern "C"
