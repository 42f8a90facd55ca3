// The tonvert program: reads its arguments, converts, and prints a line when that fails.
#include <cstdio>

#include "convert_files.h"
#include "platform/file_io.h"
#include "platform/program_entry.h"
#include "run_settings.h"

namespace {

int run(int argc, const tonvert::path_char* const* argv) {
    // Comes first, so that the mode is set before anything below can write to standard output.
    tonvert::use_binary_standard_output();
    tonvert::run_settings settings;
    tonvert::run_failure parsed = tonvert::parse_run_settings(argc - 1, argv + 1, settings);
    // Files are converted only once the arguments parse; a parse failure becomes an outcome
    // itself, so both kinds reach the one report and exit status 1 below.
    tonvert::run_outcome outcome = parsed == tonvert::run_failure::none
                                       ? tonvert::convert_files(settings)
                                       : tonvert::run_outcome{parsed};
    if (!tonvert::succeeded(outcome)) {
        std::puts(tonvert::outcome_message(outcome));
        return 1;
    }
    return 0;
}

}  // namespace

TONVERT_PROGRAM_ENTRY(run)
