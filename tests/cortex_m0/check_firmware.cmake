# Runs a firmware under qemu-system-arm's micro:bit and checks what it prints:
#   cmake -DQEMU=... -DFIRMWARE=NAME.elf -DEXPECTED=FILE [-DMAX_INSTRUCTIONS=N] [-DMAX_STACK=N]
#         [-DMAX_PACED_CALL=N] [-DPACED_AVERAGE_PERCENT=N] -P check_firmware.cmake
# It must end with status 0 and print every line of EXPECTED; with MAX_INSTRUCTIONS, its decoding
# takes at most that many instructions a frame on average, with MAX_PACED_CALL no paced call after
# the first takes more than that many, with PACED_AVERAGE_PERCENT paced decoding takes at most that
# many percent more a frame on average than unpaced, and with MAX_STACK at most that many bytes of
# stack. QEMU's -icount shift=0 counts a nanosecond an instruction, so each tick of the
# board's 16 MHz timer is 62.5 instructions (the timer calibration test checks it).
execute_process(
  COMMAND ${QEMU} -M microbit -display none -monitor none -serial none
          -semihosting-config enable=on,target=native -icount shift=0 -kernel ${FIRMWARE}
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status TIMEOUT 120)
message("${output}")
set(failures)
if(NOT status EQUAL 0)
  list(APPEND failures "the firmware ended with status ${status}")
endif()
file(STRINGS ${EXPECTED} expected_lines)
foreach(line IN LISTS expected_lines)
  string(FIND "${output}" "${line}\n" at)
  if(at EQUAL -1)
    list(APPEND failures "the build machine's tonvert gives \"${line}\"")
  endif()
endforeach()

if(output MATCHES "frames: ([1-9][0-9]*),.*decoding: ([0-9]+) ticks, at most ([0-9]+) in one call")
  math(EXPR average "(${CMAKE_MATCH_2} * 125 + ${CMAKE_MATCH_1}) / (2 * ${CMAKE_MATCH_1})")
  math(EXPR longest "${CMAKE_MATCH_3} * 125 / 2")
  message("instructions a frame: ${average} on average, ${longest} in the longest call")
  if(DEFINED MAX_INSTRUCTIONS AND average GREATER MAX_INSTRUCTIONS)
    list(APPEND failures "decoding takes ${average} instructions a frame, more than ${MAX_INSTRUCTIONS}")
  endif()
elseif(DEFINED MAX_INSTRUCTIONS)
  list(APPEND failures "the firmware printed no time")
endif()
if(output MATCHES "frames: ([1-9][0-9]*),.*paced: ([0-9]+) ticks, at most ([0-9]+) in one call after")
  math(EXPR paced_average "(${CMAKE_MATCH_2} * 125 + ${CMAKE_MATCH_1}) / (2 * ${CMAKE_MATCH_1})")
  math(EXPR paced_longest "${CMAKE_MATCH_3} * 125 / 2")
  message("paced, instructions a frame: ${paced_average} on average, ${paced_longest} in the longest call after the first")
  if(DEFINED MAX_PACED_CALL AND paced_longest GREATER MAX_PACED_CALL)
    list(APPEND failures "a paced call takes ${paced_longest} instructions, more than ${MAX_PACED_CALL}")
  endif()
  if(DEFINED PACED_AVERAGE_PERCENT AND DEFINED average)
    math(EXPR paced_most "${average} * (100 + ${PACED_AVERAGE_PERCENT}) / 100")
    if(paced_average GREATER paced_most)
      list(APPEND failures "paced decoding takes ${paced_average} instructions a frame, more than ${PACED_AVERAGE_PERCENT}% above the unpaced ${average}")
    endif()
  endif()
elseif(DEFINED MAX_PACED_CALL)
  list(APPEND failures "the firmware printed no paced time")
endif()
if(DEFINED MAX_STACK)
  if(output MATCHES "stack: ([0-9]+) bytes decoding")
    message("stack for decoding: ${CMAKE_MATCH_1} bytes")
    if(CMAKE_MATCH_1 GREATER MAX_STACK)
      list(APPEND failures "decoding takes ${CMAKE_MATCH_1} bytes of stack, more than ${MAX_STACK}")
    endif()
  else()
    list(APPEND failures "the firmware printed no stack")
  endif()
endif()

if(failures)
  list(JOIN failures "; " failures)
  message(FATAL_ERROR "${FIRMWARE}: ${failures}")
endif()
