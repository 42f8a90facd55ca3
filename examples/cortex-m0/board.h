/* What the example needs of the board: its 16 MHz timer, a timer interrupt for the frames, the bus
 * of its sound chip, and a way to print and to end the program. On the micro:bit under QEMU,
 * printing and ending go through semihosting, the debugger's channel, and the bus writes go into a
 * checksum; a player on a real board would drive its sound chip and a serial port instead. */
#ifndef BOARD_H
#define BOARD_H

#include <stddef.h>
#include <stdint.h>

/* Starts the nRF51's TIMER0, counting at 16 MHz from 0: a tick is one of the core's cycles. */
void board_start_timer(void);

/* The ticks counted since board_start_timer. */
uint32_t board_ticks(void);

/* Calls `on_frame` from the timer's interrupt every `period` ticks, the first time `period` ticks
 * from now: 320,000 ticks for a tune's 50 frames a second. */
void board_start_frame_timer(uint32_t period, void (*on_frame)(void));

/* Calls `on_frame` no more. */
void board_stop_frame_timer(void);

/* The bus write of the board's sound chip: puts `value` in register `number`, 0 to 13. On the
 * micro:bit under QEMU, which has no chip, it folds the write, the number then the value, into a
 * CRC-32 that board_bus_crc gives, with the count of writes in board_bus_writes. */
void board_write_register(unsigned number, uint8_t value);
uint32_t board_bus_crc(void);
uint32_t board_bus_writes(void);

/* CRC-32 as zip and PNG compute it, bit by bit: slow, but small. */
uint32_t board_crc32(uint32_t crc, const uint8_t* bytes, size_t count);

/* Prints `text` on the debugger's console. */
void board_print(const char* text);

/* Ends the program with `status`: 0 for success, 1 for any other value. */
_Noreturn void board_exit(int status);

#endif
