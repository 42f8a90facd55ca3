#pragma once

#include "core/status.h"
#include "platform/path_char.h"

namespace tonvert {

// What one run is asked to do, as the command line says it.
struct run_settings {
    const path_char* source_path = nullptr;
    const path_char* destination_path = nullptr;
    bool rescaling = false;
    double freq_from = 0;
    double freq_to = 0;
};

// How a run of the program ends: ok, or the failure whose line it prints.
enum class run_outcome {
    ok,
    usage,
    source_open_failed,
    source_read_failed,
    source_corrupt,
    out_of_memory,
    destination_open_failed,
    destination_write_failed,
};

// Fills `settings` from the arguments after the program's name: two paths, optionally followed by
// the two clock frequencies. Anything else is run_outcome::usage. The frequencies are read the way
// atof reads numbers, so a text that is no number counts as 0.
run_outcome parse_run_settings(int argument_count, const path_char* const* arguments,
                               run_settings& settings);

// The outcome of a run that ends with the library's status `result`.
run_outcome outcome_of(status result);

// The line printed for a failure; nullptr for run_outcome::ok.
const char* outcome_message(run_outcome outcome);

}  // namespace tonvert
