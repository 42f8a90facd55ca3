/* A firmware that renders frames through the sound chip, with its floating point in software, and
 * prints the line that the build machine's chip_render_hashes gives for them: the frames of random
 * values in flash, a frame of 160 samples at a time, on an AY clocked at 1,000,000.5 Hz at
 * 8,000 Hz in mono, hashed with FNV-1a over the samples' bits. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "board.h"
#include "interface/tonvert.h"

extern const uint8_t tune[], tune_end[];

enum { frame_length = 160 };

static tonvert_chip chip;
static float samples[2 * frame_length];

int main(void) {
    const tonvert_chip_settings settings = {TONVERT_CHIP_AY, 1000000.5, 8000, TONVERT_STEREO_MONO};
    if (tonvert_chip_open(&chip, &settings) != TONVERT_OK) {
        board_exit(1);
    }
    uint64_t hash = 0xCBF29CE484222325u;
    for (const uint8_t* frame = tune; frame + 14 <= tune_end; frame += 14) {
        tonvert_chip_write(&chip, frame);
        tonvert_chip_render(&chip, samples, frame_length);
        for (size_t i = 0; i < 2 * frame_length; ++i) {
            uint32_t bits;
            memcpy(&bits, &samples[i], sizeof bits);
            for (int shift = 0; shift < 32; shift += 8) {
                hash = (hash ^ (bits >> shift & 0xFFu)) * 0x100000001B3u;
            }
        }
    }
    char line[] = "random_ay_mono_1000000.5_8000 0123456789abcdef";
    char* digit = line + sizeof line - 2;
    for (int i = 0; i < 16; ++i, hash >>= 4) {
        *digit-- = "0123456789abcdef"[hash & 0xFu];
    }
    board_print(line);
    board_print("\n");
    board_exit(0);
}
