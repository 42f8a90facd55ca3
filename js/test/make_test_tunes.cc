// Writes the tunes that the package's tests convert and decode, made by the project's own encoder,
// into a folder, with tunes.json, which names each and says how the C interface ends it; and what
// this machine's chip renders of a few of them, the samples' bits that the module must give too,
// named by renderings.json:
//   make_test_tunes FOLDER
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/register_streams.h"
#include "interface/tonvert.h"
#include "mym_encoder.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

struct test_tune {
    std::string name;
    std::vector<std::uint8_t> file;
};

// The file is taken by value, so the caller's tune stays whole for the next cut. A size beyond its
// end lengthens it with zero bytes, which is how with_a_byte_more gets its extra byte.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> file, std::size_t size) {
    file.resize(size);
    return file;
}

std::vector<test_tune> test_tunes() {
    const std::vector<std::uint8_t> long_tune = random_file(65535, 1);
    // 1000 frames are 7 whole blocks of 128 and 104 frames more, so this tune ends inside a block.
    const std::vector<std::uint8_t> tune = random_file(1000, 2);
    std::mt19937 random(3);
    std::vector<test_tune> tunes = {
        {"no_frames", mym_file(0, {})},
        {"header_only", cut(tune, 2)},
        {"one_frame", random_file(1, 4)},
        {"one_block", random_file(128, 5)},
        {"one_block_and_one_frame", random_file(129, 6)},
        {"several_blocks", tune},
        {"longest", long_tune},
        {"cut_by_a_byte", cut(tune, tune.size() - 1)},
        {"cut_in_half", cut(tune, tune.size() / 2)},
        {"longest_cut_short", cut(long_tune, long_tune.size() / 3)},
        {"with_a_byte_more", cut(tune, tune.size() + 1)},
        {"corrupt", copy_before_frame_0(block_length)},
    };
    for (int k = 0; k < 6; ++k) {
        tunes.push_back({"random_input_" + std::to_string(k), random_mym_input(random, 300)});
    }
    return tunes;
}

// A tune rendered as the package's render renders it: each frame written to the chip before its
// first sample, frame f starting at sample floor(f x rate / frame rate).
struct rendering {
    const char* tune;
    tonvert_chip_settings settings;
    double frame_rate;
    const char* options;  // the same settings as the package's options, in JSON
};

const rendering renderings[] = {
    {"several_blocks", {TONVERT_CHIP_AY, 1773400, 44100, TONVERT_STEREO_ABC}, 50, "{}"},
    {"one_block",
     {TONVERT_CHIP_YM, 2000000, 48000, TONVERT_STEREO_ACB},
     50,
     R"({"chip": "ym", "clock": 2000000, "sampleRate": 48000, "stereo": "acb"})"},
    {"one_block_and_one_frame",
     {TONVERT_CHIP_AY, 1000000.5, 8000, TONVERT_STEREO_MONO},
     59.94,
     R"({"clock": 1000000.5, "sampleRate": 8000, "stereo": "mono", "frameRate": 59.94})"},
    {"one_block",
     {TONVERT_CHIP_YM, 8000000, 192000, TONVERT_STEREO_ABC},
     1000,
     R"({"chip": "ym", "clock": 8000000, "sampleRate": 192000, "frameRate": 1000})"},
    {"one_block_and_one_frame",
     {TONVERT_CHIP_AY, 100000, 22050, TONVERT_STEREO_ACB},
     7.5,
     R"({"clock": 100000, "sampleRate": 22050, "stereo": "acb", "frameRate": 7.5})"},
};

// The samples' bits, each float's four bytes low byte first, as a Float32Array holds them.
std::vector<std::uint8_t> render_natively(const rendering& r,
                                          const std::vector<std::uint8_t>& mym) {
    tonvert_mym_decoder decoder;
    tonvert_chip chip;
    std::vector<float> samples;
    std::uint8_t registers[14];
    if (tonvert_mym_open_memory(&decoder, mym.data(), mym.size()) != TONVERT_OK ||
        tonvert_chip_open(&chip, &r.settings) != TONVERT_OK) {
        return {};
    }
    auto start = [&r](double frame) {
        return static_cast<std::size_t>(std::floor(frame * r.settings.sample_rate / r.frame_rate));
    };
    for (std::size_t frame = 0; tonvert_mym_next_frame(&decoder, registers) == TONVERT_OK;
         ++frame) {
        tonvert_chip_write(&chip, registers);
        std::size_t count =
            start(static_cast<double>(frame + 1)) - start(static_cast<double>(frame));
        samples.resize(samples.size() + 2 * count);
        tonvert_chip_render(&chip, samples.data() + samples.size() - 2 * count, count);
    }
    std::vector<std::uint8_t> bytes(4 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof bits);
        for (std::size_t b = 0; b < 4; ++b) {
            bytes[4 * i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
        }
    }
    return bytes;
}

}  // namespace
}  // namespace tonvert

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("Usage: make_test_tunes FOLDER");
        return 1;
    }
    const std::string folder = argv[1];
    std::ofstream manifest(folder + "/tunes.json");
    manifest << "[\n";
    bool first = true;
    for (const tonvert::test_tune& tune : tonvert::test_tunes()) {
        tonvert::write_file(folder + "/" + tune.name + ".mym", tune.file);
        tonvert_mym_decoder decoder;
        tonvert_status end = tonvert_mym_open_memory(&decoder, tune.file.data(), tune.file.size());
        std::uint8_t registers[14];
        while (end == TONVERT_OK) {
            end = tonvert_mym_next_frame(&decoder, registers);
        }
        manifest << (first ? "" : ",\n") << "  {\"name\": \"" << tune.name
                 << "\", \"corrupt\": " << (end == TONVERT_CORRUPT ? "true" : "false")
                 << ", \"truncated\": " << (tonvert_mym_truncated(&decoder) ? "true" : "false")
                 << "}";
        first = false;
    }
    manifest << "\n]\n";

    std::ofstream listed(folder + "/renderings.json");
    listed << "[\n";
    const std::vector<tonvert::test_tune> tunes = tonvert::test_tunes();
    std::size_t k = 0;
    for (const tonvert::rendering& r : tonvert::renderings) {
        for (const tonvert::test_tune& tune : tunes) {
            if (tune.name != r.tune) continue;
            std::vector<std::uint8_t> bits = tonvert::render_natively(r, tune.file);
            if (bits.empty()) return 1;
            std::string file = "rendering_" + std::to_string(k) + ".f32";
            tonvert::write_file(folder + "/" + file, bits);
            listed << (k == 0 ? "" : ",\n") << "  {\"tune\": \"" << r.tune
                   << "\", \"options\": " << r.options << ", \"samples\": \"" << file << "\"}";
            ++k;
        }
    }
    listed << "\n]\n";
    return manifest.good() && listed.good() ? 0 : 1;
}
