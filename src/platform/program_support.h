// What the programs beside tonvert share: their GNU-style lines on standard error, which name the
// program and the file, and a whole source read into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/status.h"
#include "platform/path_char.h"

namespace tonvert {

// A line put together in full before it is written in one piece. A path's bytes go as they are
// on POSIX systems, and as UTF-8 on Windows. Text that does not fit is left out.
struct message_line {
    char text[4 * max_path_length + 256];
    std::size_t length = 0;
};

void add_text(message_line& line, const char* text);
void add_path(message_line& line, const path_char* path);
void add_number(message_line& line, std::size_t number);

// Ends the line with a line feed and writes it to `stream`; false when that fails.
bool put_line(message_line& line, std::FILE* stream);

// The line of a program's failure, begun with "PROGRAM: ". There is one, started afresh at each
// call, in static memory: with room for the longest path it is too large for a small stack.
message_line& start_failure(const char* program);

// Ends the line and writes it to standard error; returns 1, the exit status of a failure.
int put_failure(message_line& line);

// A failure about a file, "PROGRAM: FILE: MESSAGE", on standard error; returns 1.
int file_failure(const char* program, const path_char* file, const char* message);

// The bytes of a whole file, in memory of their own, released with the record.
struct whole_file {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    whole_file() = default;
    whole_file(const whole_file&) = delete;
    whole_file& operator=(const whole_file&) = delete;
    ~whole_file();
};

// Reads the whole of `path` into `file`. Returns false, with `file` empty, when it cannot be
// opened; otherwise true, with `read` status::ok, status::source_read_failed or
// status::out_of_memory.
bool read_whole_file(const path_char* path, whole_file& file, status& read);

}  // namespace tonvert
