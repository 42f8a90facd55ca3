// Writes what this machine's build of the chip renders, as chip_render_hashes gives it, one line
// each, for the tests of another target's build to compare their own renderings with:
//   make_chip_hashes DESTINATION
#include <cstdio>

#include "chip_signals.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_chip_hashes DESTINATION\n", stderr);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    for (const std::string& line : tonvert::chip_render_hashes()) {
        (void)std::fprintf(out, "%s\n", line.c_str());
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
