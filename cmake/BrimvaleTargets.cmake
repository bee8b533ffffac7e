# Helpers shared by every area's CMakeLists.

# brimvale_area(<target> <sources...>): one static library per area.
function(brimvale_area target)
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_features(${target} PUBLIC cxx_std_17)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    target_link_libraries(${target} PUBLIC brimvale_juce)
endfunction()

# Libraries whose units only register module types are referenced by nothing,
# so the linker would drop them from a static link: keep every member.
function(brimvale_link_registering target)
    foreach(lib IN LISTS ARGN)
        target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    endforeach()
endfunction()
