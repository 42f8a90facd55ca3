// A sink into memory, and reading a PSG file that tonvert wrote back into plain values.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_streams.h"
#include "mym_encoder.h"

namespace tonvert {

// A sink that appends everything written to `out` and never refuses.
byte_sink memory_sink(std::vector<std::uint8_t>& out);

// Reads a PSG file as tonvert writes it back into plain values, R13 being 0xFF in the frames that
// have no pair for it. Returns false, with `tune` partly filled, when the file is not exactly the
// 16-byte header, whole records of the marker 0xFF and the pairs of R0 to R12, with R13's
// optional, in register order, and after the last record, if there is one, a closing 0xFF.
bool psg_frames(const std::vector<std::uint8_t>& file, tune_values& tune);

}  // namespace tonvert
