// A test source that hands out a file's bytes a few at a time, then fails from a chosen byte on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/byte_streams.h"

namespace tonvert {

// Hands out the bytes of `file` a few at a time; once `good` of them are out, every further read
// fails. With `good` at or beyond the file's size the source simply ends.
struct failing_source {
    const std::vector<std::uint8_t>& file;
    std::size_t good;
    std::size_t at = 0;
};

byte_source read_until_failure(failing_source& source);

}  // namespace tonvert
