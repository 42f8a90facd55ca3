#include "run_settings.h"

#include <cstdlib>

#include "core/status.h"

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

run_outcome parse_run_settings(int argument_count, const path_char* const* arguments,
                               run_settings& settings) {
    if (argument_count != 2 && argument_count != 4) {
        return run_outcome::usage;
    }
    settings.source_path = arguments[0];
    settings.destination_path = arguments[1];
    settings.rescaling = argument_count == 4;
    if (settings.rescaling) {
        settings.freq_from = read_number(arguments[2]);
        settings.freq_to = read_number(arguments[3]);
    }
    return run_outcome::ok;
}

run_outcome outcome_of(status result) {
    switch (result) {
    case status::ok: return run_outcome::ok;
    case status::source_read_failed: return run_outcome::source_read_failed;
    case status::source_corrupt: return run_outcome::source_corrupt;
    case status::out_of_memory: return run_outcome::out_of_memory;
    case status::destination_write_failed: return run_outcome::destination_write_failed;
    }
    return run_outcome::ok;
}

const char* outcome_message(run_outcome outcome) {
    switch (outcome) {
    case run_outcome::ok: return nullptr;
    case run_outcome::usage: return "Usage: tonvert source.mym destination.psg [freq_from freq_to]";
    case run_outcome::source_open_failed: return "File open error.";
    case run_outcome::source_read_failed: return "File read error.";
    case run_outcome::source_corrupt: return "Corrupt source file.";
    case run_outcome::out_of_memory: return "Out of memory.";
    case run_outcome::destination_open_failed: return "Cannot open destination file.";
    case run_outcome::destination_write_failed: return "Cannot write destination file.";
    }
    return nullptr;
}

}  // namespace tonvert
