/* How many instructions one of the timer's ticks is under QEMU's -icount shift=0, which the
 * firmware's budgets of instructions take from it: a loop of 100,000 passes of two instructions,
 * 200,000 in all, timed by the 16 MHz timer. QEMU counts a nanosecond an instruction, and the timer
 * a tick every 62.5 nanoseconds, so the loop takes 3,200 ticks and a few for the timing itself. */
#include <stdint.h>

#include "board.h"

int main(void) {
    char text[] = "ticks: 00000\n";
    board_start_timer();
    uint32_t passes = 100000;
    uint32_t start = board_ticks();
    __asm__ volatile(".syntax unified\n1: subs %0, %0, #1\n bne 1b" : "+l"(passes));
    uint32_t ticks = board_ticks() - start;
    for (int digit = 11; digit >= 7; --digit, ticks /= 10) {
        text[digit] = (char)('0' + ticks % 10);
    }
    board_print(text);
    return 0;
}
