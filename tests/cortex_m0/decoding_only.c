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

#ifdef PACED
/* Built with PACED, the firmware paces the decoder with a second block. */
static uint32_t paced_block[TONVERT_MYM_PACE_BUFFER_SIZE / 4];
#endif

int main(void) {
    uint8_t registers[TONVERT_REGISTER_COUNT];
    size_t frames = 0;
    if (tonvert_mym_open_memory(&decoder, tune, (size_t)(tune_end - tune)) != TONVERT_OK) {
        return 1;
    }
#ifdef PACED
    if (tonvert_mym_pace(&decoder, paced_block, sizeof paced_block) != TONVERT_OK) {
        return 1;
    }
#endif
    while (tonvert_mym_next_frame(&decoder, registers) == TONVERT_OK) {
        ++frames;
    }
    return frames == tonvert_mym_frame_count(&decoder) ? 0 : 1;
}
