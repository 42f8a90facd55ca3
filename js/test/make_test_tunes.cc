// Writes the tunes that the package's tests convert and decode, made by the project's own encoder,
// into a folder, with tunes.json, which names each and says how the C interface ends it:
//   make_test_tunes FOLDER
#include <cstdio>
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

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> file, std::size_t size) {
    file.resize(size);
    return file;
}

std::vector<test_tune> test_tunes() {
    const std::vector<std::uint8_t> long_tune = random_file(65535, 1);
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
    return manifest.good() ? 0 : 1;
}
