// The C interface's packer: the caller's tonvert_mym_packer holds the library's mym_packer, and
// the calls that the packer's contract leaves out are refused here.
#include <new>

#include "interface/tonvert.h"
#include "interface/tonvert.hpp"
#include "pack/pack_mym.h"

namespace tonvert {
namespace {

// The storage size is public in tonvert.h, so a mym_packer that outgrows it must fail here, at
// compile time, before placement new could run past the caller's union.
static_assert(sizeof(mym_packer) <= sizeof(tonvert_mym_packer));
static_assert(alignof(mym_packer) <= alignof(tonvert_mym_packer));

mym_packer& packer_of(tonvert_mym_packer* packer) {
    return *std::launder(reinterpret_cast<mym_packer*>(packer->state));
}

}  // namespace
}  // namespace tonvert

using tonvert::c_status_of;
using tonvert::packer_of;

extern "C" {

tonvert_status tonvert_mym_pack_open(tonvert_mym_packer* packer, size_t frame_count,
                                     tonvert_write_function write, void* context) {
    // The frame count heads the file in 2 bytes, so 65535 is the most it can say. Refusing before
    // the placement leaves a packer already in use as it was.
    if (packer == nullptr || write == nullptr || frame_count > tonvert::max_mym_frames) {
        return TONVERT_INVALID_ARGUMENT;
    }
    auto* state = new (packer->state) tonvert::mym_packer;
    return c_status_of(open_mym_packer(*state, frame_count, tonvert::byte_sink{context, write}));
}

tonvert_status tonvert_mym_pack_frame(tonvert_mym_packer* packer,
                                      const uint8_t registers[TONVERT_REGISTER_COUNT]) {
    if (packer == nullptr || registers == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    tonvert::mym_packer& state = packer_of(packer);
    // A stored failure is looked at before the count, so after a refused write each later call
    // repeats that status rather than an argument error.
    if (state.result != tonvert::status::ok) {
        return c_status_of(state.result);
    }
    // With a frame_count of 2, the third call finds frames_taken at 2 and is refused; with 0, the
    // first call is.
    if (state.finished || state.frames_taken == state.frame_count) {
        return TONVERT_INVALID_ARGUMENT;
    }
    return c_status_of(pack_mym_frame(state, registers));
}

tonvert_status tonvert_mym_pack_finish(tonvert_mym_packer* packer) {
    if (packer == nullptr) {
        return TONVERT_INVALID_ARGUMENT;
    }
    tonvert::mym_packer& state = packer_of(packer);
    if (state.result != tonvert::status::ok) {
        return c_status_of(state.result);
    }
    // Exactly frame_count frames must have been taken, since the header written at opening already
    // states that number.
    if (state.finished || state.frames_taken != state.frame_count) {
        return TONVERT_INVALID_ARGUMENT;
    }
    return c_status_of(finish_mym_packer(state));
}

}  // extern "C"
