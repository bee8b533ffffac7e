# Runs brimvale-snapshot on Lumaro's full-size view at the design size and
# letterboxed twice as wide, and checks that each PNG has the asked size and
# shows more than one flat colour.
#   -DSNAPSHOT=<tool> -DOUT=<folder>
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
foreach(size "1400;820;0000057800000334" "2800;820;00000af000000334")
    list(GET size 0 width)
    list(GET size 1 height)
    list(GET size 2 expected)
    set(png "${OUT}/lumaro-${width}x${height}.png")
    execute_process(
        COMMAND "${SNAPSHOT}" init ${width} ${height} "${png}" --hosted plugin.lumaro --app-data "${OUT}/app-data"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors
        TIMEOUT 120)
    message(STATUS "${output}${errors}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "brimvale-snapshot failed (${result})")
    endif()
    file(READ "${png}" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 16 ihdr)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "not a PNG file: ${signature}")
    endif()
    if(NOT ihdr STREQUAL expected)
        message(FATAL_ERROR "the PNG is not ${width} x ${height}: ${ihdr}")
    endif()
    # One flat colour compresses to a few kilobytes; the editor's header,
    # panels and keyboard take far more.
    file(SIZE "${png}" bytes)
    if(bytes LESS 15000)
        message(FATAL_ERROR "the PNG is ${bytes} bytes: the editor looks empty or flat")
    endif()
endforeach()
