#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tonvert {

struct run_result {
    int exit_status = -1;
    std::string output;  // everything the program wrote to standard output
};

// Resource limits set in the child before it starts the program, in bytes; none when empty.
struct child_limits {
    std::optional<std::size_t> file_size;  // SIGXFSZ is ignored, so a write past it just fails
    std::optional<std::size_t> address_space;
};

// Runs the built tonvert program with these arguments and waits for it.
run_result run_tonvert(const std::vector<std::string>& arguments, const child_limits& limits = {});

// A new empty directory under the system's temporary directory, removed again by ~scratch_folder.
struct scratch_folder {
    std::filesystem::path path;
    scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    ~scratch_folder();
    std::string file(const std::string& name) const { return (path / name).string(); }
};

std::vector<std::uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace tonvert
