// Writes the fuzz seed corpus into a folder, emptied first: make_fuzz_seeds FOLDER
// The seeds are tunes made by the test-side encoder, some with a rescale ratio after their stream
// (bytes that the decoder never reads), some cut short or corrupt, so that fuzzing starts from
// inputs that reach every code and every outcome.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "example_tune.h"
#include "mym_encoder.h"
#include "run_tonvert.h"

namespace tonvert {
namespace {

// From a ZX Spectrum's clock to an Atari ST's, as the fuzz target takes a ratio: the last 8 bytes.
std::vector<std::uint8_t> with_ratio(std::vector<std::uint8_t> file) {
    double ratio = 2000000.0 / 1773400.0;
    std::uint8_t bytes[sizeof ratio];
    std::memcpy(bytes, &ratio, sizeof ratio);
    file.insert(file.end(), bytes, bytes + sizeof ratio);
    return file;
}

void write_seeds(const std::filesystem::path& folder) {
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        write_file((folder / name).string(), bytes);
    };
    put("example", encode_mym(example_tune()));
    put("example-rescaled", with_ratio(encode_mym(example_tune())));
    code_counts counts;
    for (std::size_t frame_count : {1u, 2u, 127u, 128u, 129u, 200u, 256u, 300u}) {
        std::mt19937 random(static_cast<unsigned>(frame_count));
        std::vector<std::uint8_t> file =
            encode_mym_randomly(random_tune(frame_count, random), random, counts);
        std::string name = "random-" + std::to_string(frame_count);
        put(name, file);
        put(name + "-rescaled", with_ratio(file));
        put(name + "-cut-short",
            {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2)});
    }
    mym_encoder copy_before_frame_0;
    put_changed(copy_before_frame_0);
    put_copy(copy_before_frame_0, 0, 127);
    put("corrupt", mym_file(1, copy_before_frame_0));
    put("no-frames", {0, 0});
    put("half-a-header", {1});
    put("header-only", {0x2C, 0x01});
}

}  // namespace
}  // namespace tonvert

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("Usage: make_fuzz_seeds FOLDER");
        return 1;
    }
    std::filesystem::remove_all(argv[1]);
    std::filesystem::create_directories(argv[1]);
    tonvert::write_seeds(argv[1]);
    return 0;
}
