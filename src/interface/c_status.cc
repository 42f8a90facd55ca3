// The C interface's words for its statuses, a phrase and the tonvert program's line for each, in a
// file of their own, so that a program that only decodes, as a player on a microcontroller does,
// keeps none of their text.
#include "interface/tonvert.h"
#include "interface/tonvert.hpp"

namespace tonvert {
namespace {

// The C interface's statuses that no status of the library becomes, since the interface itself
// ends the call with them: after a tune's last frame, and before a call given a NULL. Only
// failures have a line.
constexpr status_faces interface_statuses[] = {
    {status::count, TONVERT_END, "end of the tune", nullptr},
    {status::count, TONVERT_INVALID_ARGUMENT, "invalid argument", "Invalid argument."},
};

// The row of the C status `c`, in status_table or interface_statuses; unknown_status_faces for a
// value that is no C status.
constexpr const status_faces& faces_of_c_status(tonvert_status c) {
    for (const status_faces& row : status_table) {
        if (row.c == c) return row;
    }
    for (const status_faces& row : interface_statuses) {
        if (row.c == c) return row;
    }
    return unknown_status_faces;
}

// Whether each C status, TONVERT_OK to TONVERT_INVALID_ARGUMENT, has one row, and only one.
constexpr bool every_c_status_has_one_row() {
    for (int number = TONVERT_OK; number <= TONVERT_INVALID_ARGUMENT; ++number) {
        int rows = 0;
        for (const status_faces& row : status_table) {
            rows += row.c == number ? 1 : 0;
        }
        for (const status_faces& row : interface_statuses) {
            rows += row.c == number ? 1 : 0;
        }
        if (rows != 1) {
            return false;
        }
    }
    return true;
}
static_assert(every_c_status_has_one_row());

}  // namespace
}  // namespace tonvert

using tonvert::faces_of_c_status;

extern "C" {

const char* tonvert_status_string(tonvert_status status) {
    return faces_of_c_status(status).phrase;
}

const char* tonvert_status_message(tonvert_status status) {
    return faces_of_c_status(status).line;
}

}  // extern "C"
