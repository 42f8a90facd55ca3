// What the programs beside tonvert share: their GNU-style lines on standard error, which name the
// program and the file, their version line, and a whole source read into memory as a tune.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/status.h"
#include "interface/tonvert.h"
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

// file_failure with the line tonvert prints for the library's failure `status`.
int status_failure(const char* program, const path_char* file, tonvert_status status);

// "PROGRAM (tonvert) VERSION" on standard output; returns the exit status, 1 when it cannot be
// written.
int put_version(const char* program);

// The bytes of a whole file, in memory of their own, released with the record.
struct whole_file {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    whole_file() = default;
    whole_file(const whole_file&) = delete;
    whole_file& operator=(const whole_file&) = delete;
    ~whole_file();
};

// A tune read from a whole file in memory: through the PSG reader where the file opens with the
// PSG signature, through the MYM decoder otherwise. About 2.5 KiB, the decoder's and the reader's
// states: the programs keep theirs in static memory.
struct source_tune {
    whole_file bytes;
    tonvert_mym_decoder decoder;
    tonvert_psg_reader reader;
    bool psg = false;
    std::size_t frame_count = 0;
};

// Reads the tune at `path` into `tune`, opened at its first frame, and counts its frames: a MYM
// file says how many it has, a PSG file is read through once, up to `limit` frames (a longer one
// counts as `limit`). On a failure, says it as file_failure does and returns false.
bool open_source_tune(const char* program, const path_char* path, source_tune& tune,
                      std::size_t limit);

// The tune's next frame: a tonvert_frame_function whose `context` is the source_tune.
tonvert_status next_tune_frame(void* context, std::uint8_t registers[TONVERT_REGISTER_COUNT]);

}  // namespace tonvert
