/* The memory map of the micro:bit's nRF51822: 256 KiB of flash from address 0, where the core finds
 * its vector table at reset, and 16 KiB of RAM. The code and the constants, the tune among them,
 * stay in flash; RAM holds the initialised data (copied from flash at reset), the zeroed data and,
 * at its top, the stack, which grows down towards them. */
MEMORY
{
    flash (rx) : ORIGIN = 0x00000000, LENGTH = 256K
    ram (rwx) : ORIGIN = 0x20000000, LENGTH = 16K
}

ENTRY(reset_handler)

/* tonvert_convert takes under 4 KiB of stack, decoding alone a few hundred bytes. */
stack_size = 4K;

SECTIONS
{
    .text :
    {
        KEEP(*(.vectors))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > flash

    .data :
    {
        data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        data_end = .;
    } > ram AT > flash
    data_load = LOADADDR(.data);

    .bss (NOLOAD) :
    {
        bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        bss_end = .;
    } > ram

    stack_top = ORIGIN(ram) + LENGTH(ram);
    stack_bottom = stack_top - stack_size;
    ASSERT(bss_end <= stack_bottom, "the data leave no room for the stack")
}
