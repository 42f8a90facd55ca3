// Makes the tunes that the Cortex-M0 firmware's tests put in flash, and what the firmware must
// print for each, as this machine's build of the C interface decodes and converts them:
//   make_firmware_tunes FOLDER EXAMPLE_TUNE FREQ_FROM FREQ_TO
// For each NAME it writes FOLDER/NAME.mym and FOLDER/NAME.expected, the firmware's lines of frames
// and of the PSG file: the example tune; a tune of new values only; a tune of one-frame copies; the
// example cut short; and the example converted for a chip of another clock (rescaled.mym, whose
// PSG file is made for FREQ_TO / FREQ_FROM); and the hardest tune for paced decoding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench_tunes.h"
#include "core/register_streams.h"
#include "interface/tonvert.h"
#include "mym_encoder.h"

namespace tonvert {
namespace {

// CRC-32 as zip and PNG compute it, as the firmware does.
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// The hardest tune for a paced decoder that we know: every section after the first block one-frame
// copies, the costliest code a frame, and last a copy from the frame before that runs on 127 frames
// past the block's end, the costliest single code, which a call may take on top of its share.
std::vector<std::uint8_t> spilling_copies_tune(std::size_t frame_count, std::mt19937& random) {
    mym_encoder encoder;
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        for (unsigned r = 0; r < register_count; ++r) {
            put_changed(encoder);
            for (std::size_t j = 0; j + 1 < block_length; ++j) {
                if (block_start == 0) {
                    put_new_value(encoder, static_cast<unsigned>(random() &
                                                                 ((1u << register_widths[r]) - 1)));
                } else {
                    put_copy(encoder, static_cast<unsigned>(random() % block_length), 0);
                }
            }
            put_copy(encoder, block_length - 1, block_length - 1);
        }
    }
    return mym_file(frame_count, encoder);
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file.good();
}

std::string hex(std::uint32_t crc) {
    char text[11];
    (void)std::snprintf(text, sizeof text, "0x%08x", crc);
    return text;
}

bool append(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto& psg = *static_cast<std::vector<std::uint8_t>*>(context);
    psg.insert(psg.end(), bytes, bytes + count);
    return true;
}

struct memory_tune {
    const std::vector<std::uint8_t>* bytes;
    std::size_t next;
};

std::ptrdiff_t read_tune(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& tune = *static_cast<memory_tune*>(context);
    std::size_t count = std::min(capacity, tune.bytes->size() - tune.next);
    std::copy_n(tune.bytes->begin() + static_cast<std::ptrdiff_t>(tune.next), count, buffer);
    tune.next += count;
    return static_cast<std::ptrdiff_t>(count);
}

// The firmware's lines of the tune's frames and of its PSG file, or an empty text when the C
// interface fails on the tune, which none of these should.
std::string expected_lines(const std::vector<std::uint8_t>& tune, double rescale_ratio) {
    tonvert_mym_decoder decoder;
    if (tonvert_mym_open_memory(&decoder, tune.data(), tune.size()) != TONVERT_OK) {
        return "";
    }
    std::uint8_t registers[register_count];
    std::uint32_t frames_crc = 0;
    std::size_t frames = 0;
    tonvert_status status;
    // The chip's bus writes: R0 to R12 every frame, R13 when it is not 0xFF, each its number and
    // its value.
    std::uint32_t bus_crc = 0;
    std::size_t bus_writes = 0;
    while ((status = tonvert_mym_next_frame(&decoder, registers)) == TONVERT_OK) {
        frames_crc = crc32(frames_crc, registers, sizeof registers);
        ++frames;
        for (unsigned r = 0; r < register_count; ++r) {
            if (r != envelope_shape || registers[r] != shape_not_written) {
                const std::uint8_t write[2] = {static_cast<std::uint8_t>(r), registers[r]};
                bus_crc = crc32(bus_crc, write, sizeof write);
                ++bus_writes;
            }
        }
    }
    std::vector<std::uint8_t> psg;
    memory_tune source{&tune, 0};
    if (status != TONVERT_END ||
        tonvert_convert(read_tune, &source, append, &psg, rescale_ratio) != TONVERT_OK) {
        return "";
    }
    return "frames: " + std::to_string(frames) + ", crc-32 " + hex(frames_crc) +
           (tonvert_mym_truncated(&decoder) ? ", cut short" : ", whole") +
           "\nbus: " + std::to_string(bus_writes) + " writes, crc-32 " + hex(bus_crc) +
           "\npsg: " + std::to_string(psg.size()) + " bytes, crc-32 " +
           hex(crc32(0, psg.data(), psg.size())) + "\n";
}

}  // namespace
}  // namespace tonvert

int main(int argc, char** argv) {
    if (argc != 5) {
        (void)std::fputs("usage: make_firmware_tunes FOLDER EXAMPLE_TUNE FREQ_FROM FREQ_TO\n",
                         stderr);
        return 2;
    }
    std::string folder = argv[1];
    std::ifstream example_file(argv[2], std::ios::binary);
    const std::vector<std::uint8_t> example{std::istreambuf_iterator<char>(example_file), {}};
    double rescale_ratio = std::strtod(argv[4], nullptr) / std::strtod(argv[3], nullptr);
    std::mt19937 random(19);
    // The example tune is the firmware's own, examples/tune.mym, and written to no file.
    struct tune {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool written;
        double rescale_ratio;
    };
    const tune tunes[] = {
        {"example", example, false, 1.0},
        {"new_values", tonvert::worst_case_mym(1000), true, 1.0},
        {"one_frame_copies", tonvert::one_frame_copies_mym(2000, random), true, 1.0},
        {"truncated",
         {example.begin(), example.begin() + static_cast<std::ptrdiff_t>(example.size() / 2)},
         true,
         1.0},
        {"rescaled", example, false, rescale_ratio},
        {"long_copies", tonvert::spilling_copies_tune(2000, random), true, 1.0},
    };
    for (const tune& t : tunes) {
        std::string lines = tonvert::expected_lines(t.bytes, t.rescale_ratio);
        if (lines.empty() ||
            (t.written && !tonvert::write_file(folder + "/" + t.name + ".mym", t.bytes)) ||
            !tonvert::write_file(folder + "/" + t.name + ".expected",
                                 {lines.begin(), lines.end()})) {
            (void)std::fprintf(stderr, "make_firmware_tunes: could not make %s in %s\n", t.name,
                               folder.c_str());
            return 1;
        }
    }
    return 0;
}
