# Runs brimvale-snapshot on a patch and checks that a PNG of the asked size,
# showing something, came out.
#   -DSNAPSHOT=<tool> -DPATCH=<patch file> -DOUT=<folder>
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
if(NOT EXISTS "${PATCH}")
    message(FATAL_ERROR "the patch ${PATCH} is missing")
endif()

execute_process(
    COMMAND "${SNAPSHOT}" "${PATCH}" 1200 700 "${OUT}/snapshot.png" --app-data "${OUT}/app-data"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 120)
message(STATUS "${output}${errors}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "brimvale-snapshot failed (${result})")
endif()

file(READ "${OUT}/snapshot.png" header LIMIT 24 HEX)
string(SUBSTRING "${header}" 0 16 signature)
string(SUBSTRING "${header}" 32 16 size)
if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "not a PNG file: ${signature}")
endif()
# IHDR: width 1200 (0x4b0) and height 700 (0x2bc), big-endian.
if(NOT size STREQUAL "000004b0000002bc")
    message(FATAL_ERROR "the PNG is not 1200 x 700: ${size}")
endif()
# A window of one flat colour compresses to a few kilobytes; the demo patch's
# cards, cables, toolbar and keyboard take far more.
file(SIZE "${OUT}/snapshot.png" bytes)
if(bytes LESS 20000)
    message(FATAL_ERROR "the PNG is ${bytes} bytes: the window looks empty or flat")
endif()
