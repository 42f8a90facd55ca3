// tonvert-render's options and operands, read into a render_settings.
#include "tonvert-render/render_settings.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace tonvert {

namespace {

// The options that take a value.
enum class valued_option { chip, clock, rate, stereo, frame_rate };

// Ties an option's spelling to the value that take_value switches on. The name is also what a
// missing_value or bad_value result points to, so it must outlive the parse, as a string literal
// does.
struct option_name {
    const char* name;
    valued_option option;
};

// The order of the entries does not matter, because a match also needs the end of the argument or
// '=' right after the name. A new option needs an entry here and a case in take_value.
constexpr option_name valued_options[] = {
    {"--chip", valued_option::chip},
    {"--clock", valued_option::clock},
    {"--rate", valued_option::rate},
    {"--stereo", valued_option::stereo},
    {"--frame-rate", valued_option::frame_rate},
};

// Whether `argument` starts with the ASCII `text`; `rest` is then what follows it.
bool starts_with(const path_char* argument, const char* text, const path_char*& rest) {
    std::size_t k = 0;
    for (; text[k] != '\0'; ++k) {
        // An argument shorter than `text` fails here at its terminator, so nothing beyond it is
        // read. `rest` is left unchanged on failure.
        if (argument[k] != static_cast<path_char>(text[k])) {
            return false;
        }
    }
    rest = argument + k;
    return true;
}

// Equality is a matching start with nothing after it. The && matters: `rest` is still null when
// starts_with fails.
bool same_text(const path_char* argument, const char* text) {
    const path_char* rest = nullptr;
    return starts_with(argument, text, rest) && *rest == 0;
}

// A value's text as bytes, when it is ASCII and short enough to be a number: every value the
// options take is.
struct ascii_text {
    // Room for 31 characters and the terminating zero that strtod and the digit loop rely on.
    char bytes[32];
    bool valid;
};

// The value starts zero-filled, so the text is terminated at any length and `valid` stays false on
// the early return.
ascii_text ascii_of(const path_char* value) {
    ascii_text text{};
    std::size_t length = 0;
    for (; value[length] != 0; ++length) {
        // Refuses a 32nd character, which would take the terminator's place. The cast to unsigned
        // makes a negative char, such as the byte 0xC3 where char is signed, a large number, so
        // one comparison refuses every non-ASCII character.
        if (length + 1 == sizeof text.bytes || static_cast<std::uint32_t>(value[length]) >= 0x80) {
            return text;
        }
        text.bytes[length] = static_cast<char>(value[length]);
    }
    text.valid = true;
    return text;
}

// A finite number from `lowest` to `highest`, as strtod reads the whole text, which may not
// start with the spaces that strtod would skip.
bool read_number(const ascii_text& text, double lowest, double highest, double& number) {
    // On an empty text strtod converts nothing and leaves `end` at the terminator, so the
    // whole-text test below would not refuse it. The range from '\t' to '\r' covers the other
    // white space that strtod skips.
    if (!text.valid || text.bytes[0] == '\0' || text.bytes[0] == ' ' ||
        (text.bytes[0] >= '\t' && text.bytes[0] <= '\r')) {
        return false;
    }
    char* end = nullptr;
    double read = std::strtod(text.bytes, &end);
    // "50x" fails because `end` stops at the x. The isfinite test is needed for NaN, which would
    // pass both range comparisons because each is false for it. Forms such as "5e1" are accepted
    // as 50.
    if (*end != '\0' || !std::isfinite(read) || read < lowest || read > highest) {
        return false;
    }
    number = read;
    return true;
}

// A whole number in decimal digits alone, from `lowest` to `highest`.
bool read_whole_number(const ascii_text& text, std::uint32_t lowest, std::uint32_t highest,
                       std::uint32_t& number) {
    // Signs, points and exponents are refused, so "+48000" and "48e3" fail, while leading zeros
    // are harmless. `number` is set only on success.
    if (!text.valid || text.bytes[0] == '\0') {
        return false;
    }
    std::uint64_t read = 0;
    for (const char* digit = text.bytes; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return false;
        }
        read = read * 10 + static_cast<std::uint64_t>(*digit - '0');
        // Checked after each digit, so `read` is at most a 32-bit value before the next
        // multiplication by 10 and cannot overflow 64 bits. With a highest of 192000, "1920000" is
        // refused at its last digit.
        if (read > highest) {
            return false;
        }
    }
    if (read < lowest) {
        return false;
    }
    number = static_cast<std::uint32_t>(read);
    return true;
}

// Takes an option's value into the settings; false when it is not one the option takes.
bool take_value(valued_option option, const path_char* value, render_settings& settings) {
    // Used by the numeric options only; the chip and stereo words are compared with `value`
    // itself, and case counts, so "AY" is refused. A refused value leaves the setting as it was.
    ascii_text text = ascii_of(value);
    switch (option) {
    case valued_option::chip:
        if (same_text(value, "ay") || same_text(value, "ym")) {
            settings.chip = same_text(value, "ay") ? render_chip::ay : render_chip::ym;
            return true;
        }
        return false;
    case valued_option::stereo:
        if (same_text(value, "abc")) {
            settings.stereo = render_stereo::abc;
        } else if (same_text(value, "acb")) {
            settings.stereo = render_stereo::acb;
        } else if (same_text(value, "mono")) {
            settings.stereo = render_stereo::mono;
        } else {
            return false;
        }
        return true;
    case valued_option::clock:
        return read_number(text, lowest_clock, highest_clock, settings.clock);
    case valued_option::rate:
        return read_whole_number(text, lowest_sample_rate, highest_sample_rate,
                                 settings.sample_rate);
    case valued_option::frame_rate:
        return read_number(text, lowest_frame_rate, highest_frame_rate, settings.frame_rate);
    }
    return false;
}

}  // namespace

// Goes through the arguments once, and the first faulty one ends the reading. Values go into
// `settings` as they are met, so the last of a repeated option wins, but the two paths are stored
// only at the end, when all else is right.
parsed_command_line parse_render_settings(int argument_count, const path_char* const* arguments,
                                          render_settings& settings) {
    const path_char* operands[2] = {};
    int operand_count = 0;
    bool options_ended = false;
    for (int k = 0; k < argument_count; ++k) {
        const path_char* argument = arguments[k];
        // A lone "-" and an empty argument are operands, and so is everything after "--".
        bool is_option = !options_ended && argument[0] == '-' && argument[1] != 0;
        if (!is_option) {
            if (operand_count < 2) {
                operands[operand_count] = argument;
            }
            // Counts past two without storing, so that a third operand is noticed at the end.
            ++operand_count;
            continue;
        }
        if (same_text(argument, "--")) {
            options_ended = true;
            continue;
        }
        const path_char* rest = nullptr;
        // A longer word such as "--helpful" gets past both tests inside, matches no entry of the
        // table and ends as unknown_option.
        if (starts_with(argument, "--help", rest) || starts_with(argument, "--version", rest)) {
            if (*rest == '=') {
                return {render_request::unwanted_value, argument, nullptr, nullptr};
            }
            if (*rest == 0) {
                bool help = same_text(argument, "--help");
                // Later arguments are never looked at: `--help --bogus` asks for help, while
                // `--bogus --help` is an unknown option.
                return {help ? render_request::help : render_request::version};
            }
        }
        const option_name* known = nullptr;
        for (const option_name& option : valued_options) {
            if (starts_with(argument, option.name, rest) && (*rest == 0 || *rest == '=')) {
                known = &option;
                break;
            }
        }
        if (known == nullptr) {
            return {render_request::unknown_option, argument, nullptr, nullptr};
        }
        // Right for `--rate=48000`, where `rest` is at the '='. For `--rate 48000` it is at the
        // terminator, and the pointer is replaced below before it is read. `--chip=` gives an
        // empty value, which take_value refuses.
        const path_char* value = rest + 1;
        if (*rest == 0) {
            if (k + 1 == argument_count) {
                return {render_request::missing_value, nullptr, known->name, nullptr};
            }
            // The next argument is taken whatever it looks like, and the increment keeps the loop
            // from reading it again. `--rate --help` is therefore a bad value for --rate, not a
            // call for help.
            value = arguments[++k];
        }
        if (!take_value(known->option, value, settings)) {
            return {render_request::bad_value, nullptr, known->name, value};
        }
    }
    // Tested after the loop, so a faulty option is reported ahead of a wrong number of operands.
    if (operand_count != 2) {
        return {render_request::operand_count};
    }
    // These point to the caller's arguments, which must outlive `settings`.
    settings.source_path = operands[0];
    settings.destination_path = operands[1];
    return {render_request::render};
}

}  // namespace tonvert
