/* The board's side of a player: the frame timer's interrupt and the sound chip's bus, kept apart
 * from board.c so that programs that do not play keep no RAM for them. */
#include <stddef.h>
#include <stdint.h>

#include "board.h"

/* The nRF51's TIMER0, which board.c starts, and the registers of its compare channel 1. */
#define TIMER0 ((volatile uint32_t*)0x40008000)
enum {
    EVENTS_COMPARE1 = 0x144 / 4,
    INTENSET = 0x304 / 4,
    INTENCLR = 0x308 / 4,
    CC1 = 0x544 / 4,
    INTEN_COMPARE1 = 1u << 17,
};

/* The core's interrupt controller, and TIMER0's interrupt in it. */
#define NVIC_ISER ((volatile uint32_t*)0xE000E100)
#define NVIC_ICER ((volatile uint32_t*)0xE000E180)
enum { TIMER0_IRQ = 8 };

/* The frame timer: compare register 1 of the running TIMER0, moved on by a period at each match. */
static uint32_t frame_period;
static void (*frame_callback)(void);

void board_start_frame_timer(uint32_t period, void (*on_frame)(void)) {
    frame_period = period;
    frame_callback = on_frame;
    TIMER0[EVENTS_COMPARE1] = 0;
    TIMER0[CC1] = board_ticks() + period;
    TIMER0[INTENSET] = INTEN_COMPARE1;
    NVIC_ISER[0] = 1u << TIMER0_IRQ;
}

void board_stop_frame_timer(void) {
    NVIC_ICER[0] = 1u << TIMER0_IRQ;
    TIMER0[INTENCLR] = INTEN_COMPARE1;
}

/* A period on from the last match, or from now if the interrupt came so late that that has passed
 * already, which would leave the timer to wrap round before it matched again. */
void timer0_handler(void) {
    TIMER0[EVENTS_COMPARE1] = 0;
    uint32_t next = TIMER0[CC1] + frame_period;
    uint32_t now = board_ticks();
    TIMER0[CC1] = (int32_t)(next - now) > 0 ? next : now + frame_period;
    frame_callback();
}

uint32_t board_crc32(uint32_t crc, const uint8_t* bytes, size_t count) {
    crc = ~crc;
    while (count-- > 0) {
        crc ^= *bytes++;
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc >> 1 ^ (0xEDB88320u & -(crc & 1u));
        }
    }
    return ~crc;
}

/* The writes to the missing chip, as a checksum. */
static uint32_t bus_crc, bus_writes;

void board_write_register(unsigned number, uint8_t value) {
    const uint8_t write[2] = {(uint8_t)number, value};
    bus_crc = board_crc32(bus_crc, write, sizeof write);
    ++bus_writes;
}

uint32_t board_bus_crc(void) {
    return bus_crc;
}

uint32_t board_bus_writes(void) {
    return bus_writes;
}

