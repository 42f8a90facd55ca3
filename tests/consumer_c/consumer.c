/* Decodes a three-frame MYM tune held in memory frame by frame and checks its frames, tells it from
 * the same tune cut short, then converts it to a PSG file for a chip at twice the clock in memory
 * and checks the periods doubled. */
#include <stdio.h>
#include <string.h>
#include <tonvert/tonvert.h>

/* The frame count, 3, low byte first, then the bit stream. R0: new value 0x10, new value 0x20,
 * copy of the frame before to the end of the block. R1 to R6 unchanged. R7: new value 0x3E (tone
 * on channel A only), copy. R8: new value 15, copy. R9 to R13 unchanged. */
static const uint8_t tune[] = {0x03, 0x00, 0xE2, 0x19, 0x05, 0xFF, 0xE8, 0x1C,
                               0xFA, 0xFF, 0xFB, 0xBE, 0xFF, 0xF8, 0x00};

/* The registers of each frame; an unchanged register holds 0 from the start. */
static const uint8_t frames[3][TONVERT_REGISTER_COUNT] = {
    {0x10, 0, 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0},
    {0x20, 0, 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0},
    {0x20, 0, 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0},
};

/* The source: the tune's bytes from `*context` on, a few at a time, as a file might give them. */
static ptrdiff_t read_tune(void* context, uint8_t* buffer, size_t capacity) {
    size_t* at = context;
    size_t count = sizeof tune - *at < capacity ? sizeof tune - *at : capacity;
    count = count < 4 ? count : 4;
    memcpy(buffer, tune + *at, count);
    *at += count;
    return (ptrdiff_t)count;
}

/* The sink: a PSG file of up to 256 bytes. */
struct psg_file {
    uint8_t bytes[256];
    size_t size;
};

static bool append(void* context, const uint8_t* bytes, size_t count) {
    struct psg_file* file = context;
    if (count > sizeof file->bytes - file->size) {
        return false;
    }
    memcpy(file->bytes + file->size, bytes, count);
    file->size += count;
    return true;
}

int main(void) {
    tonvert_mym_decoder decoder;
    uint8_t registers[TONVERT_REGISTER_COUNT];
    size_t f = 0;
    tonvert_status status = tonvert_mym_open_memory(&decoder, tune, sizeof tune);
    if (status != TONVERT_OK || tonvert_mym_frame_count(&decoder) != 3) {
        printf("consumer: the tune does not open with 3 frames: %s\n",
               tonvert_status_string(status));
        return 1;
    }
    while ((status = tonvert_mym_next_frame(&decoder, registers)) == TONVERT_OK) {
        if (f >= 3 || memcmp(registers, frames[f], sizeof registers) != 0) {
            printf("consumer: frame %zu is not as encoded\n", f);
            return 1;
        }
        ++f;
    }
    if (status != TONVERT_END || f != 3) {
        printf("consumer: the tune ends after %zu frames: %s\n", f, tonvert_status_string(status));
        return 1;
    }
    /* The whole tune used no bit beyond its end; without its last byte it does, and still decodes,
     * the missing bits read as 1. */
    bool whole = !tonvert_mym_truncated(&decoder);
    tonvert_mym_open_memory(&decoder, tune, sizeof tune - 1);
    while ((status = tonvert_mym_next_frame(&decoder, registers)) == TONVERT_OK) {
    }
    if (!whole || status != TONVERT_END || !tonvert_mym_truncated(&decoder)) {
        puts("consumer: a tune cut short is not told from the whole one");
        return 1;
    }

    /* Every period times freq_to / freq_from. A 16-byte header, then per frame the marker 0xFF and
     * 14 pairs, R0's first, and one more 0xFF at the end. */
    size_t at = 0;
    struct psg_file psg = {{0}, 0};
    status = tonvert_convert(read_tune, &at, append, &psg, 2.0);
    bool doubled = status == TONVERT_OK && psg.size == 16 + 3 * 29 + 1;
    for (f = 0; doubled && f < 3; ++f) {
        const uint8_t* record = &psg.bytes[16 + 29 * f];
        doubled = record[0] == 0xFF && record[1] == 0 && record[2] == 2 * frames[f][0];
    }
    if (!doubled) {
        printf("consumer: the PSG file does not hold the tune at twice the clock: %s\n",
               tonvert_status_string(status));
        return 1;
    }
    printf("consumer: decoded 3 frames and converted them to twice the clock with %s\n",
           tonvert_version_string());
    return 0;
}
