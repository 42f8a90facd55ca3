/* The micro:bit's side of board.h: TIMER0 for the time, semihosting to print and to end. */
#include "board.h"

/* The nRF51's TIMER0 and the few of its registers used here, as words from its base address. */
#define TIMER0 ((volatile uint32_t*)0x40008000)
enum {
    TASKS_START = 0x000 / 4,
    TASKS_CLEAR = 0x00C / 4,
    TASKS_CAPTURE0 = 0x040 / 4,
    BITMODE = 0x508 / 4,
    PRESCALER = 0x510 / 4,
    CC0 = 0x540 / 4,
};

void board_start_timer(void) {
    TIMER0[BITMODE] = 3;   /* 32 bits */
    TIMER0[PRESCALER] = 0; /* the full 16 MHz */
    TIMER0[TASKS_CLEAR] = 1;
    TIMER0[TASKS_START] = 1;
}

uint32_t board_ticks(void) {
    TIMER0[TASKS_CAPTURE0] = 1;
    return TIMER0[CC0];
}

/* A semihosting call: the operation in r0, its argument in r1, and a breakpoint that the debugger,
 * here QEMU, takes for the call. */
static int semihosting_call(int operation, const void* argument) {
    register int r0 __asm__("r0") = operation;
    register const void* r1 __asm__("r1") = argument;
    __asm__ volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

enum {
    SYS_WRITE0 = 0x04,
    SYS_EXIT = 0x18,
    /* The reasons SYS_EXIT gives: QEMU ends with status 0 for the first, 1 for any other. */
    ADP_STOPPED_APPLICATION_EXIT = 0x20026,
    ADP_STOPPED_RUN_TIME_ERROR = 0x20023,
};

void board_print(const char* text) {
    semihosting_call(SYS_WRITE0, text);
}

void board_exit(int status) {
    uintptr_t reason = status == 0 ? ADP_STOPPED_APPLICATION_EXIT : ADP_STOPPED_RUN_TIME_ERROR;
    semihosting_call(SYS_EXIT, (const void*)reason);
    for (;;) {
    }
}
