// What a run of the program is asked to do and how it ends, and the front end's fixed lines.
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

// The front end's own failures, which no call of the library reports: the arguments, and the files
// that the front end opens.
enum class run_failure {
    none,
    usage,
    source_open_failed,
    destination_open_failed,
};

// How a run of the program ends: with a failure of the front end's own, or else with the status of
// the library's call that ended it, status::ok when the run succeeded.
struct run_outcome {
    run_failure failure = run_failure::none;
    status library = status::ok;
    bool operator==(const run_outcome&) const = default;
};

// Fills `settings` from the arguments after the program's name: two paths, optionally followed by
// the two clock frequencies. Anything else is run_failure::usage. The frequencies are read the way
// atof reads numbers, so a text that is no number counts as 0.
run_failure parse_run_settings(int argument_count, const path_char* const* arguments,
                               run_settings& settings);

// Whether the run ended well: with no failure of the front end's and status::ok.
bool succeeded(run_outcome outcome);

// The line printed for a failure: the front end's own, or the library's status's line from
// status_table; nullptr for success alone.
const char* outcome_message(run_outcome outcome);

}  // namespace tonvert
