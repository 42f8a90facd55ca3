// Reads the command line into run_settings, and the front end's fixed lines.
#include "run_settings.h"

#include <cstdlib>

#include "interface/tonvert.hpp"

namespace tonvert {

namespace {

// The number at the start of `text`, read as atof reads it. That is strtod's reading, which,
// unlike the Windows C runtime's atof, takes hexadecimal numbers there too.
double read_number(const char* text) {
    return std::strtod(text, nullptr);
}

#if defined(_WIN32)
// A number is ASCII: the text up to its first other character is read as the same text in bytes.
double read_number(const wchar_t* text) {
    static char bytes[max_path_length];
    std::size_t length = 0;
    while (length < sizeof bytes - 1 && text[length] > 0 && text[length] < 0x80) {
        bytes[length] = static_cast<char>(text[length]);
        ++length;
    }
    bytes[length] = '\0';
    return read_number(bytes);
}
#endif

}  // namespace

run_failure parse_run_settings(int argument_count, const path_char* const* arguments,
                               run_settings& settings) {
    if (argument_count != 2 && argument_count != 4) {
        return run_failure::usage;
    }
    settings.source_path = arguments[0];
    settings.destination_path = arguments[1];
    settings.rescaling = argument_count == 4;
    if (settings.rescaling) {
        settings.freq_from = read_number(arguments[2]);
        settings.freq_to = read_number(arguments[3]);
    }
    return run_failure::none;
}

bool succeeded(run_outcome outcome) {
    return outcome == run_outcome{};
}

const char* outcome_message(run_outcome outcome) {
    switch (outcome.failure) {
    case run_failure::none: return faces_of(outcome.library).line;
    case run_failure::usage: return "Usage: tonvert source.mym destination.psg [freq_from freq_to]";
    case run_failure::source_open_failed: return "File open error.";
    case run_failure::destination_open_failed: return "Cannot open destination file.";
    }
    return faces_of(status::count).line;  // no other failure is ever made, but it is one
}

}  // namespace tonvert
