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

// Allocates `size` bytes, releasable with std::free, for the arrays of the register streams, and
// where the system offers it (Linux 5.14 on), has all their whole pages mapped in one call.
// Otherwise each page is mapped by a fault when the decoder first writes to it, and for the longest
// tunes those faults take nearly as long as the decoding. Arrays of a quarter of a transparent huge
// page or more (512 KiB where huge pages are 2 MiB: tunes of some 37,000 frames on) start at a huge
// page and are asked to be given huge pages: mapping one costs a fraction of mapping its 512 small
// pages, though the whole huge page is then resident. Should any of the calls fail, the pages are
// small ones, or are simply mapped as they are written.
void* allocate_mapped(std::size_t size);

// Converts the source to the destination: decodes the whole source and closes it before the
// destination is opened, so the two may be the same file. A failure leaves the destination as it
// was (see open_destination). The two files' records, with their buffers, are static: one
// conversion at a time in a process, and little stack.
status convert(const run_settings& settings);

// The line printed for a failure; nullptr for status::ok.
const char* status_message(status result);

}  // namespace tonvert
