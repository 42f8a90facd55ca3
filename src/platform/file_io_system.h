// What file_io.cc asks of each system's file calls (file_io_posix.cc, file_io_windows.cc).
#pragma once

// file_io.cc buffers the files and opens and closes the destination through these.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/file_io.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tonvert {

// Reads whatever is ready, at least one byte and at most `capacity`, waiting only while nothing
// is. Returns how many it read, 0 at the end, -1 on a read error.
std::ptrdiff_t read_some(std::intptr_t handle, std::uint8_t* buffer, std::size_t capacity);

// Writes all `count` bytes, in as many calls as that takes. Returns false when the system refuses.
bool write_all(std::intptr_t handle, const std::uint8_t* bytes, std::size_t count);

// Closes the file; false when the system reports that it failed.
bool close_handle(std::intptr_t handle);

// Catches the interrupts, then opens where the destination's bytes go: a temporary file beside the
// file that `path` names, through any links, which is then to replace it (setting file.target,
// file.temporary and file.replacing), or else the destination itself. Returns the handle, or -1.
std::intptr_t open_for_writing(const path_char* path, destination_file& file);

// With `written`, puts the temporary file, complete and closed, in place of file.target; otherwise,
// or if that fails, removes it. Either way an interrupt no longer removes it. Returns whether the
// temporary file took the target's place.
bool put_in_place(destination_file& file, bool written);

// Puts the `length` characters at `from` into `path` from offset `at` on, ending them with a 0;
// false when that would not fit into max_path_length.
inline bool put_in_path(path_char* path, std::size_t at, const path_char* from,
                        std::size_t length) {
    if (at + length >= max_path_length) return false;
    std::memcpy(path + at, from, length * sizeof(path_char));
    path[at + length] = 0;
    return true;
}

#ifdef _WIN32
// The console control handler that opening a destination installs for Ctrl-C, Ctrl-Break and the
// console closing: removes the temporary file being written, stops it being put in place, and
// returns FALSE, so that the default handler ends the process. Named here so that the suite can
// call it as the console would, since Wine gives a program without a terminal no console to send
// the event.
BOOL WINAPI remove_pending_temporary(DWORD event);
#endif

}  // namespace tonvert
