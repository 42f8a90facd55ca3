// The character of a path as the system's own file calls take it.
#pragma once

// Both the code that reads paths from the command line and the file layer that opens them use it.

#include <cstddef>

namespace tonvert {

// UTF-16 on Windows, bytes elsewhere.
#if defined(_WIN32)
using path_char = wchar_t;
inline constexpr std::size_t max_path_length = 32768;  // the longest path the wide calls take
#else
using path_char = char;
inline constexpr std::size_t max_path_length = 4096;
#endif

}  // namespace tonvert
