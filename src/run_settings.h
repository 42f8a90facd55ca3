#pragma once

#include <cstddef>

#include <tonvert/core/status.h>

#include "file_io.h"

namespace tonvert {

// What one run is asked to do, as the command line says it.
struct run_settings {
    const path_char* source_path = nullptr;
    const path_char* destination_path = nullptr;
    bool rescaling = false;
    double freq_from = 0;
    double freq_to = 0;
};

// Fills `settings` from the arguments after the program's name: two paths, optionally followed by
// the two clock frequencies. Anything else is status::usage. The frequencies are read the way atof
// reads numbers, so a text that is no number counts as 0.
status parse_run_settings(int argument_count, const path_char* const* arguments,
                          run_settings& settings);

// Allocates `size` bytes as std::malloc does, for one array of the register streams, and where the
// system offers it (Linux 5.14 on), has all the array's whole pages mapped in one call. Otherwise
// each page is mapped by a fault when the decoder first writes to it, and for the longest tunes
// those faults take nearly as long as the decoding. Should the call fail, the pages are simply
// mapped as they are written.
void* allocate_mapped(std::size_t size);

// Converts the source to the destination: decodes the whole source and closes it before the
// destination is opened, so the two may be the same file. A failure leaves the destination as it
// was (see open_destination). The two files' records, with their buffers, are static: one
// conversion at a time in a process, and little stack.
status convert(const run_settings& settings);

// The line printed for a failure; nullptr for status::ok.
const char* status_message(status result);

}  // namespace tonvert
