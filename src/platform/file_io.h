// The program's two files and its standard output, as the operating system offers them.
#pragma once

// The source is read as its bytes arrive, and the destination replaced whole or not at all. One
// implementation for POSIX systems (file_io_posix.cc) and one for Windows (file_io_windows.cc)
// stand behind these declarations, with the buffering that both share in file_io.cc.
//
// The destination's record holds a 64 KiB buffer and its two paths, so it belongs in static
// storage or on the heap, not on the stack; the source reads straight into the caller's memory. No
// function here allocates memory, and none uses more than a few hundred bytes of stack.

#include <cstddef>
#include <cstdint>

#include "core/byte_streams.h"
#include "platform/path_char.h"

namespace tonvert {

// Both files are read and written in pieces of this size.
inline constexpr std::size_t file_buffer_size = std::size_t{64} * 1024;

// A source file. Its reads return whatever the system has ready, at least one byte, waiting only
// when nothing is: a pipe or a FIFO is decoded as its bytes arrive, and nothing is waited for that
// the decoder has not asked for.
struct source_file {
    std::intptr_t handle = -1;
};

// Opens `path` for reading; false when it cannot be.
bool open_source(const path_char* path, source_file& file);

// The source as the decoder reads it: each read goes straight from the system into the reader's
// own buffer, which the decoder keeps as large as a file buffer, so nothing is copied.
byte_source read_from(source_file& file);

// Closes the source. It was only read, so a failed close loses nothing.
void close_source(source_file& file);

// A destination file. Where the destination is a regular file, new or existing, the bytes go to a
// new file beside it, with an unpredictable name, which replaces the destination only once it is
// complete, so that a failed conversion leaves every file as it was. Where that cannot be done
// (a device, a FIFO, a file with several hard links, a folder in which no file can be made), the
// destination is written in place.
struct destination_file {
    std::intptr_t handle = -1;
    bool replacing = false;             // the bytes go to `temporary`, which is to replace `target`
    bool failed = false;                // a write failed; nothing more is written
    std::size_t used = 0;               // bytes waiting in `buffer`
    path_char target[max_path_length];  // the file that a link given as destination names
    path_char temporary[max_path_length];  // the new file beside it
    std::uint8_t buffer[file_buffer_size];
};

// Opens the destination for writing; false when the destination, or its folder, cannot be
// written. While a temporary file exists, an interrupt (Ctrl-C, and on POSIX
// systems SIGINT, SIGTERM and SIGHUP) removes it before the program ends as the signal would end
// it. A write past the file-size limit fails as a full disk does, instead of ending the program.
bool open_destination(const path_char* path, destination_file& file);

// The sink into the destination. It fails, and keeps failing, once the system refuses a write.
byte_sink write_to(destination_file& file);

// Ends the writing. With `complete`, writes what is buffered, closes the file and puts it in place
// of the destination; false if any of that fails. Without it (the
// conversion failed), or on any failure, the temporary file is removed and the destination is as it
// was; a destination written in place keeps what was written.
bool close_destination(destination_file& file, bool complete);

// Makes standard output take the program's messages as bytes, so that a line ends in "\n" on every
// system, and not in Windows' "\r\n".
void use_binary_standard_output();

}  // namespace tonvert
