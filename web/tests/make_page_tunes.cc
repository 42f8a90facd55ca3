// Writes the tunes that the page's tests load, made by the test-side encoder:
//   make_page_tunes folder
//   example.mym  the bundled example tune, 24 seconds of three channels
//   typical.mym  a minute of a plausible tracker tune
//   random.mym   2000 frames drawn at random, every code of the format among them
//   cut.mym      the typical tune cut short after its first blocks: it converts, truncated
//   corrupt.mym  a copy from before the first frame
//   worst.mym    65535 frames, every frame of every register a new value: the largest input
#include <cstdio>
#include <string>
#include <vector>

#include "bench_tunes.h"
#include "example_tune.h"
#include "mym_encoder.h"
#include "run_tonvert.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("Usage: make_page_tunes folder");
        return 1;
    }
    const std::string folder = argv[1];
    std::vector<std::uint8_t> typical = tonvert::encode_mym(tonvert::typical_tune(3000));
    std::vector<std::uint8_t> cut(typical.begin(), typical.begin() + typical.size() * 2 / 3);

    tonvert::write_file(folder + "/example.mym", tonvert::encode_mym(tonvert::example_tune()));
    tonvert::write_file(folder + "/typical.mym", typical);
    tonvert::write_file(folder + "/random.mym", tonvert::random_file(2000, 18));
    tonvert::write_file(folder + "/cut.mym", cut);
    tonvert::write_file(folder + "/corrupt.mym", tonvert::copy_before_frame_0());
    tonvert::write_file(folder + "/worst.mym", tonvert::worst_case_mym(65535));
    return 0;
}
