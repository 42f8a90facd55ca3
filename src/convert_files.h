// The program's conversion of one file into another, from the run's settings to its outcome.
#pragma once

#include "run_settings.h"

namespace tonvert {

// Converts the source to the destination: decodes the whole source and closes it before the
// destination is opened, so the two may be the same file. A failure leaves the destination as it
// was (see open_destination). The two files' records, with their buffers, are static: one
// conversion at a time in a process, and little stack.
run_outcome convert_files(const run_settings& settings);

}  // namespace tonvert
