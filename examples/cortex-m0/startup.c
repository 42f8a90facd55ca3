/* The start of a Cortex-M0 program: the vector table, which the core reads from the start of flash
 * at reset, and the reset handler, which sets up RAM as C expects and runs main. */
#include <stdint.h>

#include "board.h"

/* Where the linker script puts the data, the zeroed data and the stack. */
extern uint32_t data_start[], data_end[], data_load[], bss_start[], bss_end[], stack_top[];

int main(void);

void reset_handler(void) {
    const uint32_t* from = data_load;
    for (uint32_t* to = data_start; to < data_end; ++to) {
        *to = *from++;
    }
    for (uint32_t* to = bss_start; to < bss_end; ++to) {
        *to = 0;
    }
    board_exit(main());
}

/* A fault or a non-maskable interrupt, which nothing here should cause: the program ends, and
 * fails. */
static void fault_handler(void) {
    board_print("fault\n");
    board_exit(1);
}

/* TIMER0's interrupt, which a program that plays has (player_board.c); the others never enable
 * it. */
void timer0_handler(void) __attribute__((weak, alias("fault_handler")));

/* The stack's top, where the core sets the stack pointer, then the handlers of the reset, the
 * non-maskable interrupt, a hard fault, the core's other exceptions (none of which is enabled)
 * and the nRF51's interrupts up to TIMER0's, the eighth, the only one enabled. */
__attribute__((section(".vectors"), used)) static const struct {
    uint32_t* stack_top;
    void (*handlers[24])(void);
} vectors = {stack_top,
             {reset_handler, fault_handler, fault_handler, fault_handler, fault_handler,
              fault_handler, fault_handler, fault_handler, fault_handler, fault_handler,
              fault_handler, fault_handler, fault_handler, fault_handler, fault_handler,
              fault_handler, fault_handler, fault_handler, fault_handler, fault_handler,
              fault_handler, fault_handler, fault_handler, timer0_handler}};
