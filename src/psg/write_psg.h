#pragma once

#include <cstddef>

#include "core/byte_streams.h"
#include "core/register_streams.h"
#include "core/status.h"

namespace tonvert {

// A change made to one frame's values just before the frame's pairs are written: after the frame's
// marker, before its first pair. `adjust` may change entry `frame` of any array in place.
struct frame_adjustment {
    void (*adjust)(void* context, register_streams& streams, std::size_t frame) = nullptr;
    void* context = nullptr;
    // Optional: what `adjust` does to frames `first` to `last` - 1, done in one call. When it is
    // given the writer calls it instead, for runs of frames that follow one another from frame 0,
    // each run before any of its records is put; since an adjustment changes only its own frame,
    // the records come out the same.
    void (*adjust_frames)(void* context, register_streams& streams, std::size_t first,
                          std::size_t last) = nullptr;
};

// Writes the tune as a PSG file: the 16-byte header ("PSG", 0x1A, twelve zero bytes), then for each
// frame the marker 0xFF and the pairs (register number, value) of R0 to R13, leaving out R13's pair
// in frames in which its value is 0xFF. Frames from frame_count on are never written. Returns
// status::destination_write_failed as soon as the sink refuses bytes.
status write_psg(byte_sink sink, register_streams& streams, frame_adjustment adjustment = {});

}  // namespace tonvert
