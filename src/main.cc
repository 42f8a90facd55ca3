#include <cstdio>

#include "run_settings.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int run(int argc, const tonvert::path_char* const* argv) {
    tonvert::run_settings settings;
    tonvert::status result = tonvert::parse_run_settings(argc - 1, argv + 1, settings);
    if (result == tonvert::status::ok) {
        result = tonvert::convert(settings);
    }
    if (result != tonvert::status::ok) {
        std::puts(tonvert::status_message(result));
        return 1;
    }
    return 0;
}

}  // namespace

#if defined(_WIN32)
// On Windows the arguments come as UTF-16, so that any file name works, and the messages go out in
// binary mode, ending in "\n" as on every other system rather than in the text mode's "\r\n".
int wmain(int argc, wchar_t** argv) {
    (void)_setmode(_fileno(stdout), _O_BINARY);
    return run(argc, argv);
}
#else
int main(int argc, char** argv) {
    return run(argc, argv);
}
#endif
