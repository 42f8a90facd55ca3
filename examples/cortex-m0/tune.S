/* The tune, in flash: the bytes of the MYM file TUNE_FILE, as they are, between `tune` and
 * `tune_end`. A player keeps its tunes so, or reads them from an SD card through tonvert_mym_open. */
    .section .rodata.tune, "a"
    .global tune, tune_end
tune:
    .incbin TUNE_FILE
tune_end:
