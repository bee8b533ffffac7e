# Unity builds (see BRIMVALE_UNITY_BUILD in the top CMakeLists): the sources
# listed in UnityExclusions.txt, relative to the top folder, are compiled on
# their own. They define something under a name that another unit of their
# target also uses at file scope (a helper in an anonymous namespace, a
# test fixture), or they set a macro that must not reach the next file.

function(brimvale_apply_unity_exclusions)
    if(NOT BRIMVALE_UNITY_BUILD)
        return()
    endif()
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/UnityExclusions.txt lines)
    set(excluded "")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        list(APPEND excluded ${PROJECT_SOURCE_DIR}/${line})
    endforeach()
    _brimvale_pch_targets_in(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(unity ${target} UNITY_BUILD)
        if(NOT unity)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<")
                continue()
            endif()
            if(NOT IS_ABSOLUTE ${source})
                set(source ${source_dir}/${source})
            endif()
            if(source IN_LIST excluded)
                set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
endfunction()

cmake_language(DEFER CALL brimvale_apply_unity_exclusions)
