// Runs the built tonvert program, or another, as a child with limits; and scratch folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tonvert {

struct run_result {
    int exit_status = -1;  // -1 when the program did not exit
    int end_signal = 0;    // the signal that ended the program, if one did
    std::string output;    // everything the program wrote to standard output
    std::string errors;    // everything it wrote to standard error
};

// Limits set in the child before it starts the program; none when empty.
struct child_limits {
    std::optional<std::size_t> file_size;      // in bytes; SIGXFSZ keeps its default action
    std::optional<std::size_t> address_space;  // in bytes
    std::optional<unsigned> seconds;           // SIGALRM ends the program after this long
    // Run as the unprivileged user 65534 where the test runs as root, which permission bits would
    // not stop.
    bool unprivileged = false;
};

// The user and group that an unprivileged child runs as.
inline constexpr unsigned unprivileged_id = 65534;

// Runs the program that `command` starts (its path, behind the emulator where the tests run under
// one) with these arguments and waits for it. Windows has none of the limits.
run_result run_program(const std::vector<std::string>& command,
                       const std::vector<std::string>& arguments, const child_limits& limits = {});

// run_program for the built tonvert program.
run_result run_tonvert(const std::vector<std::string>& arguments, const child_limits& limits = {});

// The text with each "\n" ended as the system ends a line: the programs write their messages as
// text, which Windows ends with "\r\n".
std::string as_lines(const std::string& text);

// File names are UTF-8 strings in the tests on every system, so that a test can name a file in any
// script; Windows would read a narrow string in its ANSI code page.
std::filesystem::path utf8_path(const std::string& utf8);
std::string utf8_string(const std::filesystem::path& path);

// A new empty directory under the system's temporary directory, removed again by ~scratch_folder.
struct scratch_folder {
    std::filesystem::path path;
    scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    ~scratch_folder();
    std::string file(const std::string& name) const { return utf8_string(path / utf8_path(name)); }
};

// The names in the folder, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);
inline std::vector<std::string> folder_entries(const scratch_folder& folder) {
    return folder_entries(folder.path);
}

std::vector<std::uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace tonvert
