// The entry point of each program, which takes its arguments as the system's file calls take paths.
#pragma once

// Defines the program's entry point to return run(argc, argv), where run takes
// (int, const tonvert::path_char* const*). On Windows that is wmain, whose arguments come as
// UTF-16, so that any file name works; main elsewhere.
#if defined(_WIN32)
#define TONVERT_PROGRAM_ENTRY(run)        \
    int wmain(int argc, wchar_t** argv) { \
        return (run)(argc, argv);         \
    }
#else
#define TONVERT_PROGRAM_ENTRY(run)    \
    int main(int argc, char** argv) { \
        return (run)(argc, argv);     \
    }
#endif
