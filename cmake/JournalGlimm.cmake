# Shared helpers for the project's targets.

# jg_unity_build(<target> [<files per merged source>])
# Builds the target from a few merged sources when JG_UNITY is on: each merged
# source reads the shared headers once for eight files (or as many as given),
# which roughly halves the cost of a cold build. Files merged together share
# one translation unit, so their file-local helpers need names of their own.
function(jg_unity_build target)
    set(batch 8)
    if(ARGC GREATER 1)
        set(batch ${ARGV1})
    endif()
    if(JG_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
        # A merged file is an included file to the compiler, which then warns
        # of every type with a file-local base as it would in a header.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# jg_moc_if_needed(<target> <sources...>)
# Runs moc for the target only when one of its sources declares a meta-object:
# otherwise moc would still scan every header and compile an empty generated
# file with the precompiled header, a few seconds of a cold build per target.
function(jg_moc_if_needed target)
    set(moc OFF)
    foreach(source IN LISTS ARGN)
        # moc also reads the header beside a source file, as AUTOMOC does.
        get_filename_component(dir ${source} DIRECTORY)
        get_filename_component(stem ${source} NAME_WE)
        foreach(file IN ITEMS ${source} ${dir}/${stem}.h)
            if(EXISTS ${file})
                file(READ ${file} content)
                if(content MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
                    set(moc ON)
                endif()
            endif()
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC ${moc})
endfunction()

# jg_add_library(<name> DIRS <folders...> | FILES <files...> PUBLIC_LIBS <targets...>
#                [PRIVATE_LIBS <targets...>] [PCH_FROM <target>])
# A static library made of every .cpp in the folders and their area folders,
# or of the files given. Headers are included from the project root
# ("JournalCore/Library/EntryStore.h"). PCH_FROM shares another library's
# precompiled header, which needs the same compile flags.
function(jg_add_library name)
    cmake_parse_arguments(ARG "" "PCH_FROM" "DIRS;FILES;PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
    set(sources ${ARG_FILES})
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
        list(APPEND sources ${found})
    endforeach()
    list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${excluded})
    endforeach()
    set(cpp ${sources})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(NOT cpp)
        # An empty library still links, so dependants need no special case.
        set(stub ${CMAKE_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${stub} "namespace jg {}\n")
        list(APPEND sources ${stub})
    endif()
    add_library(${name} STATIC ${sources})
    jg_moc_if_needed(${name} ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    target_compile_options(${name} PRIVATE ${JG_WARNINGS})
    if(ARG_PCH_FROM)
        target_precompile_headers(${name} REUSE_FROM ${ARG_PCH_FROM})
    else()
        target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/QtPrecompiled.h)
    endif()
    # Sixteen files per merged source: the templates and headers they share
    # are compiled once for twice as many files, about a third less work.
    jg_unity_build(${name} 16)
endfunction()

# jg_read_tiers(<table>)
# Reads the tier table (cmake/tiers.txt): sets JG_TIERS (lowest first),
# JG_TIER_<tier>_MAY_INCLUDE and JG_TIER_PLACES ("<place>|<tier>" items) in
# the caller's scope.
function(jg_read_tiers table)
    file(STRINGS ${table} lines)
    set(tiers)
    set(places)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "#.*" "" line "${line}")
        string(REGEX REPLACE "[ \t]+" ";" words "${line}")
        list(REMOVE_ITEM words "")
        list(LENGTH words count)
        if(count EQUAL 0)
            continue()
        endif()
        list(POP_FRONT words kind name)
        if(kind STREQUAL "tier")
            list(APPEND tiers ${name})
            set(JG_TIER_${name}_MAY_INCLUDE ${words} PARENT_SCOPE)
        elseif(kind STREQUAL "place" AND count EQUAL 3)
            list(APPEND places "${name}|${words}")
        else()
            message(FATAL_ERROR "${table}: not a tier or place line: ${line}")
        endif()
    endforeach()
    set(JG_TIERS ${tiers} PARENT_SCOPE)
    set(JG_TIER_PLACES ${places} PARENT_SCOPE)
endfunction()

# jg_tier_of(<path relative to the root> <out>)
# The tier of the longest place that holds the file: a place ending in "/"
# holds a folder's tree, any other names one file pair without its extension.
function(jg_tier_of path out)
    string(REGEX REPLACE "\\.[^./]*$" "" stem "${path}")
    set(found "")
    set(longest -1)
    foreach(item IN LISTS JG_TIER_PLACES)
        string(REPLACE "|" ";" pair "${item}")
        list(GET pair 0 place)
        list(GET pair 1 tier)
        string(LENGTH "${place}" length)
        if(length LESS_EQUAL longest)
            continue()
        endif()
        if(place MATCHES "/$")
            string(FIND "${path}" "${place}" at)
            set(matches FALSE)
            if(at EQUAL 0)
                set(matches TRUE)
            endif()
        else()
            string(COMPARE EQUAL "${stem}" "${place}" matches)
        endif()
        if(matches)
            set(found ${tier})
            set(longest ${length})
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# jg_add_tier_libraries(ROOT <folder> EXCLUDE <files...> PCH_FROM <target>
#                       LIBS_<tier> <targets...>... )
# One static library per tier that has files under the folder, made of those
# files and linked to the tiers it may include (those that are libraries).
# Every tier uses the precompiled header of PCH_FROM. Sets JG_ROOT_TIERS in
# the caller's scope: the tiers made, highest first.
function(jg_add_tier_libraries)
    set(tier_options)
    foreach(tier IN LISTS JG_TIERS)
        list(APPEND tier_options LIBS_${tier} PRIVATE_LIBS_${tier})
    endforeach()
    cmake_parse_arguments(ARG "" "ROOT;PCH_FROM" "EXCLUDE;${tier_options}" ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
        ${CMAKE_SOURCE_DIR}/${ARG_ROOT}/*.cpp ${CMAKE_SOURCE_DIR}/${ARG_ROOT}/*.h)
    list(REMOVE_ITEM found ${ARG_EXCLUDE})
    foreach(file IN LISTS found)
        jg_tier_of(${file} tier)
        if(tier STREQUAL "")
            message(FATAL_ERROR "${file} belongs to no tier of cmake/tiers.txt")
        endif()
        list(APPEND files_${tier} ${CMAKE_SOURCE_DIR}/${file})
    endforeach()
    set(made)
    foreach(tier IN LISTS JG_TIERS)
        if(NOT files_${tier})
            continue()
        endif()
        set(below)
        foreach(lower IN LISTS JG_TIER_${tier}_MAY_INCLUDE)
            if(TARGET ${lower})
                list(APPEND below ${lower})
            endif()
        endforeach()
        jg_add_library(${tier} FILES ${files_${tier}}
            PUBLIC_LIBS ${below} ${ARG_LIBS_${tier}} PRIVATE_LIBS ${ARG_PRIVATE_LIBS_${tier}}
            PCH_FROM ${ARG_PCH_FROM})
        list(PREPEND made ${tier})
    endforeach()
    set(JG_ROOT_TIERS ${made} PARENT_SCOPE)
endfunction()
