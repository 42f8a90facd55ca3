/* A firmware that only decodes, as a player does that writes the frames to its chip itself: it
 * opens the tune in flash, takes its frame count and every frame, and ends with status 0 when it
 * was given as many frames as the count says. It links with -nostdlib, the C library (for memcpy,
 * memset and memmove alone) and no libgcc, and keeps every section it links, so that its link map
 * shows all that decoding takes. */
#include <stddef.h>
#include <stdint.h>

#include "interface/tonvert.h"

extern const uint8_t tune[], tune_end[];

static tonvert_mym_decoder decoder;

int main(void) {
    uint8_t registers[TONVERT_REGISTER_COUNT];
    size_t frames = 0;
    if (tonvert_mym_open_memory(&decoder, tune, (size_t)(tune_end - tune)) != TONVERT_OK) {
        return 1;
    }
    while (tonvert_mym_next_frame(&decoder, registers) == TONVERT_OK) {
        ++frames;
    }
    return frames == tonvert_mym_frame_count(&decoder) ? 0 : 1;
}
