// Starting a program as a child process and waiting for it, on POSIX systems and on Windows.
#include "run_tonvert.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tonvert {

namespace {

// What comes before the arguments on the command line: the program, behind the emulator when the
// tests run under one.
const char* const program_command[] = {TONVERT_COMMAND};

#ifdef _WIN32

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    auto length = static_cast<int>(utf8.size());
    int wide_length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (wide_length <= 0) {
        throw std::runtime_error("not UTF-8: " + utf8);
    }
    std::wstring text(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, text.data(),
                        wide_length);
    return text;
}

// Appends an argument to a command line, quoted so that the C runtime's parser gives the program
// exactly this argument back: backslashes stand for themselves unless a quote follows them, so
// those before a quote, and those before the closing quote, are doubled.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L"\" ";
}

#else

// Lowers the soft limit only, in the child; returns false when that is refused.
bool set_soft_limit(int resource, std::size_t bytes) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = bytes;
    return setrlimit(resource, &limit) == 0;
}

bool drop_privileges() {
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(unprivileged_id) == 0 &&
                              setuid(unprivileged_id) == 0);
}

bool set_child_limits(const child_limits& limits) {
    if (limits.file_size && !set_soft_limit(RLIMIT_FSIZE, *limits.file_size)) {
        return false;
    }
    if (limits.address_space && !set_soft_limit(RLIMIT_AS, *limits.address_space)) {
        return false;
    }
    if (limits.seconds) {
        (void)alarm(*limits.seconds);  // the timer lives on across exec
    }
    return !limits.unprivileged || drop_privileges();
}

#endif

}  // namespace

#ifdef _WIN32

run_result run_program(const std::vector<std::string>& command,
                       const std::vector<std::string>& arguments, const child_limits& limits) {
    if (limits.file_size || limits.address_space) {
        throw std::runtime_error("Windows has no such limits on a process");
    }
    std::wstring line;
    for (const std::string& part : command) {
        append_quoted(line, wide(part));
    }
    for (const std::string& argument : arguments) {
        append_quoted(line, wide(argument));
    }

    // The pipe's write end is inherited as the child's standard output; the read end is not, so
    // that reading ends when the child exits.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // Standard error is read once standard output ends, so its pipe holds all a program says
    // there without blocking it.
    HANDLE error_read_end = nullptr;
    HANDLE error_write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0) ||
        !SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0) ||
        !CreatePipe(&error_read_end, &error_write_end, &inheritable, 1 << 20) ||
        !SetHandleInformation(error_read_end, HANDLE_FLAG_INHERIT, 0)) {
        throw std::runtime_error("CreatePipe failed");
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = error_write_end;
    PROCESS_INFORMATION child{};
    bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &child);
    CloseHandle(write_end);
    CloseHandle(error_write_end);
    if (!started) {
        CloseHandle(read_end);
        CloseHandle(error_read_end);
        throw std::runtime_error("CreateProcessW failed");
    }
    run_result result;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        result.output.append(chunk, got);
    }
    CloseHandle(read_end);
    while (ReadFile(error_read_end, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        result.errors.append(chunk, got);
    }
    CloseHandle(error_read_end);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exit_code = 0;
    if (GetExitCodeProcess(child.hProcess, &exit_code)) {
        result.exit_status = static_cast<int>(exit_code);
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return result;
}

#else

run_result run_program(const std::vector<std::string>& command,
                       const std::vector<std::string>& arguments, const child_limits& limits) {
    int output_pipe[2];
    int error_pipe[2];
    if (pipe(output_pipe) != 0 || pipe(error_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> copies = command;
    // The unprivileged user may not reach the build's folder (a clone in root's home, say), so it
    // runs a copy of the program from a folder that anyone may enter, removed again on return.
    std::optional<scratch_folder> reachable;
    if (limits.unprivileged && geteuid() == 0) {
        namespace fs = std::filesystem;
        reachable.emplace();
        fs::permissions(reachable->path, fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
        const fs::path program = reachable->path / utf8_path(command.back()).filename();
        fs::copy_file(utf8_path(command.back()), program);
        copies.back() = utf8_string(program);
    }
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        dup2(output_pipe[1], STDOUT_FILENO);
        dup2(error_pipe[1], STDERR_FILENO);
        close(output_pipe[0]);
        close(output_pipe[1]);
        close(error_pipe[0]);
        close(error_pipe[1]);
        if (set_child_limits(limits)) {
            execvp(argv[0], argv.data());
        }
        _exit(127);
    }
    close(output_pipe[1]);
    close(error_pipe[1]);
    run_result result;
    // Both pipes are read as their bytes come, so that neither fills while the other is read.
    pollfd pipes[2] = {{output_pipe[0], POLLIN, 0}, {error_pipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.output, &result.errors};
    for (int open_pipes = 2; open_pipes > 0;) {
        if (poll(pipes, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int k = 0; k < 2; ++k) {
            if (pipes[k].fd < 0 || pipes[k].revents == 0) continue;
            char chunk[4096];
            ssize_t got = read(pipes[k].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[k]->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(pipes[k].fd);
                pipes[k].fd = -1;
                --open_pipes;
            }
        }
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    result.exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.end_signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    return result;
}

#endif

run_result run_tonvert(const std::vector<std::string>& arguments, const child_limits& limits) {
    return run_program({std::begin(program_command), std::end(program_command)}, arguments, limits);
}

std::string as_lines(const std::string& text) {
#if defined(_WIN32)
    const std::string line_end = "\r\n";
#else
    const std::string line_end = "\n";
#endif
    std::string lines;
    for (char c : text) {
        if (c == '\n') {
            lines += line_end;
        } else {
            lines += c;
        }
    }
    return lines;
}

std::filesystem::path utf8_path(const std::string& utf8) {
    return std::u8string(utf8.begin(), utf8.end());
}

std::string utf8_string(const std::filesystem::path& path) {
    std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
}

scratch_folder::scratch_folder() {
    // create_directory makes the folder unless it exists already, in one step, so that tests run
    // at once never share one.
    std::random_device random;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = temporary / ("tonvert-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(path)) {
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder in " + utf8_string(temporary));
}

scratch_folder::~scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(utf8_string(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream file(utf8_path(path), std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(utf8_path(path), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tonvert
