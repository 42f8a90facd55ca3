// The C interface's WAV files: the size of a tune's file, and the tune rendered into one through
// the chip, with the library's header and dithered samples.
#include "core/byte_streams.h"
#include "core/registers.h"
#include "interface/tonvert.h"
#include "wav/write_wav.h"

namespace tonvert {
namespace {

// The sample rates the chip renders at.
constexpr std::uint32_t lowest_sample_rate = 8000;
constexpr std::uint32_t highest_sample_rate = 192000;

bool rates_in_range(std::uint32_t sample_rate, double frame_rate) {
    // A frame rate that is not a number fails these comparisons too, so it never reaches
    // frame_start_sample.
    return sample_rate >= lowest_sample_rate && sample_rate <= highest_sample_rate &&
           frame_rate >= wav_lowest_frame_rate && frame_rate <= wav_highest_frame_rate;
}

// Where the frames come from.
struct frame_source {
    tonvert_frame_function next;
    void* context;
};

// The stereo samples rendered and written at a time.
constexpr std::size_t piece_samples = 128;

// Writes the WAV file of an opened chip playing the tune, whose file fits.
tonvert_status render_wav(tonvert_chip& chip, std::uint32_t sample_rate, double frame_rate,
                          std::size_t frame_count, frame_source frames, byte_sink sink) {
    std::uint8_t header[wav_header_length];
    // The header goes out first and states the length, so the total is computed ahead: the start
    // of the frame after the last one is the number of samples in the tune.
    put_wav_header(header, sample_rate, frame_start_sample(frame_count, sample_rate, frame_rate));
    if (!sink.write(sink.context, header, sizeof header)) {
        return TONVERT_WRITE_FAILED;
    }
    wav_dither dither = start_wav_dither();
    float samples[2 * piece_samples];
    std::uint8_t bytes[wav_sample_bytes * piece_samples];
    // Stereo samples written so far, counted across all frames and compared with each frame's end
    // below.
    std::uint64_t sample = 0;
    for (std::size_t frame = 0; frame < frame_count; ++frame) {
        std::uint8_t registers[register_count];
        tonvert_status taken = frames.next(frames.context, registers);
        if (taken != TONVERT_OK) {
            // The header already promises frame_count frames, so an early end counts as a failed
            // source; other statuses pass through unchanged.
            return taken == TONVERT_END ? TONVERT_READ_FAILED : taken;
        }
        tonvert_chip_write(&chip, registers);
        // Each boundary is computed from the frame's number, not by adding a rounded length, so
        // fractions do not pile up. At 11025 samples and 50 frames a second a frame lasts 220.5
        // samples: the boundaries are 220 and 441, and the first two frames get 220 and 221
        // samples.
        std::uint64_t next_frame_start = frame_start_sample(frame + 1, sample_rate, frame_rate);
        while (sample < next_frame_start) {
            // A frame of 882 samples goes out as six pieces of 128 and one of 114. The comparison
            // is made in 64 bits, so the cast only sees a value below 128.
            std::size_t count = next_frame_start - sample < piece_samples
                                    ? static_cast<std::size_t>(next_frame_start - sample)
                                    : piece_samples;
            tonvert_chip_render(&chip, samples, count);
            put_wav_samples(dither, samples, count, bytes);
            if (!sink.write(sink.context, bytes, count * wav_sample_bytes)) {
                return TONVERT_WRITE_FAILED;
            }
            sample += count;
        }
    }
    return TONVERT_OK;
}

}  // namespace
}  // namespace tonvert

extern "C" {

uint64_t tonvert_wav_size(uint32_t sample_rate, double frame_rate, size_t frame_count) {
    if (!tonvert::rates_in_range(sample_rate, frame_rate)) {
        return 0;
    }
    std::uint64_t samples = tonvert::frame_start_sample(frame_count, sample_rate, frame_rate);
    // The sample count is tested before it is multiplied into bytes. A tune of no frames still
    // gives the header's 44 bytes, so 0 can only mean a refusal.
    return samples <= tonvert::wav_most_samples
               ? tonvert::wav_header_length + samples * tonvert::wav_sample_bytes
               : 0;
}

tonvert_status tonvert_render_wav(tonvert_chip* chip, const tonvert_chip_settings* settings,
                                  double frame_rate, size_t frame_count,
                                  tonvert_frame_function next_frame, void* frame_context,
                                  tonvert_write_function write, void* write_context) {
    // The NULL tests come first because the size needs settings->sample_rate. Checking the size
    // before opening leaves the chip as it was when the tune is refused.
    if (chip == nullptr || settings == nullptr || next_frame == nullptr || write == nullptr ||
        tonvert_wav_size(settings->sample_rate, frame_rate, frame_count) == 0) {
        return TONVERT_INVALID_ARGUMENT;
    }
    // The kind, clock and stereo are checked here, still before the first write, so bad settings
    // leave no partial file.
    tonvert_status opened = tonvert_chip_open(chip, settings);
    if (opened != TONVERT_OK) {
        return opened;
    }
    return tonvert::render_wav(*chip, settings->sample_rate, frame_rate, frame_count,
                               {next_frame, frame_context}, {write_context, write});
}

}  // extern "C"
