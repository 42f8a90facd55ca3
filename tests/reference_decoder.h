#pragma once

#include <cstdint>
#include <vector>

#include "core/status.h"
#include "mym_encoder.h"

namespace tonvert {

// The MYM rules applied one bit at a time, as plainly as they can be written and with no regard
// for speed: the oracle that decode_mym is compared with on inputs of every kind. `frames` gets
// frame_count values per register when the result is status::ok.
status reference_decode(const std::vector<std::uint8_t>& file, tune_values& frames);

}  // namespace tonvert
