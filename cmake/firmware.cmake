# The functions that build firmware for the Cortex-M0 board (the micro:bit's, under QEMU) out of
# the board's code in examples/cortex-m0: its start-up code, timer and console, memory map
# (nrf51.ld), the way a tune goes into flash (tune.S) and the example player (main.c). Firmware
# links with libtonvert.a and, of the C library and libgcc, only what the library asks for: memcpy,
# memset and memmove, and the floating point in software that the clocks' ratio takes.
set(tonvert_board_dir ${PROJECT_SOURCE_DIR}/examples/cortex-m0)
set(tonvert_board_warnings -Wall -Wextra -Wpedantic -Werror)

add_library(tonvert_board OBJECT ${tonvert_board_dir}/startup.c ${tonvert_board_dir}/board.c)
set_target_properties(tonvert_board PROPERTIES C_STANDARD 11 C_EXTENSIONS OFF)
target_compile_options(tonvert_board PRIVATE ${tonvert_board_warnings})

# tonvert_board_program(NAME SOURCE...): a program for the board, NAME.elf, of SOURCE... and the
# board's start-up code, timer and console, with its link map, NAME.map. It is linked with
# -nostdlib and no garbage collection of sections, and with the libraries that its caller adds.
function(tonvert_board_program name)
  add_executable(${name} ${ARGN} $<TARGET_OBJECTS:tonvert_board>)
  target_include_directories(${name} PRIVATE ${tonvert_board_dir})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:C>:${tonvert_board_warnings}>)
  target_link_options(${name} PRIVATE -nostdlib -T ${tonvert_board_dir}/nrf51.ld
                      -Wl,-Map=$<TARGET_FILE_DIR:${name}>/${name}.map)
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINKER_LANGUAGE C C_STANDARD 11
                        C_EXTENSIONS OFF LINK_DEPENDS ${tonvert_board_dir}/nrf51.ld)
endfunction()

# tonvert_tune(NAME TUNE): puts the MYM file TUNE in the flash of the program NAME, as tune.S does.
function(tonvert_tune name tune_file)
  set(tune_source ${tonvert_board_dir}/tune.S)
  target_sources(${name} PRIVATE ${tune_source})
  target_compile_definitions(${name} PRIVATE TUNE_FILE="${tune_file}")
  # The assembler reads the tune, which the compiler's list of dependencies leaves out.
  set_property(SOURCE ${tune_source} APPEND PROPERTY OBJECT_DEPENDS ${tune_file})
endfunction()

# tonvert_firmware(NAME TUNE RESCALE_RATIO): the example over the MYM file TUNE, its PSG file made
# for RESCALE_RATIO.
function(tonvert_firmware name tune_file rescale_ratio)
  tonvert_board_program(${name} ${tonvert_board_dir}/main.c)
  tonvert_tune(${name} ${tune_file})
  target_compile_definitions(${name} PRIVATE RESCALE_RATIO=${rescale_ratio})
  target_link_libraries(${name} PRIVATE tonvert_static tonvert_example_headers c gcc)
endfunction()
