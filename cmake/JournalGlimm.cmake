# Shared helpers for the project's targets.

# jg_add_library(<name> DIRS <folders...> PUBLIC_LIBS <targets...>)
# A static library made of every .cpp in the folders. Headers are included
# from the project root ("JournalCore/Entry.h").
function(jg_add_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC_LIBS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
        list(APPEND sources ${found})
    endforeach()
    list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
    set(cpp ${sources})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(NOT cpp)
        # An empty library still links, so dependants need no special case.
        set(stub ${CMAKE_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${stub} "namespace jg {}\n")
        list(APPEND sources ${stub})
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
    target_compile_options(${name} PRIVATE ${JG_WARNINGS})
    target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/QtPrecompiled.h)
endfunction()
