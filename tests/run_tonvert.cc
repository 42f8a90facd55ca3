/*
 * Starts the tonvert binary as a child process with its output captured, and gives tests scratch
 * folders and whole-file reads and writes. run_tonvert builds the argument array before fork; the
 * child then points standard output at a pipe, lowers its own limits and executes the program,
 * while the parent drains the pipe and collects the exit status.
 */
#include "run_tonvert.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tonvert {

namespace {

// Lowers the soft limit only, in the child; returns false when that is refused.
bool set_soft_limit(int resource, std::size_t bytes) {
    // getrlimit comes first to fill in the hard limit, which setrlimit takes together with the new
    // soft one.
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = bytes;
    return setrlimit(resource, &limit) == 0;
}

bool set_child_limits(const child_limits& limits) {
    if (limits.file_size) {
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {  // stays ignored across exec
            return false;
        }
        if (!set_soft_limit(RLIMIT_FSIZE, *limits.file_size)) {
            return false;
        }
    }
    return !limits.address_space || set_soft_limit(RLIMIT_AS, *limits.address_space);
}

}  // namespace

run_result run_tonvert(const std::vector<std::string>& arguments, const child_limits& limits) {
    int output_pipe[2];
    if (pipe(output_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<char*> argv;
    std::string program = TONVERT_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        dup2(output_pipe[1], STDOUT_FILENO);
        close(output_pipe[0]);
        close(output_pipe[1]);
        if (set_child_limits(limits)) {
            execv(argv[0], argv.data());
        }
        // Reached when a limit is refused or when execv returns, which it does only on failure.
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(127);
    }
    // The parent's write end must go, or read would never report the end of the output.
    close(output_pipe[1]);
    run_result result;
    char chunk[4096];
    ssize_t got;
    while ((got = read(output_pipe[0], chunk, sizeof chunk)) > 0) {
        result.output.append(chunk, static_cast<std::size_t>(got));
    }
    close(output_pipe[0]);
    int wait_status = 0;
    // Waiting comes after reading: a child blocked on a full pipe would never exit. One ended by a
    // signal has no exit code and gives -1.
    waitpid(child, &wait_status, 0);
    result.exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return result;
}

scratch_folder::scratch_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tonvert-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
}

scratch_folder::~scratch_folder() {
    // The error_code overload reports a failure without throwing, as a destructor needs.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tonvert
