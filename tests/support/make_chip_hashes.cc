// Writes what this machine's build of the chip renders, as chip_render_hashes gives it, one line
// each, for the tests of another target's build to compare their own renderings with; and, given
// a folder, the Cortex-M0 firmware's frames in it, chip_frames.bin, and the line it must print,
// chip_render.expected:
//   make_chip_hashes DESTINATION [FOLDER]
#include <cstdio>
#include <string>
#include <vector>

#include "chip_signals.h"

namespace {

bool write_file(const std::string& path, const void* bytes, std::size_t count) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    bool written = std::fwrite(bytes, 1, count, out) == count;
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        (void)std::fputs("usage: make_chip_hashes DESTINATION [FOLDER]\n", stderr);
        return 1;
    }
    std::string text;
    std::string firmware_line;
    for (const std::string& line : tonvert::chip_render_hashes()) {
        text += line + "\n";
        if (line.rfind(std::string(tonvert::chip_firmware_rendering) + " ", 0) == 0) {
            firmware_line = line + "\n";
        }
    }
    if (!write_file(argv[1], text.data(), text.size())) return 1;
    if (argc == 3) {
        std::string folder = argv[2];
        std::vector<std::uint8_t> frames = tonvert::chip_random_frames();
        if (!write_file(folder + "/chip_frames.bin", frames.data(), frames.size()) ||
            !write_file(folder + "/chip_render.expected", firmware_line.data(),
                        firmware_line.size())) {
            return 1;
        }
    }
    return 0;
}
