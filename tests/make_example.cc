// Writes the bundled example tune: make_example examples/tune.mym
#include <cstdio>

#include "example_tune.h"
#include "run_tonvert.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("Usage: make_example destination.mym");
        return 1;
    }
    tonvert::write_file(argv[1], tonvert::encode_mym(tonvert::example_tune()));
    return 0;
}
