// The C++ interface: everything a program needs to convert tunes, in one header.
#pragma once

// The register streams and the byte sources and sinks they are read from and written to, the MYM
// decoders (the whole tune, or frame by frame), the PSG writer and the clock rescaler; and the one
// table of what each of the library's statuses is to the C interface and to a person.
#include <cstddef>

#include "core/byte_streams.h"
#include "core/register_streams.h"
#include "core/registers.h"
#include "core/status.h"
#include "mym/decode_mym.h"
#include "mym/mym_stream.h"
#include "psg/write_psg.h"
#include "rescale/rescale_frame.h"
#include "tonvert.h"

namespace tonvert {

// What one of the library's statuses is on each face of the project.
struct status_faces {
    status library;
    tonvert_status c;    // the C interface's status
    const char* phrase;  // tonvert_status_string's phrase for `c`
    const char* line;    // the line the tonvert program prints for it; nullptr for success
};

// A row for each of the library's statuses, in the enum's order, so that a status's number is its
// row's. Every program, the C interface and the JavaScript package (through tonvert_status_message)
// take their words for the library's outcomes from here.
inline constexpr status_faces status_table[] = {
    {status::ok, TONVERT_OK, "success", nullptr},
    {status::source_read_failed, TONVERT_READ_FAILED, "source read failed", "File read error."},
    {status::source_corrupt, TONVERT_CORRUPT, "corrupt source", "Corrupt source file."},
    {status::out_of_memory, TONVERT_OUT_OF_MEMORY, "out of memory", "Out of memory."},
    {status::destination_write_failed, TONVERT_WRITE_FAILED, "write failed",
     "Cannot write destination file."},
};
inline constexpr std::size_t status_table_rows = sizeof status_table / sizeof status_table[0];

// The faces of a value that is no status, which no operation makes: one that is no C status
// either, so that it is told as unknown on every face and taken for success on none.
inline constexpr status_faces unknown_status_faces = {status::count, TONVERT_STATUS_HIGHEST_,
                                                      "unknown status", "Unknown error."};

// Whether the table has the row of each status, in the enum's order, and only the row of
// status::ok means success on any face.
constexpr bool status_table_is_whole() {
    if (status_table_rows != static_cast<std::size_t>(status::count)) {
        return false;
    }
    for (std::size_t number = 0; number < status_table_rows; ++number) {
        const status_faces& row = status_table[number];
        bool succeeds = row.library == status::ok;
        if (row.library != static_cast<status>(number) || (row.c == TONVERT_OK) != succeeds ||
            row.c == TONVERT_END || row.phrase == nullptr || (row.line == nullptr) != succeeds) {
            return false;
        }
    }
    return true;
}
static_assert(status_table_is_whole(), "status_table must hold each status's row, in order");

// The faces of `result`: its row, or unknown_status_faces for a value that is no status.
constexpr const status_faces& faces_of(status result) {
    auto number = static_cast<std::size_t>(result);
    return number < status_table_rows ? status_table[number] : unknown_status_faces;
}

// status_table's column of C statuses, copied at compile time, so that code that only turns
// statuses into C ones, as a decoder on a microcontroller does, keeps none of the table's text.
struct c_status_list {
    tonvert_status of[status_table_rows];
};
inline constexpr c_status_list c_status_column = [] {
    c_status_list column{};
    for (std::size_t number = 0; number < status_table_rows; ++number) {
        column.of[number] = status_table[number].c;
    }
    return column;
}();

// The C status of `result`: its row's, or unknown_status_faces's for a value that is no status.
constexpr tonvert_status c_status_of(status result) {
    auto number = static_cast<std::size_t>(result);
    return number < status_table_rows ? c_status_column.of[number] : unknown_status_faces.c;
}

}  // namespace tonvert
