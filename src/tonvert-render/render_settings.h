// tonvert-render's command line: `tonvert-render source destination.wav [options]` read into
// what one run is asked to do.
#pragma once

#include <cstdint>

#include "platform/path_char.h"

namespace tonvert {

enum class render_chip { ay, ym };
enum class render_stereo { abc, acb, mono };

// What one run is asked to do; each member starts as the program's default.
struct render_settings {
    const path_char* source_path = nullptr;
    const path_char* destination_path = nullptr;
    render_chip chip = render_chip::ay;
    double clock = 1773400;  // Hz: the ZX Spectrum 128's
    std::uint32_t sample_rate = 44100;
    render_stereo stereo = render_stereo::abc;
    double frame_rate = 50;
};

// What the command line asks for, or what is wrong with it.
enum class render_request {
    render,          // the settings are complete
    help,            // --help
    version,         // --version
    unknown_option,  // an argument is no option of the program
    missing_value,   // the last argument is an option that needs a value
    bad_value,       // an option's value is not one it takes
    unwanted_value,  // an argument gives --help or --version a value
    operand_count,   // not exactly two operands, the source and the destination
};

struct parsed_command_line {
    render_request request;
    const path_char* argument = nullptr;  // for unknown_option and unwanted_value, the argument
    const char* option = nullptr;         // for missing_value and bad_value, the option's name
    const path_char* value = nullptr;     // for bad_value, the value
};

// Reads the arguments after the program's name. Options and operands come in any order, as GNU
// programs take them; `--` ends the options, so that a file named like one can be given. An
// option's value follows it, as the next argument or after `=` in the same one: `--rate 48000`,
// `--rate=48000`. --help and --version end the reading at once, with whatever came before them
// read well. The values:
//   --chip ay|ym            --stereo abc|acb|mono
//   --clock HZ              a finite number, as C's strtod reads the whole of it, from 100,000
//                           to 8,000,000
//   --rate HZ               a whole number in decimal digits alone, from 8,000 to 192,000
//   --frame-rate HZ         a finite number, as for --clock, from 1 to 1000
// `settings` takes every value read, whatever the outcome. No heap; a few hundred bytes of stack.
parsed_command_line parse_render_settings(int argument_count, const path_char* const* arguments,
                                          render_settings& settings);

}  // namespace tonvert
