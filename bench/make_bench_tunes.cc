// Writes the benchmark's tunes into a folder: make_bench_tunes folder
//   worst_1024.mym, worst_8192.mym, worst_65535.mym  every frame a new value, to show linear growth
//   typical_15000.mym                                 five minutes of a plausible tracker tune
//   worst_65535.greedy.mym, typical_15000.greedy.mym  the last two as quick packers pack them
#include <cstdio>
#include <string>
#include <vector>

#include "bench_tunes.h"
#include "reference_decoder.h"

namespace {

bool write_tune(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("Usage: make_bench_tunes folder");
        return 1;
    }
    std::string folder = argv[1];
    bool written = true;
    for (std::size_t frame_count : {1024u, 8192u, 65535u}) {
        written = written && write_tune(folder + "/worst_" + std::to_string(frame_count) + ".mym",
                                        tonvert::worst_case_mym(frame_count));
    }
    const tonvert::tune_values typical = tonvert::typical_tune(15000);
    written = written && write_tune(folder + "/typical_15000.mym", tonvert::encode_mym(typical));
    tonvert::tune_values worst;
    written = written &&
              tonvert::reference_decode(tonvert::worst_case_mym(65535), worst) ==
                  tonvert::status::ok &&
              write_tune(folder + "/worst_65535.greedy.mym", tonvert::encode_mym_greedy(worst)) &&
              write_tune(folder + "/typical_15000.greedy.mym", tonvert::encode_mym_greedy(typical));
    if (!written) {
        std::puts("Cannot write the tunes.");
        return 1;
    }
    return 0;
}
