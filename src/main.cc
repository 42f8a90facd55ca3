#include <cstdio>

#include "run_settings.h"

int main(int argc, char** argv) {
    tonvert::run_settings settings;
    tonvert::status result = tonvert::parse_run_settings(argc - 1, argv + 1, settings);
    if (result == tonvert::status::ok) {
        result = tonvert::convert(settings);
    }
    if (result != tonvert::status::ok) {
        std::puts(tonvert::status_message(result));
        return 1;
    }
    return 0;
}
