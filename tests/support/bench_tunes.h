// The benchmark's tunes: the heaviest MYM file of a length, and a plausible tracker tune.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mym_encoder.h"

namespace tonvert {

// The heaviest MYM file a tune of `frame_count` frames can have: every section is changed and
// every frame, the last block's spare ones included, is a new value of random bits. 65535 frames
// give the largest input there is.
std::vector<std::uint8_t> worst_case_mym(std::size_t frame_count);

// A plausible tracker tune of `frame_count` frames at 50 frames a second: patterns of 32 rows of 4
// frames (one 128-frame block each) played in a song order that repeats some of them, with a bass
// line, a lead with sustained notes and an arpeggio, drums on the noise channel and an occasional
// envelope. Most sections are unchanged, and most changed ones are repeats and copies.
tune_values typical_tune(std::size_t frame_count);

}  // namespace tonvert
