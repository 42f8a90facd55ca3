/* A player's side of tonvert on a Cortex-M0 board with no operating system. The tune lies in flash
 * (tune.S), the decoder's 2 KiB in RAM, and every 20 ms, 50 times a second, the loop's body takes
 * the next frame's 14 register values and writes them to the sound chip.
 *
 * Here, on the micro:bit under QEMU, there is no chip and no waiting: the loop runs through the
 * tune at once, each frame going into a CRC-32, first as the decoder decodes a block at a time,
 * then paced, with a second block of 1792 bytes, as a player on a timer would take it; then
 * tonvert_convert makes the tune's PSG file, which goes into another CRC-32. The program prints
 * them, with what decoding took: the board's timer ticks (a tick is a cycle of the 16 MHz core;
 * QEMU's -icount shift=0 makes it 62.5 instructions) and the stack. It ends with status 0 when
 * every call returned what it should and the paced frames are the others. */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <tonvert/tonvert.h>

#include "board.h"

/* The tune's bytes, placed in flash by tune.S. */
extern const uint8_t tune[], tune_end[];

/* The PSG file is made for a chip whose clock is RESCALE_RATIO times the tune's; 1 leaves the
 * periods as they are. */
#ifndef RESCALE_RATIO
#define RESCALE_RATIO 1.0
#endif

/* The decoder's whole state, in .bss rather than on the stack. */
static tonvert_mym_decoder decoder;

/* The frames come every FRAME_PERIOD ticks of the 16 MHz timer: 320,000 for 50 frames a second.
 * The tests under QEMU build with a shorter period, so that a tune plays in a moment. */
#ifndef FRAME_PERIOD
#define FRAME_PERIOD 320000
#endif

/* What the frames taken so far add up to, as the build machine's tests add them up. */
static uint32_t frames_crc;

static void add_frame(const uint8_t registers[TONVERT_REGISTER_COUNT]) {
    frames_crc = board_crc32(frames_crc, registers, TONVERT_REGISTER_COUNT);
}

/* Writes a frame to the chip through the board's bus: R0 to R12, then R13, the envelope shape,
 * only when it is not 0xFF, since writing it restarts the envelope. */
static void write_frame(const uint8_t registers[TONVERT_REGISTER_COUNT]) {
    for (unsigned r = 0; r < 13; ++r) {
        board_write_register(r, registers[r]);
    }
    if (registers[13] != 0xFF) {
        board_write_register(13, registers[13]);
    }
}

/* The player's state, which the timer's interrupt changes: whether the tune is over, and how. */
static volatile bool tune_over;
static volatile tonvert_status player_end;

/* The frame timer's interrupt: the next frame, written to the chip, or at the tune's end the timer
 * stopped. */
static void play_next_frame(void) {
    uint8_t registers[TONVERT_REGISTER_COUNT];
    tonvert_status status = tonvert_mym_next_frame(&decoder, registers);
    if (status == TONVERT_OK) {
        write_frame(registers);
        return;
    }
    board_stop_frame_timer();
    player_end = status;
    tune_over = true;
}

/* Sleeps until the tune is over, waking at each interrupt. Interrupts are held off while the flag
 * is looked at, so that none comes between the look and the sleep, which wakes for it all the
 * same. */
static void wait_for_the_end(void) {
    for (;;) {
        __asm__ volatile("cpsid i" ::: "memory");
        if (tune_over) {
            __asm__ volatile("cpsie i" ::: "memory");
            return;
        }
        __asm__ volatile("wfi\n\tcpsie i" ::: "memory");
    }
}

/* The stack: painted with a pattern before a call, and searched afterwards for the deepest word
 * that the call changed. */
extern uint32_t stack_bottom[];
#define STACK_PAINT 0x5EEDC0DEu

__attribute__((always_inline)) static inline uintptr_t stack_pointer(void) {
    uintptr_t sp;
    __asm__ volatile("mov %0, sp" : "=r"(sp));
    return sp;
}

/* Paints the free stack, below this function's own frame. */
static void paint_stack(void) {
    uintptr_t sp = stack_pointer();
    for (volatile uint32_t* word = stack_bottom; (uintptr_t)word < sp; ++word) {
        *word = STACK_PAINT;
    }
}

/* How many bytes of stack were used below `top` since it was painted. */
static size_t stack_used(uintptr_t top) {
    const volatile uint32_t* word = stack_bottom;
    while (*word == STACK_PAINT) {
        ++word;
    }
    return top - (uintptr_t)word;
}

/* tonvert_convert's source: the tune in flash, from `*context` on. */
static ptrdiff_t read_tune(void* context, uint8_t* buffer, size_t capacity) {
    const uint8_t** next = context;
    size_t count = (size_t)(tune_end - *next) < capacity ? (size_t)(tune_end - *next) : capacity;
    for (size_t i = 0; i < count; ++i) {
        buffer[i] = (*next)[i];
    }
    *next += count;
    return (ptrdiff_t)count;
}

/* tonvert_convert's destination: a CRC-32 of the PSG file's bytes, and their count. */
struct psg_sum {
    uint32_t crc;
    uint32_t size;
};

static bool add_psg_bytes(void* context, const uint8_t* bytes, size_t count) {
    struct psg_sum* sum = context;
    sum->crc = board_crc32(sum->crc, bytes, count);
    sum->size += count;
    return true;
}

/* The text of a line to print, put together a piece at a time. */
static char line[100];
static size_t line_length;

static void put_text(const char* text) {
    while (*text != '\0' && line_length < sizeof line - 2) {
        line[line_length++] = *text++;
    }
}

static void put_number(uint32_t number) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = (char)('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0 && line_length < sizeof line - 2) {
        line[line_length++] = digits[--count];
    }
}

static void put_crc(uint32_t crc) {
    char digits[] = "0x00000000";
    for (int digit = 9; digit >= 2; --digit, crc >>= 4) {
        digits[digit] = "0123456789abcdef"[crc & 0xF];
    }
    put_text(digits);
}

static void print_line(void) {
    line[line_length++] = '\n';
    line[line_length] = '\0';
    board_print(line);
    line_length = 0;
}

/* What a pass over the tune took: the frames, the CRC-32 of their registers, and the board's
 * timer ticks in tonvert_mym_next_frame, all told, in the first call and in the longest after it.
 */
struct pass {
    uint32_t frames, crc, ticks, first, longest;
    bool cut_short;
    tonvert_status end;
};

/* Takes every frame of the decoder, as a player's timer would, one a call. */
__attribute__((always_inline)) static inline struct pass play(void) {
    struct pass pass = {0, 0, 0, 0, 0, false, TONVERT_OK};
    frames_crc = 0;
    for (;;) {
        uint8_t registers[TONVERT_REGISTER_COUNT];
        uint32_t start = board_ticks();
        pass.end = tonvert_mym_next_frame(&decoder, registers);
        uint32_t took = board_ticks() - start;
        if (pass.end != TONVERT_OK) {
            break;
        }
        add_frame(registers);
        pass.ticks += took;
        if (pass.frames == 0) {
            pass.first = took;
        } else if (took > pass.longest) {
            pass.longest = took;
        }
        ++pass.frames;
    }
    pass.crc = frames_crc;
    pass.cut_short = tonvert_mym_truncated(&decoder);
    return pass;
}

/* The second block of the paced decoder. */
static uint32_t paced_block[TONVERT_MYM_PACE_BUFFER_SIZE / 4];

int main(void) {
    bool checks_pass = true;
    board_start_timer();

    tonvert_status status = tonvert_mym_open_memory(&decoder, tune, (size_t)(tune_end - tune));
    size_t frame_count = tonvert_mym_frame_count(&decoder);
    checks_pass = checks_pass && status == TONVERT_OK;

    /* The tune decoded a block at a time, then paced. */
    uintptr_t stack_top = stack_pointer();
    paint_stack();
    struct pass unpaced = play();
    size_t decoding_stack = stack_used(stack_top);
    checks_pass = checks_pass && unpaced.end == TONVERT_END && unpaced.frames == frame_count;

    status = tonvert_mym_open_memory(&decoder, tune, (size_t)(tune_end - tune));
    checks_pass = checks_pass && status == TONVERT_OK &&
                  tonvert_mym_pace(&decoder, paced_block, sizeof paced_block) == TONVERT_OK;
    paint_stack();
    struct pass paced = play();
    size_t paced_stack = stack_used(stack_top);
    checks_pass = checks_pass && paced.end == TONVERT_END && paced.frames == unpaced.frames &&
                  paced.crc == unpaced.crc && paced.cut_short == unpaced.cut_short;
    /* The player: the decoder opened and paced, frame 0 taken before the timer starts, whose
     * interrupt takes each of the others. */
    status = tonvert_mym_open_memory(&decoder, tune, (size_t)(tune_end - tune));
    checks_pass = checks_pass && status == TONVERT_OK &&
                  tonvert_mym_pace(&decoder, paced_block, sizeof paced_block) == TONVERT_OK;
    uint8_t first[TONVERT_REGISTER_COUNT];
    if (tonvert_mym_next_frame(&decoder, first) == TONVERT_OK) {
        write_frame(first);
        board_start_frame_timer(FRAME_PERIOD, play_next_frame);
        wait_for_the_end();
    }
    checks_pass = checks_pass && player_end == TONVERT_END;

    uint32_t frames = unpaced.frames, ticks = unpaced.ticks;
    uint32_t longest = unpaced.first > unpaced.longest ? unpaced.first : unpaced.longest;
    frames_crc = unpaced.crc;

    const uint8_t* next = tune;
    struct psg_sum psg = {0, 0};
    stack_top = stack_pointer();
    paint_stack();
    status = tonvert_convert(read_tune, &next, add_psg_bytes, &psg, RESCALE_RATIO);
    size_t converting_stack = stack_used(stack_top);
    checks_pass = checks_pass && status == TONVERT_OK;

    put_text("frames: ");
    put_number(frames);
    put_text(", crc-32 ");
    put_crc(frames_crc);
    put_text(unpaced.cut_short ? ", cut short" : ", whole");
    print_line();
    put_text("bus: ");
    put_number(board_bus_writes());
    put_text(" writes, crc-32 ");
    put_crc(board_bus_crc());
    print_line();
    put_text("psg: ");
    put_number(psg.size);
    put_text(" bytes, crc-32 ");
    put_crc(psg.crc);
    print_line();
    put_text("decoding: ");
    put_number(ticks);
    put_text(" ticks, at most ");
    put_number(longest);
    put_text(" in one call");
    print_line();
    put_text("paced: ");
    put_number(paced.ticks);
    put_text(" ticks, at most ");
    put_number(paced.longest);
    put_text(" in one call after the first");
    print_line();
    put_text("stack: ");
    put_number(decoding_stack > paced_stack ? decoding_stack : paced_stack);
    put_text(" bytes decoding, ");
    put_number(converting_stack);
    put_text(" converting");
    print_line();
    put_text(checks_pass ? "checks passed" : "checks failed");
    print_line();
    return checks_pass ? 0 : 1;
}
