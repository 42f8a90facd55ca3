#pragma once

namespace tonvert {

// The outcome of an operation that can fail. Library code only returns these; the front end turns
// each into its message and the exit status.
enum class status {
    ok,
    usage,
    source_open_failed,
    source_read_failed,
    source_corrupt,
    out_of_memory,
    destination_open_failed,
    destination_write_failed,
};

}  // namespace tonvert
