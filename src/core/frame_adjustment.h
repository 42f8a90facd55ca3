// How a writer lets its caller change each frame's values on their way out (the clocks' rescale).
#pragma once

#include <cstddef>
#include <cstdint>

#include "registers.h"

namespace tonvert {

// The longest run of frames that an adjustment of runs is handed at once.
inline constexpr std::size_t frame_run_length = 128;

// Frames that a writer hands an adjustment, in a copy of its own: values[r][k] is register r in
// frame first + k, for k below count.
struct frame_run {
    std::size_t first;
    std::size_t count;
    std::uint8_t* values[register_count];
};

// A change made to frames' values just before they are written, given as one of two functions,
// which change the writer's copy of the frames and never the tune. `adjust` is called once for
// each frame, just before its record is put, with the frame's number and its 14 values, R0's
// first. `adjust_frames` is called once for each run of frames that the writer gathers, at most
// frame_run_length of them, the runs following one another from frame 0, before any record of the
// run is put; one call a run costs much less than one a frame. Where both are given, only
// adjust_frames is called. Each gets the adjustment itself, so that it finds its context, or a
// number held by value, such as the rescaler's ratio, that points to nothing of the caller's.
struct frame_adjustment {
    void (*adjust)(const frame_adjustment& adjustment, std::size_t frame,
                   std::uint8_t* registers) = nullptr;
    void* context = nullptr;
    void (*adjust_frames)(const frame_adjustment& adjustment, const frame_run& run) = nullptr;
    double value = 0;
};

}  // namespace tonvert
