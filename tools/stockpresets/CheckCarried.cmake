# Runs brimvale-stock-presets again, in a settings folder of its own and
# without a display, as the build runs it (a lent editor that fits itself to
# the screen makes its card another size, and cards are placed by size), and
# fails unless it writes exactly the source the program was built from.
#   -DTOOL=<brimvale-stock-presets> -DCARRIED=<StockPresetData.cpp> -DSCRATCH=<folder>
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY HOME=${SCRATCH} XDG_CONFIG_HOME=${SCRATCH}/config
        ${TOOL} --source ${SCRATCH}/StockPresetData.cpp
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "brimvale-stock-presets failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/StockPresetData.cpp ${CARRIED} RESULT_VARIABLE differ)
file(REMOVE_RECURSE ${SCRATCH})
if(NOT differ EQUAL 0)
    message(FATAL_ERROR "a new run of brimvale-stock-presets writes other archives than the program carries")
endif()
