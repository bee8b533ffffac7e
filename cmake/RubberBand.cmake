# The time-stretch and pitch-shift library, linked from Debian's package
# through pkg-config. Included by every area that stretches audio offline;
# the imported target is made once per configure.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BRIMVALE_RUBBERBAND REQUIRED IMPORTED_TARGET GLOBAL rubberband)

# brimvale_link_rubberband(<target>): the target compiles and links against it.
function(brimvale_link_rubberband target)
    target_link_libraries(${target} PUBLIC PkgConfig::BRIMVALE_RUBBERBAND)
endfunction()
