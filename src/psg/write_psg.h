#pragma once

#include <cstddef>

#include "../core/byte_streams.h"
#include "../core/register_streams.h"
#include "../core/status.h"

namespace tonvert {

// A change made to frames' values just before they are written, given as one of two functions.
// `adjust` is called once for each frame, after the frame's marker and before its first pair, and
// may change entry `frame` of any array in place. `adjust_frames` is called once for each run of
// frames that the writer gathers, the runs following one another from frame 0, before any record
// of the run is put, and may change entries `first` to `last` - 1; one call a run costs much less
// than one a frame. Where both are given, only adjust_frames is called.
struct frame_adjustment {
    void (*adjust)(void* context, register_streams& streams, std::size_t frame) = nullptr;
    void* context = nullptr;
    void (*adjust_frames)(void* context, register_streams& streams, std::size_t first,
                          std::size_t last) = nullptr;
};

// Writes the tune as a PSG file: the 16-byte header ("PSG", 0x1A, twelve zero bytes), then for each
// frame the marker 0xFF and the pairs (register number, value) of R0 to R13, leaving out R13's pair
// in frames in which its value is 0xFF, and after the last frame one more marker, which players
// that take the marker for a frame's end need to play the last frame; a tune of no frames is the
// header alone. Frames from frame_count on are never written. Returns
// status::destination_write_failed as soon as the sink refuses bytes.
status write_psg(byte_sink sink, register_streams& streams, frame_adjustment adjustment = {});

}  // namespace tonvert
