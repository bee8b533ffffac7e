# Precompiled headers: the standard headers and JUCE's module headers
# (precompiled/SharedHeaders.h, plus GoogleTest for the test programs) are
# parsed once per build folder instead of once per unit, which is most of what
# a unit of this tree costs to compile.
#
# Nothing has to opt in. When the whole tree is configured, every library and
# program that uses JUCE through brimvale_juce gets the headers: it reuses one
# of three shared artifacts (libraries, programs, test programs: position-
# independent code differs between libraries and programs, and the compiler
# refuses an artifact made with other code-generation settings) when its
# settings agree with that artifact's, and makes its own when they do not
# (say a library compiled with its own floating-point flags), which later
# targets with the same settings then share. Warning flags
# never matter; definitions matter only when they could change what JUCE's or
# the standard library's headers declare. A target that sets its own
# precompiled headers, or DISABLE_PRECOMPILE_HEADERS, is left as it is; a
# source file with its own code-generation flags is compiled without them.
#
# -DBRIMVALE_PRECOMPILE_HEADERS=OFF builds without: a unit that compiles only
# because an earlier header reached it through the shared set shows up there.

option(BRIMVALE_PRECOMPILE_HEADERS "Parse the standard and JUCE headers once per build folder" ON)

set(BRIMVALE_PCH_SHARED ${CMAKE_CURRENT_LIST_DIR}/precompiled/SharedHeaders.h)
set(BRIMVALE_PCH_TESTS ${CMAKE_CURRENT_LIST_DIR}/precompiled/TestHeaders.h)

# The test programs' artifact carries GoogleTest, found here so that it is
# known to the whole tree.
if(BRIMVALE_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without it the artifact records the headers' times and ccache never
    # reuses what was compiled against it.
    list(APPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # An artifact the compiler cannot use fails the unit, as it does with
    # clang, rather than quietly parsing every header again.
    set(CMAKE_CXX_COMPILE_OPTIONS_INVALID_PCH -Werror=invalid-pch)
endif()

# The link items of a target that pass usage requirements on (not
# $<LINK_ONLY:...>), as target names.
function(_brimvale_pch_usage_links target out)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(items "")
    else()
        get_target_property(items ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface_items ${target} INTERFACE_LINK_LIBRARIES)
    set(names "")
    foreach(item IN LISTS items interface_items)
        if(item MATCHES "^\\$<LINK_ONLY:" OR item MATCHES "-NOTFOUND$")
            continue()
        endif()
        string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Za-z_]+,(.*)>$" "\\1" item "${item}")
        if(TARGET ${item})
            get_target_property(aliased ${item} ALIASED_TARGET)
            if(aliased)
                set(item ${aliased})
            endif()
            list(APPEND names ${item})
        endif()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# Everything whose usage requirements reach <target>, itself included.
function(_brimvale_pch_closure target out)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue t)
        if(t IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${t})
        _brimvale_pch_usage_links(${t} next)
        list(APPEND queue ${next})
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# What an artifact must agree with: code-generation options and the
# definitions that could change a shared header, from the target and all it
# uses.
function(_brimvale_pch_signature target closure out)
    set(sig "")
    foreach(property IN ITEMS CXX_STANDARD CXX_EXTENSIONS COMPILE_FLAGS INTERPROCEDURAL_OPTIMIZATION)
        get_target_property(value ${target} ${property})
        list(APPEND sig "${property}=${value}")
    endforeach()
    foreach(t IN LISTS closure)
        get_target_property(type ${t} TYPE)
        if(t STREQUAL target)
            set(props COMPILE_OPTIONS COMPILE_DEFINITIONS)
        else()
            set(props INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS)
        endif()
        foreach(property IN LISTS props)
            get_target_property(values ${t} ${property})
            if(NOT values)
                continue()
            endif()
            foreach(value IN LISTS values)
                if(value MATCHES "^-W" OR value MATCHES "^SHELL:-W")
                    continue()
                endif()
                if(property MATCHES "DEFINITIONS" AND NOT value MATCHES "^(JUCE|Juce|_|NDEBUG|DEBUG|\\$<)")
                    continue()
                endif()
                list(APPEND sig "${value}")
            endforeach()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES sig)
    list(SORT sig)
    set(${out} "${sig}" PARENT_SCOPE)
endfunction()

# The three shared artifacts, each on an empty unit of its own.
function(_brimvale_pch_reference name kind header)
    set(source ${CMAKE_BINARY_DIR}/precompiled/${name}.cpp)
    if(kind STREQUAL "library")
        file(CONFIGURE OUTPUT ${source} CONTENT "// Carries the precompiled headers of the libraries.\n")
        add_library(${name} STATIC ${source})
    else()
        file(CONFIGURE OUTPUT ${source} CONTENT "// Carries the precompiled headers of the programs.\nint main() { return 0; }\n")
        add_executable(${name} ${source})
    endif()
    target_link_libraries(${name} PRIVATE brimvale_juce ${ARGN})
    target_precompile_headers(${name} PRIVATE ${header})
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
endfunction()

function(_brimvale_pch_targets_in dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        _brimvale_pch_targets_in(${child} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Runs once the whole tree is configured (deferred from the top folder).
function(brimvale_precompile_every_target)
    if(NOT BRIMVALE_PRECOMPILE_HEADERS)
        return()
    endif()
    _brimvale_pch_targets_in(${PROJECT_SOURCE_DIR} targets)

    _brimvale_pch_reference(brimvale_pch_library library ${BRIMVALE_PCH_SHARED})
    _brimvale_pch_reference(brimvale_pch_program program ${BRIMVALE_PCH_SHARED})
    set(kinds library program)
    if(TARGET GTest::gtest)
        _brimvale_pch_reference(brimvale_pch_tests tests ${BRIMVALE_PCH_TESTS} GTest::gtest)
        list(APPEND kinds tests)
    endif()
    foreach(kind IN LISTS kinds)
        _brimvale_pch_closure(brimvale_pch_${kind} closure)
        _brimvale_pch_signature(brimvale_pch_${kind} "${closure}" reference_${kind})
    endforeach()

    set(own "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
           OR target STREQUAL "brimvale_juce" OR target MATCHES "^brimvale_pch_")
            continue()
        endif()
        get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
        get_target_property(headers ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(disabled OR headers OR reused)
            continue()
        endif()
        _brimvale_pch_closure(${target} closure)
        if(NOT "brimvale_juce" IN_LIST closure)
            continue()
        endif()

        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(units 0)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
                continue()
            endif()
            if(NOT IS_ABSOLUTE ${source})
                set(source ${source_dir}/${source})
            endif()
            math(EXPR units "${units} + 1")
            get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
            if(NOT options)
                continue()
            endif()
            foreach(option IN LISTS options)
                if(NOT option MATCHES "^-W")
                    set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
                    break()
                endif()
            endforeach()
        endforeach()
        if(units EQUAL 0)
            continue()
        endif()

        if(NOT type STREQUAL "EXECUTABLE")
            set(kind library)
        elseif("GTest::gtest" IN_LIST closure AND "tests" IN_LIST kinds)
            set(kind tests)
        else()
            set(kind program)
        endif()
        _brimvale_pch_signature(${target} "${closure}" signature)
        if(signature STREQUAL reference_${kind})
            target_precompile_headers(${target} REUSE_FROM brimvale_pch_${kind})
        elseif(units GREATER_EQUAL 4)
            # Settings of its own: an artifact of its own pays once there
            # are a few units to share it, and every later target with the
            # very same settings (the hosted instruments, say) reuses that
            # one rather than writing another copy of a few hundred MB.
            string(SHA1 key "${kind};${signature}")
            if(DEFINED _brimvale_pch_owner_${key})
                target_precompile_headers(${target} REUSE_FROM ${_brimvale_pch_owner_${key}})
                continue()
            endif()
            set(_brimvale_pch_owner_${key} ${target})
            if(kind STREQUAL "tests")
                target_precompile_headers(${target} PRIVATE ${BRIMVALE_PCH_TESTS})
            else()
                target_precompile_headers(${target} PRIVATE ${BRIMVALE_PCH_SHARED})
            endif()
            list(APPEND own ${target})
        endif()
    endforeach()
    if(own)
        list(JOIN own ", " own)
        message(STATUS "Precompiled headers of their own (own compile settings): ${own}")
    endif()
endfunction()

cmake_language(DEFER CALL brimvale_precompile_every_target)
