#pragma once

// What the buffering of file_io.cc asks of each system's file calls (file_io_posix.cc,
// file_io_windows.cc): reading and writing a file by the handle stored in its record.

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tonvert {

// Reads whatever is ready, at least one byte and at most `capacity`, waiting only while nothing
// is. Returns how many it read, 0 at the end, -1 on a read error.
std::ptrdiff_t read_some(std::intptr_t handle, std::uint8_t* buffer, std::size_t capacity);

// Writes all `count` bytes, in as many calls as that takes. Returns false when the system refuses.
bool write_all(std::intptr_t handle, const std::uint8_t* bytes, std::size_t count);

#ifdef _WIN32
// The console control handler that opening a destination installs for Ctrl-C, Ctrl-Break and the
// console closing: removes the temporary file being written, stops it being put in place, and
// returns FALSE, so that the default handler ends the process. Named here so that the suite can
// call it as the console would, since Wine gives a program without a terminal no console to send
// the event.
BOOL WINAPI remove_pending_temporary(DWORD event);
#endif

}  // namespace tonvert
