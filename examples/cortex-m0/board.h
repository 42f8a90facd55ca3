/* What the example needs of the board: its 16 MHz timer, and a way to print and to end the program.
 * On the micro:bit under QEMU, printing and ending go through semihosting, the debugger's channel;
 * a player on a real board would drive its sound chip and a serial port instead. */
#ifndef BOARD_H
#define BOARD_H

#include <stdint.h>

/* Starts the nRF51's TIMER0, counting at 16 MHz from 0: a tick is one of the core's cycles. */
void board_start_timer(void);

/* The ticks counted since board_start_timer. */
uint32_t board_ticks(void);

/* Prints `text` on the debugger's console. */
void board_print(const char* text);

/* Ends the program with `status`: 0 for success, 1 for any other value. */
_Noreturn void board_exit(int status);

#endif
