// Command lines as a program's entry point receives them on this system, for the tests of the
// programs' argument parsers.
#pragma once

#include <string>
#include <vector>

#include "platform/path_char.h"

namespace tonvert {

using native_string = std::basic_string<path_char>;

// ASCII text as the entry point receives it on this system: UTF-16 on Windows.
inline native_string native(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

// The arguments, without the program's name, and the pointers to them that a parser takes.
struct native_arguments {
    std::vector<native_string> texts;
    std::vector<const path_char*> pointers;
    explicit native_arguments(const std::vector<std::string>& ascii) {
        for (const std::string& text : ascii) texts.push_back(native(text));
        for (const native_string& text : texts) pointers.push_back(text.c_str());
    }
};

}  // namespace tonvert
