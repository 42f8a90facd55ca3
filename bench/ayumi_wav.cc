// The benchmark's yardstick as a whole program: a MYM tune rendered into a WAV file through ayumi
// rather than the project's chip, at 44,100 Hz and 50 frames a second on the ZX Spectrum 128's
// clock, panned as ABC, and written as tonvert-render writes its files, so that timing the two
// programs times the two emulators with the same reading and writing around them:
//   ayumi_wav source.mym destination.wav
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ayumi_frames.h"
#include "interface/tonvert.h"
#include "wav/write_wav.h"

namespace {

constexpr std::uint32_t sample_rate = 44100;
constexpr double frame_rate = 50;
constexpr double clock = 1773400;
constexpr std::size_t piece_samples = 1024;  // stereo samples rendered and written at a time

struct ayumi ay;  // some 40 KB, too large for the stack

bool read_file(const char* path, std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    std::uint8_t buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    bool read = std::ferror(file) == 0;
    return std::fclose(file) == 0 && read;
}

bool render(tonvert_mym_decoder& decoder, std::FILE* out) {
    std::size_t frame_count = tonvert_mym_frame_count(&decoder);
    std::uint8_t header[tonvert::wav_header_length];
    tonvert::put_wav_header(header, sample_rate,
                            tonvert::frame_start_sample(frame_count, sample_rate, frame_rate));
    if (std::fwrite(header, 1, sizeof header, out) != sizeof header) {
        return false;
    }
    tonvert::start_ayumi(ay, clock, static_cast<int>(sample_rate));
    tonvert::wav_dither dither = tonvert::start_wav_dither();
    float samples[2 * piece_samples];
    std::uint8_t bytes[tonvert::wav_sample_bytes * piece_samples];
    std::uint64_t sample = 0;
    for (std::size_t frame = 0; frame < frame_count; ++frame) {
        std::uint8_t registers[TONVERT_REGISTER_COUNT];
        if (tonvert_mym_next_frame(&decoder, registers) != TONVERT_OK) {
            return false;
        }
        tonvert::write_ayumi_frame(ay, registers);
        std::uint64_t next_frame_start =
            tonvert::frame_start_sample(frame + 1, sample_rate, frame_rate);
        while (sample < next_frame_start) {
            std::size_t count = next_frame_start - sample < piece_samples
                                    ? static_cast<std::size_t>(next_frame_start - sample)
                                    : piece_samples;
            tonvert::ayumi_samples(ay, samples, count);
            tonvert::put_wav_samples(dither, samples, count, bytes);
            if (std::fwrite(bytes, tonvert::wav_sample_bytes, count, out) != count) {
                return false;
            }
            sample += count;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        (void)std::fputs("usage: ayumi_wav source.mym destination.wav\n", stderr);
        return 1;
    }
    std::vector<std::uint8_t> tune;
    tonvert_mym_decoder decoder;
    if (!read_file(argv[1], tune) ||
        tonvert_mym_open_memory(&decoder, tune.data(), tune.size()) != TONVERT_OK) {
        (void)std::fprintf(stderr, "ayumi_wav: %s: cannot read the tune\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    bool written = out != nullptr && render(decoder, out);
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        (void)std::fprintf(stderr, "ayumi_wav: %s: cannot write the file\n", argv[2]);
        return 1;
    }
    return 0;
}
