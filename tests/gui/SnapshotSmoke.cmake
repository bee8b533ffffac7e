# Runs brimvale-snapshot on a patch and checks that a PNG of the asked size,
# showing something, came out.
#   -DSNAPSHOT=<tool> -DPATCH=<patch file|init> -DOUT=<folder>
#   [-DWIDTH=<pixels> -DHEIGHT=<pixels>] (1200 x 700) [-DHOSTED=<type id>]
#   [-DHOSTED_PARAMS=<id>=<value>[,<id>=<value>...]] (set on the hosted card)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
if(NOT PATCH STREQUAL "init" AND NOT EXISTS "${PATCH}")
    message(FATAL_ERROR "the patch ${PATCH} is missing")
endif()
if(NOT DEFINED WIDTH)
    set(WIDTH 1200)
endif()
if(NOT DEFINED HEIGHT)
    set(HEIGHT 700)
endif()
set(extra "")
if(DEFINED HOSTED)
    set(extra --hosted "${HOSTED}")
endif()
if(DEFINED HOSTED_PARAMS)
    string(REPLACE "," ";" assignments "${HOSTED_PARAMS}")
    foreach(assignment ${assignments})
        list(APPEND extra --hosted-param "${assignment}")
    endforeach()
endif()

execute_process(
    COMMAND "${SNAPSHOT}" "${PATCH}" ${WIDTH} ${HEIGHT} "${OUT}/snapshot.png" --app-data "${OUT}/app-data" ${extra}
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
# IHDR: the width and the height as big-endian 32-bit numbers.
set(expected "")
foreach(value ${WIDTH} ${HEIGHT})
    math(EXPR hex "${value}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    string(TOLOWER "${hex}" hex)
    string(LENGTH "${hex}" digits)
    math(EXPR padding "8 - ${digits}")
    string(REPEAT "0" ${padding} zeros)
    string(APPEND expected "${zeros}${hex}")
endforeach()
if(NOT size STREQUAL expected)
    message(FATAL_ERROR "the PNG is not ${WIDTH} x ${HEIGHT}: ${size}")
endif()
# A window of one flat colour compresses to a few kilobytes; the demo patch's
# cards, cables, toolbar and keyboard (or a hosted editor) take far more.
file(SIZE "${OUT}/snapshot.png" bytes)
if(bytes LESS 20000)
    message(FATAL_ERROR "the PNG is ${bytes} bytes: the window looks empty or flat")
endif()
