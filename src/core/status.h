#pragma once

namespace tonvert {

// The outcome of a library operation that can fail. The library only returns these; whoever calls
// it says what they mean to its own users, as the program's messages and the C interface's
// statuses do.
enum class status {
    ok,
    source_read_failed,
    source_corrupt,
    out_of_memory,
    destination_write_failed,
};

}  // namespace tonvert
