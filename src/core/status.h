// The outcomes of the library's operations that can fail.
#pragma once

namespace tonvert {

// The outcome of a library operation that can fail. The library only returns these; whoever calls
// it says what they mean to its own users, through the table of their faces (status_faces, in
// interface/tonvert.hpp), which the program's messages and the C interface's statuses both read.
enum class status {
    ok,
    source_read_failed,
    source_corrupt,
    out_of_memory,
    destination_write_failed,
    // No outcome, and never returned: the number of the values above, so that a table of them can
    // be checked at compile time to have a row for each.
    count,
};

}  // namespace tonvert
