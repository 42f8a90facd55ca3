#pragma once

// What the buffering of file_io.cc asks of each system's file calls (file_io_posix.cc,
// file_io_windows.cc): reading and writing a file by the handle stored in its record.

#include <cstddef>
#include <cstdint>

namespace tonvert {

// Reads whatever is ready, at least one byte and at most `capacity`, waiting only while nothing
// is. Returns how many it read, 0 at the end, -1 on a read error.
std::ptrdiff_t read_some(std::intptr_t handle, std::uint8_t* buffer, std::size_t capacity);

// Writes all `count` bytes, in as many calls as that takes. Returns false when the system refuses.
bool write_all(std::intptr_t handle, const std::uint8_t* bytes, std::size_t count);

}  // namespace tonvert
